#pragma once
// The rules of a summer registration, in one place: the check the client
// asks for before it offers "Thêm" and the add itself (inside its write
// transaction) run the same code.

#include <cstdint>
#include <string>

#include "common/value.h"
#include "server/store/connection.h"

namespace qzv::procs::summer {

// The summer term of the settings row and whether its window holds `now`.
struct SummerTerm {
  int64_t namHoc = 0;
  bool windowOpen = false;
  int64_t maxCredits = 0;  // TinChiMax
};
// Throws ProcedureFailed when the settings row is missing.
SummerTerm summerTerm(store::Connection& c, const DateTime& now);

// Codes of a verdict: 0 accepts, every refusal its own code.
enum Code : int64_t {
  kAccepted = 0,
  kWindowClosed = 1,
  kNotInProgramme = 2,
  kNoSummerClass = 3,
  kAlreadyRegistered = 4,
  kCreditLimit = 5,
  kFull = 6,
  kFeesOwed = 7,
  kNotAllowed = 13,
};

struct Verdict {
  int64_t code = kAccepted;
  std::string text;
  int64_t namHoc = 0;
};

inline const std::string kSummerWindowClosed = "Ngoài thời gian đăng ký học kỳ hè!";
inline const std::string kSummerAlreadyRegistered = "Học phần đã đăng ký học kỳ hè rồi!";
inline const std::string kSummerNotFound = "Không tìm thấy đăng ký học kỳ hè để hủy!";

// Every rule against what `c` sees; buoi 1 or 2 narrows the classes to that
// time of day, 0 accepts either. Does not check the caller's rights.
Verdict checkSummerAdd(store::Connection& c, const std::string& maSV, const std::string& maHP, int64_t buoi,
                       const DateTime& now);

// The refusal when every class of the course (of that time of day) is full.
std::string fullText(const std::string& maHP, int64_t buoi);

}  // namespace qzv::procs::summer
