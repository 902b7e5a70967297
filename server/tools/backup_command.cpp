// qzv-server backup and restore. SQLite: the online backup API, so a
// serving database is copied as one consistent snapshot without stopping
// its writers; the copy is one self-contained file. PostgreSQL: pg_dump's
// custom format and pg_restore, with the connection settings passed in
// the environment so that no password shows in the process list.
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/store/connection.h"
#include "server/tools/commands.h"

// The process environment, copied into the child's environment by postgresEnvironment.
extern char** environ;

namespace qzv::tools {
namespace {

namespace fs = std::filesystem;

// `rfind` from position 0 is a prefix test: it matches only when the URL starts with "sqlite:".
bool isSqlite(const std::string& url) { return url.rfind("sqlite:", 0) == 0; }

// Drops the 7 characters of "sqlite:". An empty path or ":memory:" names no file, so it is
// refused.
std::string sqlitePath(const std::string& url) {
  std::string p = url.substr(7);
  if (p.empty() || p == ":memory:") throw std::runtime_error("a database in memory has nothing to back up or restore");
  return p;
}

// Owns one SQLite handle for the scope of a backup or restore. sqlite3_open_v2 can hand back a
// handle even when it fails, so the constructor closes it before throwing. Lock waits retry for up
// to 10 s.
struct Sqlite {
  sqlite3* db = nullptr;
  Sqlite(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      std::string why = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw std::runtime_error("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 1);
  }
  ~Sqlite() { sqlite3_close(db); }
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string why = err ? err : sqlite3_errmsg(db);
      sqlite3_free(err);
      throw std::runtime_error(why);
    }
  }
  // Returns the first column of the first row as text. It returns an empty string when there is no
  // row or the value is NULL; callers compare against "ok", "1" or a number.
  std::string text(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    std::string v;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
  }
};

// Copies every page of `from` into `to` in one step: the source is read in
// one read transaction (a snapshot; in WAL mode writers go on meanwhile).
void copyPages(sqlite3* from, sqlite3* to) {
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  if (!b) throw std::runtime_error(sqlite3_errmsg(to));
  int rc;
  // The -1 step copies all pages at once. BUSY or LOCKED are retried 200 times, 50 ms apart (about
  // 10 s), before giving up.
  for (int attempt = 0;; ++attempt) {
    rc = sqlite3_backup_step(b, -1);
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && attempt < 200) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    break;
  }
  // The backup is finished before the result is checked, so its handle is released on failure too.
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("backup step: ") + sqlite3_errstr(rc));
}

// A file only the operator's account reads: backups hold personal data and
// password hashes.
void createPrivate(const std::string& path) {
  // The 0600 mode applies only when the file is created. When the file already exists, O_TRUNC
  // empties it and the fchmod below narrows its permissions.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  ::fchmod(fd, 0600);
  ::close(fd);
}

// Flushes the file's data before the rename that gives it its final name. A file that cannot be
// opened is silently left unsynced.
void syncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The schema version a SQLite file holds (0: none).
int sqliteSchemaVersion(Sqlite& s) {
  // Checking for the table first keeps max() from failing on a file without it; count(*) comes
  // back as the text "1".
  if (s.text("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='SchemaVersion'") != "1") return 0;
  std::string v = s.text("SELECT max(\"Version\") FROM \"SchemaVersion\"");
  // max() over an empty table is NULL, which `text` returns as "", counted as version 0.
  return v.empty() ? 0 : std::stoi(v);
}

void backupSqlite(const std::string& url, const std::string& to) {
  // The copy is built under ".part" and renamed only after it passes its check and is synced, so
  // the final name never holds a partial file; any failure removes the ".part".
  const std::string part = to + ".part";
  createPrivate(part);
  try {
    {
      Sqlite src(sqlitePath(url), SQLITE_OPEN_READONLY);
      // Opened without SQLITE_OPEN_CREATE: createPrivate has already made the file with owner-only
      // permissions.
      Sqlite dst(part, SQLITE_OPEN_READWRITE);
      copyPages(src.db, dst.db);
      // One self-contained file, whatever journal mode the source uses; a
      // server opening it after a restore turns WAL on again.
      dst.exec("PRAGMA journal_mode=DELETE");
      if (std::string r = dst.text("PRAGMA quick_check"); r != "ok") throw std::runtime_error("the copy fails its check: " + r);
    }
    syncFile(part);
    fs::rename(part, to);
  } catch (...) {
    std::error_code ec;
    fs::remove(part, ec);
    throw;
  }
}

// Refuses a source that fails integrity_check or whose schema version is 0 or above
// latestSchemaVersion(). It refuses a target that already holds a schema unless `force` is set,
// then copies the pages over the target in place.
void restoreSqlite(const std::string& from, const std::string& url, bool force) {
  const std::string target = sqlitePath(url);
  Sqlite src(from, SQLITE_OPEN_READONLY);
  if (std::string r = src.text("PRAGMA integrity_check"); r != "ok")
    throw std::runtime_error(from + " fails its integrity check: " + r);
  const int version = sqliteSchemaVersion(src);
  if (version == 0) throw std::runtime_error(from + " holds no schema of this server");
  if (version > store::latestSchemaVersion())
    throw std::runtime_error(from + " is at schema version " + std::to_string(version) + ", newer than this server");
  if (fs::exists(target)) {
    // An existing file with no SchemaVersion table (version 0) is overwritten without --force.
    Sqlite existing(target, SQLITE_OPEN_READONLY);
    if (sqliteSchemaVersion(existing) > 0 && !force)
      throw std::runtime_error(target + " already holds a database; stop its server and restore with --force "
                                        "to replace it");
  } else {
    // Creating the target first lets the READWRITE open below succeed and gives the file
    // owner-only permissions.
    createPrivate(target);
  }
  Sqlite dst(target, SQLITE_OPEN_READWRITE);
  copyPages(src.db, dst.db);
}

