// The records functions beyond their single-row examples: another student's
// code answers nothing of that student's, a section's timetable is numbered
// in time order, and a student who has passed everything meets every
// graduation requirement.
#include <gtest/gtest.h>

#include "server/procs/support/registration_fixture.h"

namespace qzv::test {
namespace {

class RecordsFunctions : public ::testing::TestWithParam<store::Dialect> {};

TEST_P(RecordsFunctions, AnotherStudentsCodeAnswersNothingOfThatStudents) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  const char* statements[] = {
      "Select * From FC_SVDK_KetQua('23000001',2,2025)",
      "Select * From FC_TKB_SV('23000001',1,2026,2)",
      "Select * From FC_XetTotNghiep_SV ('23000001')",
      "Select * From  FC_XetTotNghiep_SV_TuChon ('23000001',1)",
  };
  f.exec(R"(UPDATE "CTDT_HocPhan" SET "NhomTC" = 'TC1' WHERE "MaCTDT" = 'CNTT_K23' AND "MaHP" = 'ENG201')");
  f.exec(R"(INSERT INTO "DieuKienTotNghiep" ("ID", "MaCTDT", "Ma", "Ten", "Loai", "TCCan", "NhomTC") VALUES
            (1, 'CNTT_K23', 'TC1', 'Tự chọn nhóm 1', 2, 2, 'TC1'))");
  for (const char* text : statements) {
    SCOPED_TRACE(text);
    // The student's own session sees rows; the other student's, only the
    // columns; a session without a verified password, nothing either.
    EXPECT_FALSE(f.runAs(kStudent, text).rows.empty());
    ResultSet other = f.runAs(kOther, text);
    EXPECT_TRUE(other.rows.empty());
    EXPECT_FALSE(other.columns.empty());
    auto unverified = RegistrationFixture::session(kStudent, false, 0);
    EXPECT_TRUE(f.run(unverified, text).rows.empty());
  }
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "Audit" WHERE "MaSV" = ? AND "LoaiLenh" = 'read')", {T(kOther)}), 4);
}

TEST_P(RecordsFunctions, ASectionsTimetableIsNumberedInTimeOrder) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Two more meetings of section 22: the week before, and later in week 17.
  f.exec(R"(INSERT INTO "LichHoc" ("KeHoachID", "TuanID", "Thu", "Ngay", "Buoi", "TietBD", "SoTiet", "MaPhong", "IDCB")
            VALUES (22, 1, 5, ?, 2, 7, 2, 'A101', 'GV0001'), (22, 2, 4, ?, 1, 1, 3, NULL, NULL))",
         {D(2026, 12, 3), D(2026, 12, 9)});
  ResultSet gv =
      f.runAs(kOther,
              "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(2026,1,'GV0001') "
              "where KeHoachID=22");
  ASSERT_EQ(gv.rows.size(), 3u);
  // Week 16 Thursday, then week 17 Monday and Wednesday (the section's
  // lecturer stands in where the slot names none).
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(cell(gv, i, "TT").asInteger(), static_cast<int64_t>(i + 1));
  EXPECT_EQ(cell(gv, 0, "Ngay").asDateTime(), (DateTime{2026, 12, 3}));
  EXPECT_EQ(cell(gv, 0, "TenBuoi").asText(), "Chiều");
  EXPECT_EQ(cell(gv, 0, "Tiet").asInteger(), 2);
  EXPECT_EQ(cell(gv, 1, "Thu").asInteger(), 2);
  EXPECT_EQ(cell(gv, 2, "Thu").asInteger(), 4);
  EXPECT_EQ(cell(gv, 2, "Phong").asText(), "");
  // Another lecturer teaches none of it; the year comes first.
  EXPECT_TRUE(f.runAs(kOther,
                      "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From "
                      "FC_TKB_GV(2026,1,'GV0002') where KeHoachID=22")
                  .rows.empty());
  EXPECT_TRUE(f.runAs(kOther,
                      "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From "
                      "FC_TKB_GV(1,2026,'GV0001') where KeHoachID=22")
                  .rows.empty());
}

TEST_P(RecordsFunctions, EveryRequirementMetOnceEveryCourseIsPassed) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Required: INT101 3, MAT101 3, CAP101 2 (semester 1) = 8 credits; an
  // elective group of two 3-credit courses needing 3.
  f.exec(
      R"(UPDATE "CTDT_HocPhan" SET "NhomTC" = 'TC1' WHERE "MaCTDT" = 'CNTT_K23' AND "MaHP" IN ('INT201', 'MAT201'))");
  f.exec(R"(DELETE FROM "CTDT_HocPhan" WHERE "MaCTDT" = 'CNTT_K23' AND "MaHP" = 'ENG201')");
  f.exec(R"(INSERT INTO "DieuKienTotNghiep" ("ID", "MaCTDT", "Ma", "Ten", "Loai", "TCCan", "NhomTC") VALUES
            (1, 'CNTT_K23', 'BB', 'Các học phần bắt buộc', 1, 8, NULL),
            (2, 'CNTT_K23', 'TC1', 'Tự chọn nhóm 1', 2, 3, 'TC1'))");
  const char* text = "Select * From FC_XetTotNghiep_SV ('23000001')";
  auto verdicts = [&] {
    std::vector<std::pair<int64_t, int64_t>> out;  // (TCDat, KQ)
    ResultSet rs = f.runAs(kStudent, text);
    for (std::size_t i = 0; i < rs.rows.size(); ++i)
      out.emplace_back(cell(rs, i, "TCDat").asInteger(), cell(rs, i, "KQ").asInteger());
    return out;
  };
  // INT101 (C) and MAT101 (D) passed, CAP101 not yet marked, no elective.
  EXPECT_EQ(verdicts(), (std::vector<std::pair<int64_t, int64_t>>{{6, 0}, {0, 0}}));
  // An F in the elective counts for nothing.
  f.exec(R"(INSERT INTO "BangDiem" ("MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "Diem1", "DiemMax", "DiemChu")
            VALUES (?, 22, 'CAP101', 2026, 1, 7.5, 7.5, 'B'), (?, 1, 'INT201', 2026, 2, 3.5, 3.5, 'F'))",
         {T(kStudent), T(kStudent)});
  EXPECT_EQ(verdicts(), (std::vector<std::pair<int64_t, int64_t>>{{8, 1}, {0, 0}}));
  ResultSet group = f.runAs(kStudent, "Select * From  FC_XetTotNghiep_SV_TuChon ('23000001',2)");
  ASSERT_EQ(group.rows.size(), 2u);
  EXPECT_EQ(cell(group, 0, "Ma").asText(), "INT201");
  EXPECT_EQ(cell(group, 0, "KQ").asInteger(), 0);
  f.exec(R"(INSERT INTO "BangDiem" ("MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "Diem1", "DiemMax", "DiemChu")
            VALUES (?, 3, 'MAT201', 2026, 2, 4.0, 4.0, 'D'))",
         {T(kStudent)});
  EXPECT_EQ(verdicts(), (std::vector<std::pair<int64_t, int64_t>>{{8, 1}, {3, 1}}));
  group = f.runAs(kStudent, "Select * From  FC_XetTotNghiep_SV_TuChon ('23000001',2)");
  EXPECT_EQ(cell(group, 1, "TCDat").asInteger(), 3);
  EXPECT_EQ(cell(group, 1, "KQ").asInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsFunctions,
                         ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
