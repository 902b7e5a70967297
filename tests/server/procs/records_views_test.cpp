// What the records tabs and the re-examination tab read at sign-in.
#include <gtest/gtest.h>

#include "server/procs/support/registration_fixture.h"

namespace qzv::test {
namespace {

// Carries only the backend parameter. Each test builds its own RegistrationFixture, so inserts and
// updates never leak between tests.
class RecordsViews : public ::testing::TestWithParam<store::Dialect> {};

TEST_P(RecordsViews, ResultsFeesAndExamsOfATerm) {
  RegistrationFixture f(0, GetParam());
  // A non-empty dbError means the backend could not be prepared, and the test fails with that
  // reason.
  if (!f.dbError().empty()) FAIL() << f.dbError();
  ResultSet rs = f.runAs(kStudent, "Select * From FC_SVDK_KetQua('23000001',2,2025)");
  // Every column the tab reads must exist, even where no assertion below uses it.
  for (const char* c : {"TT", "TenLopHP", "TenLop", "TenHPs", "BoPhan", "Thi1", "Diem1", "Thi2", "Diem2", "DiemMax",
                        "DiemChu", "DiemSo", "HocPhi", "DaNop", "Buoi1", "Ngay1", "PhongThi1", "Buoi2", "Ngay2"})
    EXPECT_GE(rs.columnIndex(c), 0) << c;
  ASSERT_EQ(rs.rows.size(), 2u);
  EXPECT_EQ(cell(rs, 0, "TenLopHP").asText(), "INT101.252.01");
  EXPECT_EQ(cell(rs, 0, "DiemChu").asText(), "C");
  EXPECT_EQ(cell(rs, 1, "TT").asInteger(), 2);
  EXPECT_EQ(cell(rs, 1, "TenHPs").asText(), "Giải tích (3)");
  EXPECT_DOUBLE_EQ(cell(rs, 1, "Diem1").asFloat(), 4.2);
  // A fee of 1350000, paid in full.
  EXPECT_DOUBLE_EQ(cell(rs, 1, "HocPhi").asFloat(), 1350000);
  EXPECT_DOUBLE_EQ(cell(rs, 1, "DaNop").asFloat(), 1350000);
  EXPECT_EQ(cell(rs, 1, "Buoi1").asText(), "Sáng");
  EXPECT_EQ(cell(rs, 1, "PhongThi1").asText(), "A101");
  // The second sitting, 20/12 at 07:30, is the time the re-examination window below counts back
  // from.
  EXPECT_EQ(cell(rs, 1, "Ngay2").asDateTime(), (DateTime{2026, 12, 20, 7, 30, 0, 0}));
  // A term with no registrations gives an empty result, not an error.
  EXPECT_TRUE(f.runAs(kStudent, "Select * From FC_SVDK_KetQua('23000001',1,2025)").rows.empty());
}

TEST_P(RecordsViews, WeeksAreMarkedAgainstTheServerClock) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  const char* text = "Select * from TKBTuan_Nam (1,2026) order by TuanID";
  // Runs the same query at a chosen server clock and returns the Tuan0 mark of each week in TuanID
  // order.
  auto marks = [&](const DateTime& now) {
    std::vector<int64_t> out;
    ResultSet rs = f.runAs(kStudent, text, now);
    for (std::size_t i = 0; i < rs.rows.size(); ++i) out.push_back(cell(rs, i, "Tuan0").asInteger());
    return out;
  };
  ResultSet rs = f.runAs(kStudent, text);
  for (const char* c : {"TuanID", "Tuan0", "Thu2", "Thu8"}) EXPECT_GE(rs.columnIndex(c), 0) << c;
  // Thu2 holds the Monday of the week: the second week starts on 7/12.
  EXPECT_EQ(cell(rs, 1, "Thu2").asDateTime(), (DateTime{2026, 12, 7}));
  // Saturday 12/12: the week of 7/12 is in progress, 14/12 is the coming one.
  EXPECT_EQ(marks(kNow), (std::vector<int64_t>{-1, 0, 1, 2}));
  // Sunday evening still belongs to its week; Monday starts the next.
  EXPECT_EQ(marks(DateTime{2026, 12, 13, 23, 59, 0, 0}), (std::vector<int64_t>{-1, 0, 1, 2}));
  // At Monday 00:00 the week of 7/12 becomes past, and every mark drops by one.
  EXPECT_EQ(marks(DateTime{2026, 12, 14, 0, 0, 0, 0}), (std::vector<int64_t>{-1, -1, 0, 1}));
}

// Shows the student's week-2 view next to the lecturer's view of the same section.
TEST_P(RecordsViews, WeekTimetableOfTheStudent) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  ResultSet rs = f.runAs(kStudent, "Select * From FC_TKB_SV('23000001',1,2026,2)");
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(cell(rs, 0, "KeHoachID").asInteger(), 22);
  // The student's view gives the periods as a range, first to last.
  EXPECT_EQ(cell(rs, 0, "Tiet").asText(), "1-3");
  EXPECT_EQ(cell(rs, 0, "Buois").asText(), "Sáng");
  EXPECT_EQ(cell(rs, 0, "IDCB").asText(), "GV0001");
  ResultSet gv =
      f.runAs(kStudent,
              "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(2026,1,'GV0001') "
              "where KeHoachID=22");
  ASSERT_EQ(gv.rows.size(), 1u);
  EXPECT_EQ(cell(gv, 0, "TenHP").asText(), "Nhập môn ngành");
  // The lecturer's view gives Tiet as a number, 3, where the student's view gives "1-3".
  EXPECT_EQ(cell(gv, 0, "Tiet").asInteger(), 3);
}

