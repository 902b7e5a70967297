// What the registration tab reads, with the client's statement texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/procs/support/registration_fixture.h"

namespace qzv::test {
namespace {

// Two helpers check that columns are present and collect one column's texts. Each test reads a
// view through the client's exact statement text on both backends and compares the answer with the
// fixture's data. The views covered are the order of the majors, the programme chosen by the major
// index, a course's sections with their seat counts, and the registered list with its status
// labels and approval columns. Adds and a direct update change the data between reads, so the
// later reads show those changes.
void expectColumns(const ResultSet& rs, const std::vector<std::string>& wanted) {
  // Only presence is checked: `columnIndex` is negative for a missing column, and column order is
  // not checked.
  for (const auto& w : wanted) EXPECT_GE(rs.columnIndex(w), 0) << "missing column " << w;
}

std::vector<std::string> texts(const ResultSet& rs, std::string_view column) {
  std::vector<std::string> out;
  // Texts are collected in row order, so comparisons below also check ordering.
  for (std::size_t i = 0; i < rs.rows.size(); ++i) out.push_back(cell(rs, i, column).asText());
  return out;
}

class RegistrationViews : public ::testing::TestWithParam<store::Dialect> {};

TEST_P(RegistrationViews, MajorsComeMainMajorFirst) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  ResultSet rs = f.runAs(kStudent, "Select * From dbo.FC_NganhSinhVien('23000001') ");
  expectColumns(rs, {"MaNganh", "TenNganh", "FileCTDT"});
  // The main major comes first, then the second one.
  EXPECT_EQ(texts(rs, "MaNganh"), (std::vector<std::string>{"7480201", "7340301"}));
  EXPECT_EQ(cell(rs, 0, "TenNganh").asText(), "Công nghệ thông tin");
  EXPECT_EQ(cell(rs, 0, "FileCTDT").asText(), "CTDT_CNTT.pdf");
  // The second major has no programme file, so `FileCTDT` is NULL.
  EXPECT_TRUE(cell(rs, 1, "FileCTDT").isNull());
}

TEST_P(RegistrationViews, ProgrammeOfTheMajorAtTheClientsIndex) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Without an index the programme is the main major's, the same list as index 0.
  ResultSet main = f.runAs(kStudent, "Exec SP_MaSV_CTDT '23000001'");
  expectColumns(main, {"TT", "MaHP", "TenHP", "Diem", "HocKy", "KeHoachID", "SL"});
  EXPECT_EQ(texts(main, "MaHP"),
            (std::vector<std::string>{"CAP101", "INT101", "MAT101", "ENG201", "INT201", "MAT201"}));
  // `TT` numbers the rows from 1 to 6 in the listed order.
  EXPECT_EQ(cell(main, 0, "TT").asInteger(), 1);
  EXPECT_EQ(cell(main, 5, "TT").asInteger(), 6);
  EXPECT_EQ(cell(main, 1, "TenHP").asText(), "Lập trình cơ bản (3)");
  EXPECT_DOUBLE_EQ(cell(main, 1, "Diem").asFloat(), 6.0);
  // `ENG201` has no grade yet, so `Diem` is NULL.
  EXPECT_TRUE(cell(main, 3, "Diem").isNull());
  EXPECT_EQ(cell(main, 4, "HocKy").asInteger(), 2);
  // An open section of the registration term; closed and other-term ones do not count.
  EXPECT_EQ(cell(main, 4, "KeHoachID").asInteger(), 1);
  // `MAT101` has no open section in the registration term, so its `KeHoachID` is 0.
  EXPECT_EQ(cell(main, 2, "KeHoachID").asInteger(), 0);

  EXPECT_EQ(texts(f.runAs(kStudent, "Exec SP_MaSV_CTDT '23000001',0"), "MaHP"), texts(main, "MaHP"));
  // Index 1 is the second major, whose programme here is only `ACC101`.
  EXPECT_EQ(texts(f.runAs(kStudent, "Exec SP_MaSV_CTDT '23000001',1"), "MaHP"), std::vector<std::string>{"ACC101"});
  ResultSet none = f.runAs(kStudent, "Exec SP_MaSV_CTDT '23000001',2");
  EXPECT_TRUE(none.rows.empty());
  // Index 2 names no major. The empty answer still carries its columns.
  expectColumns(none, {"TT", "MaHP", "TenHP", "Diem", "HocKy", "KeHoachID"});
}

