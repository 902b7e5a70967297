/*
 * Makes fresh databases for the store tests. SQLite databases are files in one folder per process,
 * which is emptied on first use and removed at exit. PostgreSQL requests go to freshPostgres. Both
 * paths record the URL they open in one shared string; lastUrl reads it and lastUrlSlot lets the
 * PostgreSQL side write it.
 */
#include "server/store/support/backends.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace qzv::store::testing {
namespace {

// Holds only the most recent URL, so a test must read lastUrl before it makes its next database.
std::string g_lastUrl;

// Removed when the test program ends.
struct TempRoot {
  std::string path;
  TempRoot() {
    // The pid in the name keeps two test programs running at once apart, and remove_all clears
    // whatever an earlier run with the same pid left behind.
    auto p = std::filesystem::temp_directory_path() / ("qzv-store-" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    path = p.string();
  }
  ~TempRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string tempRoot() {
  // As a function-local static, the folder is made on the first call and removed by the destructor
  // at program exit.
  static TempRoot root;
  return root.path;
}

std::unique_ptr<Database> freshSqlite(const DatabaseOptions& options) {
  g_lastUrl = "sqlite:" + tempSqlitePath("db");
  return openDatabase(g_lastUrl, options);
}

}  // namespace

std::string tempSqlitePath(const std::string& stem) {
  static std::atomic<int> n{0};
  // The atomic counter keeps names distinct across threads: stem "db" gives db1.sqlite, then
  // db2.sqlite.
  return tempRoot() + "/" + stem + std::to_string(++n) + ".sqlite";
}

std::unique_ptr<Database> freshPostgres(std::string& dbError, const DatabaseOptions& options);

std::unique_ptr<Database> freshDatabase(Dialect dialect, std::string& dbError, const DatabaseOptions& options) {
  if (dialect == Dialect::Sqlite) return freshSqlite(options);
  return freshPostgres(dbError, options);
}

std::string lastUrl() { return g_lastUrl; }

// Hands out the same string for writing, so the PostgreSQL source can set it.
std::string& lastUrlSlot() { return g_lastUrl; }

}  // namespace qzv::store::testing
