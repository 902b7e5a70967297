// What the registration tab reads: the student's majors, the programme of
// one major, the sections of a course in the registration term and the
// sections the student holds.
#include "server/procs/registration_changes.h"
#include "server/procs/registration_support.h"

namespace qzv::procs::reg {
namespace {

using catalog::Args;
using catalog::ColumnDef;
using catalog::ExecContext;
using catalog::ParameterDef;
using catalog::RelationDef;
using T = ValueType;

// The client numbers majors by their position in this list, so the order
// (main major first) is part of the contract.
RelationDef majors() {
  return {
      "FC_NganhSinhVien",
      {ParameterDef::required("MaSV", T::Text)},
      {R"(SELECT n."STT", n."MaNganh", g."TenNganh", g."FileCTDT", n."MaCTDT"
              FROM "SinhVienNganh" n JOIN "Nganh" g ON g."MaNganh" = n."MaNganh"
              WHERE n."MaSV" = @MaSV ORDER BY n."STT")",
       {}},
      {{"STT", T::Integer}, {"MaNganh", T::Text}, {"TenNganh", T::Text}, {"FileCTDT", T::Text}, {"MaCTDT", T::Text}}};
}

// Sections the student holds in the registration term; dropped rows are
// history, not registrations, and are left out.
RelationDef registered() {
  return {"FC_KQDK",
          {ParameterDef::required("MaSV", T::Text)},
          {std::string(R"(SELECT l."TenLopHP", )") + kCourseWithCredits +
               R"( AS "TenHPS", COALESCE(lp."TenLop", '') AS "TenLopS", d."NgayInsert", d."TrangThai", d."Duyet",
                  d."USDuyet", d."CT", d."MaSV", d."KeHoachID", d."MaHP", h."SoTC"
                  FROM "DangKy" d
                  JOIN "HeThong" s ON s."ID" = 1 AND d."NamHoc" = s."NamHocDangKy" AND d."HocKy" = s."HocKyDangKy"
                  JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                  JOIN "HocPhan" h ON h."MaHP" = d."MaHP"
                  LEFT JOIN "Lop" lp ON lp."MaLop" = l."MaLop"
                  WHERE d."MaSV" = @MaSV AND d."NgayDelete" IS NULL)",
           {}},
          {{"TenLopHP", T::Text},
           {"TenHPS", T::Text},
           {"TenLopS", T::Text},
           {"NgayInsert", T::DateTime},
           {"TrangThai", T::Integer},
           {"Duyet", T::Boolean},
           {"USDuyet", T::Text},
           {"CT", T::Boolean},
           {"MaSV", T::Text},
           {"KeHoachID", T::Integer},
           {"MaHP", T::Text},
           {"SoTC", T::Integer}}};
}

// The major a programme statement names: its 0-based position, the main
// major when absent. A position the student does not have yields no rows.
std::string programmeOf(store::Connection& c, const std::string& maSV, const Args& a) {
  int64_t index = a.isNull("Nganh") ? 0 : a.integer("Nganh");
  auto list = majorsOf(c, maSV);
  if (index < 0 || index >= static_cast<int64_t>(list.size())) return {};
  return list[static_cast<std::size_t>(index)].second;
}