TEST_P(RegistrationViews, SectionsOfACourseInTheRegistrationTerm) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  ResultSet rs = f.runAs(kStudent, "Exec SP_MaHP_KeHoachDK 'INT201','23000001',0");
  expectColumns(rs, {"TT", "TenLopHP", "TenHP", "SLS", "LopBuoi", "GV", "TrangThai", "SL", "SLMax", "MaHP"});
  ASSERT_EQ(texts(rs, "TenLopHP"), (std::vector<std::string>{"INT201.262.01", "INT201.262.02"}));
  EXPECT_EQ(cell(rs, 0, "TenHP").asText(), "Cấu trúc dữ liệu (3)");
  // `SLS` shows taken seats over the maximum as text. It is `0/60` before any add and `1/60` after
  // one.
  EXPECT_EQ(cell(rs, 0, "SLS").asText(), "0/60");
  EXPECT_EQ(cell(rs, 0, "LopBuoi").asText(), "Công nghệ thông tin 23A (Sáng)");
  // A section without a class name shows only the parenthesised part.
  EXPECT_EQ(cell(rs, 1, "LopBuoi").asText(), "(Sáng)");
  EXPECT_EQ(cell(rs, 0, "GV").asText(), "Trần Văn Bình");
  EXPECT_EQ(cell(rs, 0, "TrangThai").asInteger(), 1);
  EXPECT_EQ(cell(rs, 0, "SLMax").asInteger(), 60);
  EXPECT_EQ(cell(rs, 0, "MaHP").asText(), "INT201");

  // The add's result is not checked here; the seat columns read afterwards show its effect.
  f.runAs(kStudent, "Exec SP_Insert_LopHP_SV '23000001','INT201.262.01','PC'");
  rs = f.runAs(kStudent, "Exec SP_MaHP_KeHoachDK 'INT201','23000001',0");
  EXPECT_EQ(cell(rs, 0, "SLS").asText(), "1/60");
  EXPECT_EQ(cell(rs, 0, "SL").asInteger(), 1);
}

TEST_P(RegistrationViews, RegisteredListAsTheClientAsksForIt) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  const char* text =
      "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' when "
      "TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK ('23000001')";
  EXPECT_TRUE(f.runAs(kStudent, text).rows.empty());  // past terms are not listed

  f.runAs(kStudent, "Exec SP_Insert_LopHP_SV '23000001','MAT201.262.02','PC'");
  f.runAs(kStudent, "Exec SP_Insert_LopHP_SV '23000001','INT201.262.01','PC'");
  // Locks and approves the `MAT201.262.02` row (`KeHoachID` 4) directly, so the list can show a
  // second status and an approval.
  f.exec(R"(UPDATE "DangKy" SET "TrangThai" = 2, "Duyet" = ?, "USDuyet" = 'Duyệt 10/12/2026' WHERE "KeHoachID" = 4)",
         {Value::boolean(true)});
  ResultSet rs = f.runAs(kStudent, text);
  expectColumns(rs, {"TT", "TenTrangThai", "TenLopHP", "TenHPS", "TenLopS", "NgayInsert", "TrangThai", "Duyet",
                     "USDuyet", "CT", "MaSV", "KeHoachID", "MaHP"});
  // Rows are ordered by `TenLopHP`, so `INT201` comes first even though it was added second.
  ASSERT_EQ(texts(rs, "TenLopHP"), (std::vector<std::string>{"INT201.262.01", "MAT201.262.02"}));
  EXPECT_EQ(cell(rs, 0, "TT").asInteger(), 1);
  // The statement's CASE turns `TrangThai` 1 and 2 into these two labels.
  EXPECT_EQ(cell(rs, 0, "TenTrangThai").asText(), "Mở");
  EXPECT_EQ(cell(rs, 1, "TenTrangThai").asText(), "Khóa");
  EXPECT_EQ(cell(rs, 0, "TenHPS").asText(), "Cấu trúc dữ liệu (3)");
  EXPECT_EQ(cell(rs, 0, "TenLopS").asText(), "Công nghệ thông tin 23A");
  // `NgayInsert` is the clock the add ran at.
  EXPECT_EQ(cell(rs, 0, "NgayInsert").asDateTime(), kNow);
  // An unapproved row reads as false, not NULL.
  EXPECT_EQ(cell(rs, 0, "Duyet"), Value::boolean(false));
  EXPECT_EQ(cell(rs, 1, "Duyet"), Value::boolean(true));
  EXPECT_EQ(cell(rs, 1, "USDuyet").asText(), "Duyệt 10/12/2026");
  EXPECT_EQ(cell(rs, 0, "MaSV").asText(), kStudent);
  EXPECT_EQ(cell(rs, 0, "KeHoachID").asInteger(), 1);
  EXPECT_EQ(cell(rs, 0, "MaHP").asText(), "INT201");

  // A dropped row leaves the list.
  f.runAs(kStudent, "Exec SP_Del_LopHP_SV '23000001',1,'PC'");
  // Only the locked `MAT201` row is left in the list.
  EXPECT_EQ(texts(f.runAs(kStudent, text), "TenLopHP"), std::vector<std::string>{"MAT201.262.02"});
}

INSTANTIATE_TEST_SUITE_P(Backends, RegistrationViews, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
