#pragma once
// Waiting lists of full sections: whether a student may wait, and the
// promotion that hands a freed seat to the first waiting student who may
// still take it, inside the transaction that freed it.

#include <cstdint>
#include <string>
#include <vector>

#include "common/value.h"
#include "server/procs/registration_rules.h"
#include "server/store/connection.h"

namespace qzv::procs::reg {

// Refusals of a wait beyond the add's own codes (which come back as they are).
enum WaitCode : int64_t {
  kSeatsFree = 20,       // the section has a seat: add it instead
  kAlreadyWaiting = 21,  // on this list already
  kWaitLimit = 22,       // waiting for the most sections allowed
  kListFull = 23,        // the section's list is as long as the section
  kNotWaiting = 24,      // leaving a list the student is not on
};

// States of a waiting row ("DangKyCho"."TrangThai").
enum WaitState : int64_t { kWaiting = 0, kPromoted = 1, kEnded = 2 };

struct WaitVerdict {
  int64_t code = kAccepted;
  std::string text;
  int64_t place = 0;  // the place the student would take (accepted) or holds (kAlreadyWaiting)
  AddVerdict add;     // the section as the add check read it
};

// Every add rule but the seat, then the list's own: against what `c` sees.
WaitVerdict checkWait(store::Connection& c, const std::string& maSV, const std::string& tenLopHP, const DateTime& now);

// Registers waiting students of section `keHoachID` in place order while it
// has free seats, inside the caller's write. A student who may not take the
// seat now keeps the place with the reason. Nothing happens once the
// registration window has closed. Answers how many were registered.
int promoteWaiting(store::Connection& c, int64_t keHoachID, const DateTime& now);

// What the operator sees of one section's list, in place order.
struct WaitingEntry {
  int64_t id = 0;
  int64_t place = 0;  // 0 unless waiting
  std::string maSV, name;
  int64_t state = kWaiting;
  std::string reason;
  DateTime joined;
};
struct SectionWaitingList {
  std::string tenLopHP;
  int64_t sl = 0, slMax = 0;
  std::vector<WaitingEntry> entries;
};
// Throws std::runtime_error for an unknown section.
SectionWaitingList waitingList(store::Database& db, const std::string& tenLopHP);

struct CapacityRaised {
  int64_t oldMax = 0, newMax = 0;
  int promoted = 0;
};
// Raises the capacity and promotes into the new seats in one transaction.
// Throws std::runtime_error for an unknown section or a capacity not above
// the current one.
CapacityRaised raiseCapacity(store::Database& db, const std::string& tenLopHP, int64_t newMax, const DateTime& now);

}  // namespace qzv::procs::reg
