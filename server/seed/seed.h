#pragma once
// The demo university: a deterministic generator of any size. The same
// options (students, seed, today) give the same values on every run, on
// either backend.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/value.h"
#include "server/store/connection.h"

namespace qzv::seed {

struct SeedOptions {
  int students = 500;  // at least the demo accounts are always made
  uint64_t seed = 1;
  // Titles of the library catalogue (at least 100). init-demo asks for
  // 100 000; the small default keeps the many test universities quick.
  int libraryTitles = 2000;
  // The day the registration windows are placed around; today's local date
  // when not given.
  std::optional<DateTime> today;
};

struct SeedReport {
  int students = 0;
  int64_t rows = 0;
  double seconds = 0;
};

// The documented demo accounts, in student-code order.
struct DemoAccount {
  std::string maSV;
  std::string ngaySinh;  // dd/mm/yyyy, as typed at sign-in
  std::string password;  // the password to type
  std::string state;     // what the account shows
};
const std::vector<DemoAccount>& demoAccounts();

// True when the university tables hold any student or setting.
bool hasUniversityData(store::Database& db);

// Fills a migrated, empty database in one write transaction.
SeedReport seedDemo(store::Database& db, const SeedOptions& options);

// Today's local date at midnight.
DateTime localToday();

}  // namespace qzv::seed