// The child's environment: ours, with libpq's variables for every setting
// the URL names (PGHOST, PGUSER, PGPASSWORD, ...) in place of ours.
std::vector<std::string> postgresEnvironment(const std::string& url, std::string& dbname) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(url.c_str(), &err);
  if (!opts) {
    std::string why = err ? err : "cannot parse the URL";
    PQfreemem(err);
    throw std::runtime_error("postgres URL: " + why);
  }
  std::vector<std::string> env;
  // Every inherited variable starting with "PG" is dropped, so only the URL's settings reach
  // pg_dump or pg_restore.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PG", 0) != 0) env.emplace_back(*e);
  for (PQconninfoOption* o = opts; o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    if (std::string(o->keyword) == "dbname") dbname = o->val;
    // Options without an environment variable add nothing; `dbname` is also returned for
    // pg_restore's --dbname.
    if (o->envvar) env.push_back(std::string(o->envvar) + "=" + o->val);
  }
  PQconninfoFree(opts);
  return env;
}

// `args` is taken by value so data() yields the mutable char* that posix_spawnp wants.
// posix_spawnp searches PATH. A wait interrupted by a signal is repeated; a child that did not
// exit normally yields 128.
int runProgram(std::vector<std::string> args, const std::vector<std::string>& env) {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  if (int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()); rc != 0)
    throw std::runtime_error(args[0] + " cannot run: " + std::strerror(rc) + " (package postgresql-client)");
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void backupPostgres(const std::string& url, const std::string& to) {
  std::string dbname;
  auto env = postgresEnvironment(url, dbname);
  const std::string part = to + ".part";
  createPrivate(part);
  // pg_dump gets no database argument: it reads PGDATABASE and the other settings from `env`.
  // --no-password makes it fail rather than prompt.
  int rc = runProgram({"pg_dump", "--format=custom", "--no-password", "--file=" + part}, env);
  if (rc != 0) {
    std::error_code ec;
    fs::remove(part, ec);
    throw std::runtime_error("pg_dump failed (exit code " + std::to_string(rc) + ")");
  }
  ::chmod(part.c_str(), 0600);
  syncFile(part);
  fs::rename(part, to);
}

void restorePostgres(const std::string& from, const std::string& url, bool force) {
  {
    // The scope closes this connection before pg_restore runs.
    auto db = store::openDatabase(url);
    if (store::schemaVersion(*db) > 0 && !force)
      throw std::runtime_error("the database already holds a schema; stop its servers and restore with --force to "
                               "replace it");
  }
  std::string dbname;
  auto env = postgresEnvironment(url, dbname);
  // pg_restore needs --dbname to restore into a database rather than write a script; a URL without
  // a database cannot do that.
  if (dbname.empty()) throw std::runtime_error("the URL names no database");
  // One transaction: a restore that fails leaves the database as it was.
  int rc = runProgram({"pg_restore", "--clean", "--if-exists", "--no-owner", "--no-privileges", "--single-transaction",
                       "--exit-on-error", "--no-password", "--dbname=" + dbname, from},
                      env);
  if (rc != 0) throw std::runtime_error("pg_restore failed (exit code " + std::to_string(rc) + ")");
}

// Each subcommand gets its own instance.
struct Options {
  std::string db, file;
  bool force = false;
};

}  // namespace

void addBackupAndRestore(CLI::App& app, int* exitCode) {
  auto b = std::make_shared<Options>();
  auto* backup = app.add_subcommand("backup",
                                    "Copy a database into a file while it serves (SQLite: online backup, one "
                                    "consistent snapshot; PostgreSQL: pg_dump custom format). The file is "
                                    "readable by its owner only.");
  backup->add_option("--db", b->db, "Database: sqlite:PATH or postgres://...")->required();
  backup->add_option("--to", b->file, "Backup file to write")->required();
  backup->add_flag("--force", b->force, "Replace an existing backup file");
  backup->callback([b, exitCode] {
    try {
      // Checked before any work, so an existing backup is replaced only with --force.
      if (fs::exists(b->file) && !b->force)
        throw std::runtime_error(b->file + " exists; name another file or add --force");
      if (isSqlite(b->db)) backupSqlite(b->db, b->file);
      else backupPostgres(b->db, b->file);
      // The size is read after the rename, from the final file.
      std::cout << "backup: " << b->file << " (" << fs::file_size(b->file) << " bytes)\n";
      *exitCode = 0;
    } catch (const std::exception& e) {
      std::cerr << "backup: " << e.what() << "\n";
      *exitCode = 1;
    }
  });

  auto r = std::make_shared<Options>();
  auto* restore = app.add_subcommand("restore",
                                     "Put a backup into a database (stop the servers on it first). Refuses a "
                                     "database that holds data unless --force; then run qzv-server check");
  restore->add_option("--from", r->file, "Backup file made by qzv-server backup")->required()->check(CLI::ExistingFile);
  restore->add_option("--db", r->db, "Database: sqlite:PATH or postgres://...")->required();
  restore->add_flag("--force", r->force, "Replace what the database holds");
  restore->callback([r, exitCode] {
    try {
      if (isSqlite(r->db)) restoreSqlite(r->file, r->db, r->force);
      else restorePostgres(r->file, r->db, r->force);
      std::cout << "restore: " << r->file << " restored; qzv-server check --db ... verifies it\n";
      *exitCode = 0;
    } catch (const std::exception& e) {
      std::cerr << "restore: " << e.what() << "\n";
      *exitCode = 1;
    }
  });
}

}  // namespace qzv::tools
