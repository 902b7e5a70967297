// qzv-server check and migrate: is a database sound (after a crash, a
// restore, a copy), and bring its schema to this server's version.
#include <iostream>
#include <memory>
#include <string>

#include "server/store/connection.h"
#include "server/tools/commands.h"

namespace qzv::tools {
namespace {

// Reads a count or limit whatever type the driver returned. NULL and other types give 0. Text goes
// through std::stoll, which throws on non-numeric text.
int64_t integerOf(const Value& v) {
  switch (v.type()) {
    case ValueType::Integer: return v.asInteger();
    case ValueType::Float: return static_cast<int64_t>(v.asFloat());
    case ValueType::Text: return std::stoll(v.asText());
    default: return 0;
  }
}

// Prints one line per check and counts failures; checkDatabase turns the count into the exit code.
struct Report {
  std::ostream& out;
  int failures = 0;
  void ok(const std::string& what) { out << "ok    " << what << "\n"; }
  void fail(const std::string& what) {
    ++failures;
    out << "FAIL  " << what << "\n";
  }
};

// At most this many examples of one fault are listed.
constexpr size_t kExamples = 10;

// Only SQLite runs the page and foreign-key checks. integrity_check passes when it returns exactly
// one "ok" row. foreign_key_check rows hold the table, the rowid and the parent table, which is
// what the failure line names.
void checkIntegrity(store::Connection& c, Report& r) {
  if (c.dialect() != store::Dialect::Sqlite) {
    r.ok("pages: PostgreSQL checks its own pages and keys");
    return;
  }
  ResultSet ic = c.query("PRAGMA integrity_check");
  if (ic.rows.size() == 1 && displayText(ic.rows[0][0]) == "ok") r.ok("integrity_check");
  else
    for (size_t i = 0; i < ic.rows.size() && i < kExamples; ++i) r.fail("integrity_check: " + displayText(ic.rows[i][0]));
  ResultSet fk = c.query("PRAGMA foreign_key_check");
  if (fk.rows.empty()) r.ok("foreign keys");
  else
    for (size_t i = 0; i < fk.rows.size() && i < kExamples; ++i)
      r.fail("foreign key: row " + displayText(fk.rows[i][1]) + " of " + displayText(fk.rows[i][0]) +
             " names a missing " + displayText(fk.rows[i][2]));
}

// The counts the procedures keep must agree with the rows they count.
void checkCounts(store::Connection& c, Report& r) {
  // For each section, a subquery counts the DangKy rows with no NgayDelete, set beside SL and
  // SLMax.
  ResultSet sections = c.query(R"(SELECT l."TenLopHP", l."SL", l."SLMax",
                                         (SELECT COUNT(*) FROM "DangKy" d
                                           WHERE d."KeHoachID" = l."KeHoachID" AND d."NgayDelete" IS NULL)
                                  FROM "LopHocPhan" l ORDER BY l."KeHoachID")");
  size_t bad = 0;
  int64_t live = 0;
  for (const Row& row : sections.rows) {
    const int64_t sl = integerOf(row[1]), slMax = integerOf(row[2]), n = integerOf(row[3]);
    live += n;
    // A section passes only when SL equals its live count and that count is within SLMax. For
    // example, SL 30 with 29 live registrations fails, and so does SL 31 with 31 live and SLMax
    // 30.
    if (sl == n && n <= slMax) continue;
    if (++bad <= kExamples)
      r.fail("section " + displayText(row[0]) + ": SL " + std::to_string(sl) + ", live registrations " +
             std::to_string(n) + ", capacity " + std::to_string(slMax));
  }
  // Sections past the first 10 faulty ones are summed up in a single failure line.
  if (bad > kExamples) r.fail("... and " + std::to_string(bad - kExamples) + " more sections");
  if (!bad)
    r.ok("SL of " + std::to_string(sections.rows.size()) + " sections matches their " + std::to_string(live) +
         " live registrations, within capacity");

  struct Twice {
    const char* what;
    const char* sql;
  };
  // Duplicates are searched at two levels: the same section twice, and the same course twice in
  // one year and term, even across different sections.
  const Twice twice[] = {
      {"a section", R"(SELECT "MaSV", COUNT(*) FROM "DangKy" WHERE "NgayDelete" IS NULL
                       GROUP BY "MaSV", "KeHoachID" HAVING COUNT(*) > 1)"},
      {"a course in one term", R"(SELECT "MaSV", COUNT(*) FROM "DangKy" WHERE "NgayDelete" IS NULL
                                  GROUP BY "MaSV", "MaHP", "NamHoc", "HocKy" HAVING COUNT(*) > 1)"},
  };
  for (const Twice& t : twice) {
    ResultSet dup = c.query(t.sql);
    if (dup.rows.empty()) r.ok(std::string("no student holds ") + t.what + " twice");
    for (size_t i = 0; i < dup.rows.size() && i < kExamples; ++i)
      r.fail("student " + displayText(dup.rows[i][0]) + " holds " + t.what + " " + displayText(dup.rows[i][1]) +
             " times");
  }
}

}  // namespace

// Compares the stored schema version with latestSchemaVersion(). Integrity and counts are checked
// in one read call only when some schema exists, even an older or newer one. Returns 1 if any
// check failed.
int checkDatabase(store::Database& db, std::ostream& out) {
  Report r{out};
  const int version = store::schemaVersion(db), latest = store::latestSchemaVersion();
  if (version == latest) r.ok("schema version " + std::to_string(version));
  else if (version == 0) r.fail("no schema (qzv-server migrate or init-demo makes one)");
  else if (version < latest)
    r.fail("schema version " + std::to_string(version) + ", this server needs " + std::to_string(latest) +
           " (qzv-server migrate)");
  else
    r.fail("schema version " + std::to_string(version) + " is newer than this server (" + std::to_string(latest) + ")");
  if (version > 0) {
    db.read([&](store::Connection& c) {
      checkIntegrity(c, r);
      checkCounts(c, r);
    });
  }
  out << (r.failures ? "check: " + std::to_string(r.failures) + " problem(s)\n" : std::string("check: sound\n"));
  return r.failures ? 1 : 0;
}

void addCheckAndMigrate(CLI::App& app, int* exitCode) {
  // Held in a shared_ptr so the callback can read the parsed value after this function returns.
  auto db = std::make_shared<std::string>();
  auto* check = app.add_subcommand("check",
                                   "Check a database: schema version, integrity (SQLite), and that the counts "
                                   "the server keeps agree with their rows (SL against live registrations); "
                                   "exit code 0 when sound, 1 otherwise. Reads only.");
  check->add_option("--db", *db, "Database: sqlite:PATH or postgres://...")->required();
  check->callback([db, exitCode] {
    try {
      auto d = store::openDatabase(*db);
      *exitCode = checkDatabase(*d, std::cout);
    } catch (const std::exception& e) {
      std::cerr << "check: " << e.what() << "\n";
      *exitCode = 1;
    }
  });

  auto migrateDb = std::make_shared<std::string>();
  auto* migrate = app.add_subcommand("migrate",
                                     "Bring a database's schema to this server's version (serve does it too on "
                                     "start); creates the schema in an empty database");
  migrate->add_option("--db", *migrateDb, "Database: sqlite:PATH or postgres://...")->required();
  migrate->callback([migrateDb, exitCode] {
    try {
      auto d = store::openDatabase(*migrateDb);
      // The version is read before and after the migration to tell "already current" from an
      // actual upgrade.
      const int before = store::schemaVersion(*d);
      store::migrate(*d);
      const int after = store::schemaVersion(*d);
      if (before == after) std::cout << "migrate: schema already at version " << after << "\n";
      else std::cout << "migrate: schema version " << before << " -> " << after << "\n";
      *exitCode = 0;
    } catch (const std::exception& e) {
      std::cerr << "migrate: " << e.what() << "\n";
      *exitCode = 1;
    }
  });
}

}  // namespace qzv::tools
