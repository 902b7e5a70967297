// check, migrate, backup and restore on files, as the operator runs them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out;
};

// Same runner as the tools test: only the path is quoted, output and errors are merged, and code
// is -1 without QZV_SERVER_BIN.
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

// Edits the file directly with the SQLite library to set up the damage that check must find. An
// ASSERT here ends only this helper, not the calling test.
void exec(const fs::path& db, const char* sql) {
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
  sqlite3_close(c);
}

// Opens read-only and returns the first column of the first row as text. Returns an empty string
// when open, prepare or step fails, or when the value is NULL.
std::string scalar(const fs::path& db, const char* sql) {
  sqlite3* c = nullptr;
  std::string v;
  if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // sqlite3_finalize accepts a null statement, so this also runs when prepare failed.
    sqlite3_finalize(st);
  }
  sqlite3_close(c);
  return v;
}

// A per-pid folder, emptied when a test creates it and removed when the test ends.
struct Dir {
  fs::path p = fs::temp_directory_path() / ("qzv-opscmd-" + std::to_string(::getpid()));
  Dir() {
    fs::remove_all(p);
    fs::create_directories(p);
  }
  ~Dir() { fs::remove_all(p); }
};

TEST(OperatorCommands, CheckFindsCountsThatDisagreeAndMigrateBringsTheSchema) {
  Dir d;
  const std::string url = "sqlite:" + (d.p / "a.db").string();
  ASSERT_EQ(run("init-demo --db " + url + " --students 20").code, 0);
  Outcome sound = run("check --db " + url);
  EXPECT_EQ(sound.code, 0) << sound.out;
  // check prints one ok or FAIL line per check, then a summary.
  EXPECT_NE(sound.out.find("ok    schema version"), std::string::npos) << sound.out;
  EXPECT_NE(sound.out.find("check: sound"), std::string::npos);

  // One seat counted that no registration holds.
  exec(d.p / "a.db", "UPDATE LopHocPhan SET SL = SL + 1 WHERE KeHoachID = (SELECT min(KeHoachID) FROM LopHocPhan)");
  // One extra seat counted in the lowest section gives one problem and exit code 1.
  Outcome broken = run("check --db " + url);
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.out.find("FAIL  section "), std::string::npos) << broken.out;
  EXPECT_NE(broken.out.find("check: 1 problem(s)"), std::string::npos) << broken.out;
  // Restores the count so the next case starts from a sound database.
  exec(d.p / "a.db", "UPDATE LopHocPhan SET SL = SL - 1 WHERE KeHoachID = (SELECT min(KeHoachID) FROM LopHocPhan)");

  // Without the keys that stop them (a copy made without its indexes), a
  // student holds a section twice, then a course twice in one term (the
  // copy moved to a second section of it); the seat counts agree each time,
  // so only the duplicate checks can tell.
  exec(d.p / "a.db",
       "DROP INDEX ux_DangKy_MaSV_KeHoachID; DROP INDEX ux_DangKy_MaSV_MaHP_NamHoc_HocKy;"
       "INSERT INTO DangKy (MaSV, KeHoachID, MaHP, NamHoc, HocKy, NgayInsert)"
       " SELECT MaSV, KeHoachID, MaHP, NamHoc, HocKy, NgayInsert FROM DangKy WHERE NgayDelete IS NULL"
       " AND KeHoachID IN (SELECT KeHoachID FROM LopHocPhan WHERE SL < SLMax) ORDER BY ID LIMIT 1;"
       "UPDATE LopHocPhan SET SL = SL + 1 WHERE KeHoachID = (SELECT KeHoachID FROM DangKy ORDER BY ID DESC LIMIT 1)");
  // The copied row duplicates both the section and the course-in-term. Because the seat count was
  // raised to match, exactly those two problems remain.
  Outcome section = run("check --db " + url);
  EXPECT_EQ(section.code, 1);
  EXPECT_NE(section.out.find(" holds a section 2 times"), std::string::npos) << section.out;
  EXPECT_NE(section.out.find("check: 2 problem(s)"), std::string::npos) << section.out;

  // Undoes the seat raise, adds a copy section named with .B and SL 1, and moves the duplicate row
  // into it. The student now holds two sections of one course in one term, while every count still
  // matches.
  exec(d.p / "a.db",
       "UPDATE LopHocPhan SET SL = SL - 1 WHERE KeHoachID = (SELECT KeHoachID FROM DangKy ORDER BY ID DESC LIMIT 1);"
       "INSERT INTO LopHocPhan (TenLopHP, MaHP, NamHoc, HocKy, SLMax, SL) SELECT TenLopHP || '.B', MaHP, NamHoc,"
       " HocKy, SLMax, 1 FROM LopHocPhan WHERE KeHoachID = (SELECT KeHoachID FROM DangKy ORDER BY ID DESC LIMIT 1);"
       "UPDATE DangKy SET KeHoachID = (SELECT max(KeHoachID) FROM LopHocPhan) WHERE ID = (SELECT max(ID) FROM DangKy)");
  // Only the course-in-term duplicate remains, so one problem is reported.
  Outcome course = run("check --db " + url);
  EXPECT_EQ(course.code, 1);
  EXPECT_NE(course.out.find(" holds a course in one term 2 times"), std::string::npos) << course.out;
  EXPECT_NE(course.out.find("check: 1 problem(s)"), std::string::npos) << course.out;

  // A database with a foreign table but none of the schema. check reports no schema, migrate
  // starts from version 0, and a second migrate has nothing to do.
  const std::string empty = "sqlite:" + (d.p / "empty.db").string();
  exec(d.p / "empty.db", "CREATE TABLE Other (x INTEGER)");
  EXPECT_NE(run("check --db " + empty).out.find("FAIL  no schema"), std::string::npos);
  Outcome m = run("migrate --db " + empty);
  EXPECT_EQ(m.code, 0) << m.out;
  EXPECT_NE(m.out.find("schema version 0 -> "), std::string::npos) << m.out;
  EXPECT_NE(run("migrate --db " + empty).out.find("already at version"), std::string::npos);
  EXPECT_EQ(run("check --db " + empty).code, 0);
}

