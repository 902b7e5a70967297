// The demo university as the first demo account sees it: every object of the
// registration tab answers, and a whole add-and-drop round works on it.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/catalog/catalog.h"
#include "server/store/support/backends.h"
#include "server/seed/seed.h"
#include "server/sql/engine.h"

namespace qzv::test {
namespace {

// Builds a temporary SQLite file database, migrates it, seeds the demo data with 120 students and
// a fixed today, registers the server catalog objects, and creates an engine over them. Each `run`
// executes one statement with a fresh context, as signed-in student 21000001, at 10:00 on the
// seeded day. The test reads majors and the registered list, finds a programme course whose open
// section the check accepts, then adds it and drops it again. It finishes by reading the
// re-examination, results and weekly timetable views. `TearDown` closes the engine and the
// database before deleting the file and its side files.
class DemoUniversity : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = store::testing::tempSqlitePath("reg-demo");
    db_ = store::openDatabase("sqlite:" + path_);
    store::migrate(*db_);
    seed::SeedOptions o;
    o.students = 120;
    o.today = DateTime{2026, 12, 12};
    seed::seedDemo(*db_, o);
    catalog::registerServerObjects(catalog_);
    engine_ = std::make_unique<sql::Engine>(catalog_);
    session_.studentCode = "21000001";
    session_.passwordVerified = true;
    // With `passwordVerified` set and a nonzero `logonId`, the session counts as signed in. The
    // rights tests show that lacking either one gets changes refused.
    session_.logonId = 1;
  }
  void TearDown() override {
    // Both are closed before the files are removed, so nothing still holds them open.
    engine_.reset();
    db_.reset();
    // Removes the database file and SQLite's `-wal` and `-shm` files. A file that is not there
    // makes `remove` return false instead of throwing.
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + s);
  }
  ResultSet run(const std::string& text) {
    catalog::ExecContext ctx(*db_, session_);
    // The fixed clock matches the seeded day, so window and term checks see a stable instant.
    ctx.now = [] { return DateTime{2026, 12, 12, 10, 0, 0, 0}; };
    return engine_->run(text, std::nullopt, ctx);
  }
  // A row index out of range makes `at` throw. A missing column's negative index, once cast to
  // `size_t`, becomes huge and throws too.
  static const Value& at(const ResultSet& rs, std::size_t row, std::string_view column) {
    return rs.rows.at(row).at(static_cast<std::size_t>(rs.columnIndex(column)));
  }

  std::string path_;
  std::unique_ptr<store::Database> db_;
  catalog::Catalog catalog_;
  std::unique_ptr<sql::Engine> engine_;
  catalog::SessionState session_;
};

TEST_F(DemoUniversity, FirstDemoAccountRegistersAndDrops) {
  const std::string registered =
      "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' when "
      "TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK ('21000001')";
  EXPECT_FALSE(run("Select * From dbo.FC_NganhSinhVien('21000001') ").rows.empty());
  ResultSet before = run(registered);
  ASSERT_EQ(before.rows.size(), 1u);  // the seed gives the account one open section

  // Find a course of the programme with an open section and add it.
  ResultSet programme = run("Exec SP_MaSV_CTDT '21000001',0");
  ASSERT_FALSE(programme.rows.empty());
  std::string added;
  for (std::size_t i = 0; i < programme.rows.size() && added.empty(); ++i) {
    // A `KeHoachID` of 0 or less means the course has no open section in the registration term, so
    // there is nothing to add.
    if (at(programme, i, "KeHoachID").asInteger() <= 0) continue;
    std::string maHP = at(programme, i, "MaHP").asText();
    // Skips the course the account already holds, which would be refused as already registered.
    if (maHP == at(before, 0, "MaHP").asText()) continue;
    ResultSet sections = run("Exec SP_MaHP_KeHoachDK '" + maHP + "','21000001',0");
    ASSERT_FALSE(sections.rows.empty()) << maHP;
    std::string section = at(sections, 0, "TenLopHP").asText();
    ResultSet check = run("Exec SP_HocPhanDK '21000001','" + section + "',0");
    // Only a section the check accepts is added; otherwise the loop moves on to the next course.
    if (at(check, 0, "Error").asInteger() != 0) continue;
    ResultSet add = run("Exec SP_Insert_LopHP_SV '21000001','" + section + "','DEMO-PC'");
    EXPECT_EQ(at(add, 0, "Err").asInteger(), 0) << at(add, 0, "NoiDung").asText();
    // Setting `added` ends the loop after the first successful add.
    added = section;
  }
  ASSERT_FALSE(added.empty()) << "no section of the programme could be added";
  ResultSet after = run(registered);
  ASSERT_EQ(after.rows.size(), 2u);
  for (std::size_t i = 0; i < after.rows.size(); ++i) {
    if (at(after, i, "TenLopHP").asText() != added) continue;
    // The drop takes the `KeHoachID` from the registered list's row for the added section.
    ResultSet drop =
        run("Exec SP_Del_LopHP_SV '21000001'," + std::to_string(at(after, i, "KeHoachID").asInteger()) + ",'DEMO-PC'");
    EXPECT_EQ(at(drop, 0, "Err").asInteger(), 0);
  }
  // After the drop the list is back to the seeded single section.
  EXPECT_EQ(run(registered).rows.size(), 1u);

  // The re-examination term shows the failed course as one to register.
  ResultSet reexam = run("Select * From FC_DangKyThiLai('21000001',2,2025)");
  bool mayRegister = false;
  // A `Loai` of 1 marks the course as one that may be registered.
  for (std::size_t i = 0; i < reexam.rows.size(); ++i) mayRegister |= at(reexam, i, "Loai").asInteger() == 1;
  // The row dump is built only when the expectation fails, with values separated by `|` and rows
  // by newlines.
  EXPECT_TRUE(mayRegister) << [&] {
    std::string rows;
    for (const auto& r : reexam.rows) {
      for (const auto& v : r) rows += displayText(v) + "|";
      rows += "\n";
    }
    return rows;
  }();
  EXPECT_FALSE(run("Select * From FC_SVDK_KetQua('21000001',2,2025)").rows.empty());
  // The weekly timetable for week 1 of 2026 must have rows.
  EXPECT_FALSE(run("Select * from TKBTuan_Nam (1,2026) order by TuanID").rows.empty());
}

}  // namespace
}  // namespace qzv::test
