#pragma once
// Shared pieces of the registration and records objects: running our own
// statements with typed results, the registration term and window of the
// settings row, outcome rows, and SQL snippets both backends understand.

#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
#include "server/catalog/catalog.h"
#include "server/procs/result.h"
#include "server/store/connection.h"

namespace qzv::procs::reg {

// The regular term open for registration and whether its window holds `now`.
struct RegistrationTerm {
  int64_t hocKy = 0;
  int64_t namHoc = 0;
  bool windowOpen = false;
  int64_t maxCredits = 0;  // credits a student may hold in the term
};
// Throws ProcedureFailed when the settings row is missing.
RegistrationTerm registrationTerm(store::Connection& c, const DateTime& now);

// Majors of a student in the order the client numbers them (0-based):
// (MaNganh, MaCTDT).
std::vector<std::pair<std::string, std::string>> majorsOf(store::Connection& c, const std::string& maSV);

// SQL text pieces, portable unless named after a dialect.
// "Tên học phần (TC)" of a "HocPhan" row aliased `h`.
inline constexpr char kCourseWithCredits[] = R"(h."TenHP" || ' (' || CAST(h."SoTC" AS TEXT) || ')')";
// The name of a time of day (Buoi 1, 2, 3) held by `expr`.
std::string timeOfDayName(std::string_view expr);
// `expr` moved by `days` (may be negative) in the dialect.
std::string plusDays(store::Dialect d, std::string_view expr, int days);
// True while student `maSVExpr` owes fees of a term that has ended by `nowExpr`.
std::string owesFeesCondition(std::string_view maSVExpr, std::string_view nowExpr);

}  // namespace qzv::procs::reg
