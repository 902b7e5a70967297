#pragma once
// Fresh databases of each backend for the store tests: SQLite in a temporary
// file, PostgreSQL in a throw-away cluster started once per test program.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/store/connection.h"

namespace qzv::store::testing {

// A new empty database of `dialect`; nullptr (with `dbError` set, and the
// test failed) when that backend cannot start on this machine.
std::unique_ptr<Database> freshDatabase(Dialect dialect, std::string& dbError, const DatabaseOptions& options = {});

// A new SQLite file path in this test program's own temporary folder, which
// is emptied when the program starts and removed when it ends: pids repeat
// between runs, and a file a killed run left must not be found.
std::string tempSqlitePath(const std::string& stem);

// The URL of the last database freshDatabase made (to open it a second time).
std::string lastUrl();

inline std::string dialectName(const ::testing::TestParamInfo<Dialect>& info) {
  return info.param == Dialect::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace qzv::store::testing

#define QZV_FRESH_DB(var, dialect, ...)                                          \
  std::string var##_skip;                                                        \
  auto var = ::qzv::store::testing::freshDatabase(dialect, var##_skip __VA_OPT__(, ) __VA_ARGS__); \
  if (!var) FAIL() << var##_skip