// One row per course of the programme. Diem: the best mark so far;
// KeHoachID: an open section of the course in the registration term (0:
// none); SL: how many syllabi the course has (the syllabus tab reads it).
ResultSet programme(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  std::vector<Column> columns = {{"TT", T::Integer},  {"MaHP", T::Text},     {"TenHP", T::Text},
                                 {"Diem", T::Float},  {"HocKy", T::Integer}, {"KeHoachID", T::Integer},
                                 {"SL", T::Integer},  {"SoTC", T::Integer},  {"BatBuoc", T::Boolean},
                                 {"NhomTC", T::Text}, {"MaCTDT", T::Text}};
  ResultSet out;
  out.columns = columns;
  ctx.db.read([&](store::Connection& c) {
    std::string maCTDT = programmeOf(c, maSV, a);
    if (maCTDT.empty()) return;
    out = typedQuery(c,
                     std::string(R"(SELECT ROW_NUMBER() OVER (ORDER BY p."HocKy", p."MaHP") AS "TT", p."MaHP", )") +
                         kCourseWithCredits + R"( AS "TenHP",
                           (SELECT MAX(b."DiemMax") FROM "BangDiem" b WHERE b."MaSV" = ? AND b."MaHP" = p."MaHP") AS "Diem",
                           p."HocKy",
                           COALESCE((SELECT MIN(l."KeHoachID") FROM "LopHocPhan" l JOIN "HeThong" s ON s."ID" = 1
                                     WHERE l."MaHP" = p."MaHP" AND l."NamHoc" = s."NamHocDangKy"
                                       AND l."HocKy" = s."HocKyDangKy" AND l."TrangThai" = 1), 0) AS "KeHoachID",
                           (SELECT COUNT(*) FROM "HocPhan_DCCT" x WHERE x."MaHP" = p."MaHP") AS "SL",
                           h."SoTC", p."BatBuoc", p."NhomTC", p."MaCTDT"
                         FROM "CTDT_HocPhan" p JOIN "HocPhan" h ON h."MaHP" = p."MaHP"
                         WHERE p."MaCTDT" = ?
                         ORDER BY p."HocKy", p."MaHP")",
                     {Value::text(maSV), Value::text(maCTDT)}, columns);
  });
  return out;
}

// The sections of a course in the registration term, with what the client
// needs to decide whether to offer them.
ResultSet sections(ExecContext& ctx, const Args& a) {
  std::vector<Column> columns = {{"TT", T::Integer},        {"TenLopHP", T::Text},     {"TenHP", T::Text},
                                 {"SLS", T::Text},          {"LopBuoi", T::Text},      {"GV", T::Text},
                                 {"TrangThai", T::Integer}, {"SL", T::Integer},        {"SLMax", T::Integer},
                                 {"MaHP", T::Text},         {"KeHoachID", T::Integer}, {"IDCB", T::Text},
                                 {"Buoi", T::Integer}};
  ResultSet out;
  ctx.db.read([&](store::Connection& c) {
    out = typedQuery(c,
                     std::string(R"(SELECT ROW_NUMBER() OVER (ORDER BY l."TenLopHP") AS "TT", l."TenLopHP", )") +
                         kCourseWithCredits + R"( AS "TenHP",
                           CAST(l."SL" AS TEXT) || '/' || CAST(l."SLMax" AS TEXT) AS "SLS",
                           COALESCE(lp."TenLop" || ' ', '') || '(' || )" +
                         timeOfDayName(R"(l."Buoi")") + R"( || ')' AS "LopBuoi",
                           COALESCE(g."HoLot" || ' ' || g."Ten", '') AS "GV",
                           l."TrangThai", l."SL", l."SLMax", l."MaHP", l."KeHoachID", l."IDCB", l."Buoi"
                         FROM "LopHocPhan" l
                         JOIN "HeThong" s ON s."ID" = 1 AND l."NamHoc" = s."NamHocDangKy" AND l."HocKy" = s."HocKyDangKy"
                         JOIN "HocPhan" h ON h."MaHP" = l."MaHP"
                         LEFT JOIN "Lop" lp ON lp."MaLop" = l."MaLop"
                         LEFT JOIN "CanBo" g ON g."IDCB" = l."IDCB"
                         WHERE l."MaHP" = ?
                         ORDER BY l."TenLopHP")",
                     {Value::text(a.text("MaHP"))}, columns);
  });
  return out;
}

}  // namespace

void registerViewObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(majors());
  catalog.addTableFunction(registered());
  catalog.addProcedure({"SP_MaSV_CTDT",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::optional("Nganh", T::Integer)},
                        programme});
  catalog.addProcedure({"SP_MaHP_KeHoachDK",
                        {ParameterDef::required("MaHP", T::Text), ParameterDef::required("MaSV", T::Text),
                         ParameterDef::optional("Nganh", T::Integer)},
                        sections});

  using catalog::Access;
  for (const char* example :
       {"Select * From dbo.FC_NganhSinhVien('SV0001') ", "Exec SP_MaSV_CTDT 'SV0001'", "Exec SP_MaSV_CTDT 'SV0001',1",
        "Exec SP_MaHP_KeHoachDK 'INF101','SV0001',1",
        "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' when "
        "TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK ('SV0001')"})
    catalog.addShape({example, Access::OwnStudent});
}

}  // namespace qzv::procs::reg