TEST_P(RecordsViews, ReExaminationsSayWhatMayBeRegisteredOrCancelled) {
  const char* text = "Select * From FC_DangKyThiLai('23000001',2,2025)";
  // Returns the Loai of both rows at a given clock. Both rows must exist, or the cell lookup
  // fails.
  auto loai = [&](RegistrationFixture& f, const DateTime& now) {
    ResultSet rs = f.runAs(kStudent, text, now);
    return std::make_pair(cell(rs, 0, "Loai").asInteger(), cell(rs, 1, "Loai").asInteger());
  };
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  ResultSet rs = f.runAs(kStudent, text);
  for (const char* c : {"TT", "TenLopHP", "TenLop", "TenHPs", "Diem1", "Diem2", "DiemMax", "DiemChu", "DangKy", "Ngay2",
                        "LePhiThi", "Loai", "BangDiemID"})
    EXPECT_GE(rs.columnIndex(c), 0) << c;
  ASSERT_EQ(rs.rows.size(), 2u);
  EXPECT_EQ(cell(rs, 1, "TenLopHP").asText(), "MAT101.252.01");
  // DangKy stays empty until a re-examination is registered.
  EXPECT_EQ(cell(rs, 1, "DangKy").asText(), "");
  EXPECT_EQ(cell(rs, 1, "BangDiemID").asInteger(), 2);
  EXPECT_DOUBLE_EQ(cell(rs, 1, "LePhiThi").asFloat(), 50000);
  EXPECT_EQ(loai(f, kNow), std::make_pair(int64_t{0}, int64_t{1}));  // a C cannot be retaken, a D can
  // Three days before the sitting (20/12 07:30) and after the window it closes.
  EXPECT_EQ(loai(f, DateTime{2026, 12, 17, 7, 29, 0, 0}).second, 1);
  EXPECT_EQ(loai(f, DateTime{2026, 12, 17, 7, 31, 0, 0}).second, 0);
  // On 8/12, before the fixed clock's date, it is not open either.
  EXPECT_EQ(loai(f, DateTime{2026, 12, 8}).second, 0);

  // A registration with its own fee replaces the listed 50000 with 60000. It also turns the row's
  // DangKy to "X" and its Loai to 2, which by the test's name means it may be cancelled.
  f.exec(R"(INSERT INTO "DangKyThiLai" ("BangDiemID", "MaSV", "NamHoc", "HocKy", "LePhiThi", "NgayInsert")
            VALUES (2, ?, 2025, 2, 60000, ?))",
         {Value::text(kStudent), Value::dateTime(kNow)});
  rs = f.runAs(kStudent, text);
  EXPECT_EQ(cell(rs, 1, "DangKy").asText(), "X");
  EXPECT_EQ(cell(rs, 1, "Loai").asInteger(), 2);
  EXPECT_DOUBLE_EQ(cell(rs, 1, "LePhiThi").asFloat(), 60000);

  // Once the 2025 fees are marked unpaid, the registered row gets Loai 0 again.
  f.exec(R"(UPDATE "HocPhi" SET "DaNop" = 0 WHERE "NamHoc" = 2025)");
  EXPECT_EQ(loai(f, kNow).second, 0);
}

