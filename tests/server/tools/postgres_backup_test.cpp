// backup and restore of a PostgreSQL database go through pg_dump and
// pg_restore; the restored copy passes check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/seed/seed.h"
#include "server/store/support/backends.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out;
};

Outcome run(const std::string& args) {
  const char* bin = std::getenv("QZV_SERVER_BIN");
  Outcome r;
  if (!bin) return r;
  FILE* p = popen((std::string("'") + bin + "' " + args + " 2>&1").c_str(), "r");
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  r.code = WEXITSTATUS(pclose(p));
  return r;
}

// n starts at -1 and is set by the query run inside read. The count includes deleted rows.
int64_t registrations(qzv::store::Database& db) {
  int64_t n = -1;
  db.read(
      [&](qzv::store::Connection& c) { n = c.query(R"(SELECT COUNT(*) FROM "DangKy")").rows.at(0).at(0).asInteger(); });
  return n;
}

TEST(PostgresBackup, DumpRestoresIntoAnEmptyDatabaseThatPassesCheck) {
  // When the cluster cannot start the test fails, not skips. lastUrl is read at once because the
  // next QZV_FRESH_DB overwrites it.
  QZV_FRESH_DB(source, qzv::store::Dialect::Postgres);
  const std::string sourceUrl = qzv::store::testing::lastUrl();
  qzv::store::migrate(*source);
  qzv::seed::SeedOptions o;
  o.students = 20;
  qzv::seed::seedDemo(*source, o);

  // A per-pid dump file, removed first so backup does not find it already there.
  const fs::path file = fs::temp_directory_path() / ("qzv-pg-backup-" + std::to_string(::getpid()) + ".dump");
  fs::remove(file);
  // The URL is quoted because its ? and & would otherwise be read by the shell.
  Outcome b = run("backup --db '" + sourceUrl + "' --to " + file.string());
  ASSERT_EQ(b.code, 0) << b.out;
  // The dump must be readable and writable by its owner only: mode 0600.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  QZV_FRESH_DB(target, qzv::store::Dialect::Postgres);
  const std::string targetUrl = qzv::store::testing::lastUrl();
  // target is new and empty, so this restore needs no --force.
  Outcome r = run("restore --from " + file.string() + " --db '" + targetUrl + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  Outcome check = run("check --db '" + targetUrl + "'");
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_NE(check.out.find("live registrations, within capacity"), std::string::npos) << check.out;
  const int64_t backedUp = registrations(*source);
  EXPECT_EQ(registrations(*target), backedUp);
  // Now it holds data: a second restore needs --force, and replaces what
  // was changed since.
  target->write([](qzv::store::Connection& c) {
    // Deleting even IDs and recounting SL keeps the target sound while making it differ from the
    // backup.
    c.execute(R"(DELETE FROM "DangKy" WHERE "ID" % 2 = 0)");
    c.execute(R"(UPDATE "LopHocPhan" SET "SL" = (SELECT COUNT(*) FROM "DangKy" d
                   WHERE d."KeHoachID" = "LopHocPhan"."KeHoachID" AND d."NgayDelete" IS NULL))");
  });
  ASSERT_NE(registrations(*target), backedUp);
  // target now holds data, so restore without --force is refused.
  EXPECT_EQ(run("restore --from " + file.string() + " --db '" + targetUrl + "'").code, 1);
  EXPECT_EQ(run("restore --from " + file.string() + " --db '" + targetUrl + "' --force").code, 0);
  EXPECT_EQ(run("check --db '" + targetUrl + "'").code, 0);
  EXPECT_EQ(registrations(*target), backedUp);
  fs::remove(file);
}

}  // namespace