TEST(OperatorCommands, BackupAndRestoreRefuseToOverwrite) {
  Dir d;
  const std::string url = "sqlite:" + (d.p / "a.db").string();
  ASSERT_EQ(run("init-demo --db " + url + " --students 20").code, 0);
  const std::string file = (d.p / "b.db").string();
  ASSERT_EQ(run("backup --db " + url + " --to " + file).code, 0);
  // A successful backup must leave no file.part behind.
  EXPECT_FALSE(fs::exists(file + ".part"));
  // An existing target is refused with code 1 unless --force is given.
  Outcome again = run("backup --db " + url + " --to " + file);
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.out.find("exists"), std::string::npos) << again.out;
  EXPECT_EQ(run("backup --db " + url + " --to " + file + " --force").code, 0);

  // Registrations made after the backup are gone once it is restored.
  const char* kRegistrations = "SELECT COUNT(*) FROM DangKy";
  const std::string backedUp = scalar(d.p / "a.db", kRegistrations);
  // Deletes the even-ID registrations and recounts SL. check still passes, but the row count now
  // differs from the backup.
  exec(d.p / "a.db",
       "DELETE FROM DangKy WHERE ID % 2 = 0; UPDATE LopHocPhan SET SL = (SELECT COUNT(*) FROM DangKy d "
       "WHERE d.KeHoachID = LopHocPhan.KeHoachID AND d.NgayDelete IS NULL)");
  ASSERT_NE(scalar(d.p / "a.db", kRegistrations), backedUp);
  EXPECT_EQ(run("restore --from " + file + " --db " + url).code, 1);  // holds data
  // With --force the data is replaced: check passes and the count matches the backup again.
  EXPECT_EQ(run("restore --from " + file + " --db " + url + " --force").code, 0);
  EXPECT_EQ(run("check --db " + url).code, 0);
  EXPECT_EQ(scalar(d.p / "a.db", kRegistrations), backedUp);
  // A file that is no database of ours is refused before anything changes.
  exec(d.p / "other.db", "CREATE TABLE Other (x INTEGER)");
  // The target c.db does not exist, and the refusal must not create it.
  Outcome wrong = run("restore --from " + (d.p / "other.db").string() + " --db sqlite:" + (d.p / "c.db").string());
  EXPECT_EQ(wrong.code, 1);
  EXPECT_NE(wrong.out.find("holds no schema"), std::string::npos) << wrong.out;
  EXPECT_FALSE(fs::exists(d.p / "c.db"));
}

}  // namespace
