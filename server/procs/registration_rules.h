#pragma once
// The rules of adding a class section, in one place: the check the client
// asks for on every row and the add itself run the same code, the add inside
// its write transaction.

#include <cstdint>
#include <string>

#include "common/value.h"
#include "server/store/connection.h"

namespace qzv::procs::reg {

// Codes of a verdict. 0 accepts, kWarning accepts with a text to show, any
// other value refuses; each refusal has its own code so that callers and
// tests can tell them apart.
enum AddCode : int64_t {
  kAccepted = 0,
  kWindowClosed = 1,
  kNoSuchSection = 2,
  kOtherTerm = 3,
  kSectionClosed = 4,
  kSectionFull = 5,
  kAlreadyRegistered = 6,
  kCoursePassed = 7,
  kNotInProgramme = 8,
  kPrerequisiteMissing = 9,
  kFeesOwed = 10,
  kTimetableClash = 11,
  kCreditLimit = 12,
  kNotAllowed = 13,
  kWarning = 99,
};

struct AddVerdict {
  int64_t code = kAccepted;
  std::string text;
  // The section, when it exists.
  int64_t keHoachID = 0;
  std::string maHP;
  int64_t namHoc = 0, hocKy = 0;
  int64_t sl = 0, slMax = 0;  // seats taken and capacity, as read
};

// Every rule, against what `c` sees (inside a write: the transaction's own
// view). Does not check the caller's rights. Without `seatRequired` a full
// section passes the capacity rule (whether the student may wait for it).
AddVerdict checkAdd(store::Connection& c, const std::string& maSV, const std::string& tenLopHP, const DateTime& now,
                    bool seatRequired = true);

// Takes a seat of the checked section `v` for `maSV` and records the
// registration; 0 when no seat was left (nothing written), otherwise the
// registration's ID. The student's waits for the course end with it.
int64_t enrol(store::Connection& c, const std::string& maSV, const AddVerdict& v, const DateTime& now,
              const std::string& hostName);

}  // namespace qzv::procs::reg