TEST_P(RecordsViews, GraduationRequirementsAndTheCoursesOfAnElectiveGroup) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Adds PHY101 as a non-compulsory course in group TC1, so the elective group has exactly one
  // course.
  f.exec(R"(INSERT INTO "CTDT_HocPhan" ("MaCTDT", "MaHP", "HocKy", "BatBuoc", "NhomTC")
            VALUES ('CNTT_K23', 'PHY101', 3, ?, 'TC1'))",
         {Value::boolean(false)});
  // The compulsory requirement needs 6 credits and the TC1 group needs 4.
  f.exec(R"(INSERT INTO "DieuKienTotNghiep" ("ID", "MaCTDT", "Ma", "Ten", "Loai", "TCCan", "NhomTC") VALUES
            (5, 'CNTT_K23', 'BB', 'Các học phần bắt buộc', 1, 6, NULL),
            (6, 'CNTT_K23', 'TC1', 'Tự chọn nhóm 1', 2, 4, 'TC1'))");
  ResultSet rs = f.runAs(kStudent, "Select * From FC_XetTotNghiep_SV ('23000001')");
  for (const char* c : {"ID", "Ma", "Ten", "Loai", "TCCan", "TCDat", "KQ"}) EXPECT_GE(rs.columnIndex(c), 0) << c;
  ASSERT_EQ(rs.rows.size(), 2u);
  // INT101 (C) and MAT101 (D) count; nothing of the elective group yet.
  EXPECT_EQ(cell(rs, 0, "TCDat").asInteger(), 6);
  EXPECT_EQ(cell(rs, 0, "KQ").asInteger(), 1);
  EXPECT_EQ(cell(rs, 1, "Loai").asInteger(), 2);
  EXPECT_EQ(cell(rs, 1, "TCDat").asInteger(), 0);
  EXPECT_EQ(cell(rs, 1, "KQ").asInteger(), 0);

  // The client sends the requirement's Ma back unquoted.
  std::string group = std::to_string(cell(rs, 1, "Ma").asInteger());
  // Builds the group query from the Ma of the second requirement row, the TC1 group.
  const std::string electives = "Select * From  FC_XetTotNghiep_SV_TuChon ('23000001'," + group + ")";
  ResultSet e = f.runAs(kStudent, electives);
  ASSERT_EQ(e.rows.size(), 1u);
  EXPECT_EQ(cell(e, 0, "Ma").asText(), "PHY101");
  EXPECT_EQ(cell(e, 0, "KQ").asInteger(), 0);

  // A B in PHY101 is a pass.
  f.exec(R"(INSERT INTO "BangDiem" ("MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "Diem1", "DiemMax", "DiemChu")
            VALUES (?, 6, 'PHY101', 2026, 2, 7, 7, 'B'))",
         {Value::text(kStudent)});
  // A single pass brings the group to 4 credits, so PHY101 counts 4, meeting the 4 needed.
  EXPECT_EQ(cell(f.runAs(kStudent, electives), 0, "TCDat").asInteger(), 4);
  EXPECT_EQ(cell(f.runAs(kStudent, "Select * From FC_XetTotNghiep_SV ('23000001')"), 1, "KQ").asInteger(), 1);
  // The required courses are no elective group.
  EXPECT_TRUE(f.runAs(kStudent, "Select * From  FC_XetTotNghiep_SV_TuChon ('23000001',5)").rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsViews, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
