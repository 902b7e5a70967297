// What the records tabs read: results, fees and exam slots of a term, the
// weeks of a term, the week and section timetables and the graduation check.
#include "server/procs/procs.h"
#include "server/procs/registration_support.h"

namespace qzv::procs {
namespace {

using catalog::ParameterDef;
using catalog::RelationDef;
using catalog::SqlBody;
using store::Dialect;
using T = ValueType;
using reg::kCourseWithCredits;
using reg::plusDays;
using reg::timeOfDayName;

// The same body for both backends but for its date arithmetic.
SqlBody perDialect(std::string (*build)(Dialect)) {
  // The SQLite text is the default body, and Postgres gets its own override. `build` is called
  // once for each dialect, so a builder must return a whole statement that is complete for either
  // backend.
  return SqlBody{build(Dialect::Sqlite), {{Dialect::Postgres, build(Dialect::Postgres)}}};
}

// One row per section the student holds in the term: marks, fees, both
// exam sittings.
RelationDef results() {
  // Each row starts from a live registration in DangKy (NgayDelete null) joined to its section and
  // course. Class, marks and both exam sittings are LEFT JOINs, so a section with no mark yet, or
  // no exam scheduled, still gives a row with nulls there. HocPhi and DaNop are summed per student
  // and section by correlated subqueries, and are null when no fee row exists. TT numbers the rows
  // in the order of section names.
  return {"FC_SVDK_KetQua",
          {ParameterDef::required("MaSV", T::Text), ParameterDef::required("HocKy", T::Integer),
           ParameterDef::required("NamHoc", T::Integer)},
          {std::string(R"(SELECT ROW_NUMBER() OVER (ORDER BY l."TenLopHP") AS "TT", l."TenLopHP",
                  COALESCE(lp."TenLop", '') AS "TenLop", )") +
               kCourseWithCredits + R"( AS "TenHPs",
                  b."BoPhan", b."Thi1", b."Diem1", b."Thi2", b."Diem2", b."DiemMax", b."DiemChu", b."DiemSo",
                  (SELECT SUM(p."SoTien") FROM "HocPhi" p WHERE p."MaSV" = d."MaSV" AND p."KeHoachID" = d."KeHoachID") AS "HocPhi",
                  (SELECT SUM(p."DaNop") FROM "HocPhi" p WHERE p."MaSV" = d."MaSV" AND p."KeHoachID" = d."KeHoachID") AS "DaNop",
                  )" +
               timeOfDayName(R"(t1."Buoi")") + R"( AS "Buoi1", t1."Ngay" AS "Ngay1", t1."MaPhong" AS "PhongThi1",
                  )" +
               timeOfDayName(R"(t2."Buoi")") + R"( AS "Buoi2", t2."Ngay" AS "Ngay2", t2."MaPhong" AS "PhongThi2",
                  d."KeHoachID", d."MaHP", h."SoTC"
                FROM "DangKy" d
                JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                JOIN "HocPhan" h ON h."MaHP" = d."MaHP"
                LEFT JOIN "Lop" lp ON lp."MaLop" = l."MaLop"
                LEFT JOIN "BangDiem" b ON b."MaSV" = d."MaSV" AND b."KeHoachID" = d."KeHoachID"
                LEFT JOIN "LichThi" t1 ON t1."KeHoachID" = d."KeHoachID" AND t1."LanThi" = 1
                LEFT JOIN "LichThi" t2 ON t2."KeHoachID" = d."KeHoachID" AND t2."LanThi" = 2
                WHERE d."MaSV" = @MaSV AND d."HocKy" = @HocKy AND d."NamHoc" = @NamHoc AND d."NgayDelete" IS NULL)",
           {}},
          {{"TT", T::Integer},        {"TenLopHP", T::Text}, {"TenLop", T::Text},    {"TenHPs", T::Text},
           {"BoPhan", T::Text},       {"Thi1", T::Text},     {"Diem1", T::Float},    {"Thi2", T::Text},
           {"Diem2", T::Float},       {"DiemMax", T::Float}, {"DiemChu", T::Text},   {"DiemSo", T::Float},
           {"HocPhi", T::Float},      {"DaNop", T::Float},   {"Buoi1", T::Text},     {"Ngay1", T::DateTime},
           {"PhongThi1", T::Text},    {"Buoi2", T::Text},    {"Ngay2", T::DateTime}, {"PhongThi2", T::Text},
           {"KeHoachID", T::Integer}, {"MaHP", T::Text},     {"SoTC", T::Integer}}};
}

// Tuan0 places each week against the server's clock: 0 the week in
// progress, 1 the coming week (Monday within seven days), 2 later weeks,
// -1 weeks gone by. The client opens the timetable on 0 or 1 by weekday.
std::string weeksBody(Dialect d) {
  // The CASE tests run in order. Example, for a week with Thu2 Monday 2 Sep and Thu8 Sunday 8 Sep:
  // on Wed 4 Sep, Thu2 <= @Now < 9 Sep gives 0. On Fri 30 Aug, Thu2 falls after @Now but on or
  // before 6 Sep, giving 1. On 20 Aug it gives 2, and on 10 Sep it gives -1. Adding a day to Thu8
  // keeps all of its last day within the week. plusDays is why the text differs by dialect.
  return R"(SELECT w."TuanID", CASE
              WHEN w."Thu2" <= @Now AND @Now < )" +
         plusDays(d, R"(w."Thu8")", 1) + R"( THEN 0
              WHEN w."Thu2" > @Now AND w."Thu2" <= )" +
         plusDays(d, "@Now", 7) + R"( THEN 1
              WHEN w."Thu2" > @Now THEN 2 ELSE -1 END AS "Tuan0",
            w."Thu2", w."Thu8", w."TuanThu", w."NamHoc", w."HocKy"
            FROM "TKBTuan" w WHERE w."HocKy" = @HocKy AND w."NamHoc" = @NamHoc)";
}

// Keyed only by term and year, with no student among its parameters, which is why its shape below
// is open to anyone. The body comes through perDialect because weeksBody's date arithmetic differs
// by backend.
RelationDef weeks() {
  return {"TKBTuan_Nam",
          {ParameterDef::required("HocKy", T::Integer), ParameterDef::required("NamHoc", T::Integer)},
          perDialect(weeksBody),
          {{"TuanID", T::Integer},
           {"Tuan0", T::Integer},
           {"Thu2", T::DateTime},
           {"Thu8", T::DateTime},
           {"TuanThu", T::Integer},
           {"NamHoc", T::Integer},
           {"HocKy", T::Integer}}};
}

// The student's slots of one week, sections not dropped.
RelationDef weekTimetable() {
  // Joining DangKy on @MaSV with NgayDelete null keeps only slots of sections the student still
  // holds. The lecturer is the slot's IDCB, falling back to the section's, and TenGV is '' when no
  // CanBo row matches. Tiet renders the period range: TietBD 3 with SoTiet 2 gives "3-4". TenHPS
  // appends the section's SL in parentheses.
  return {"FC_TKB_SV",
          {ParameterDef::required("MaSV", T::Text), ParameterDef::required("HocKy", T::Integer),
           ParameterDef::required("NamHoc", T::Integer), ParameterDef::required("TuanID", T::Integer)},
          {R"(SELECT ROW_NUMBER() OVER (ORDER BY s."Thu", s."Buoi", s."TietBD") AS "TT", s."KeHoachID",
                h."TenHP" || ' (' || CAST(l."SL" AS TEXT) || ')' AS "TenHPS", s."Thu",
                )" +
               timeOfDayName(R"(s."Buoi")") + R"( AS "Buois", s."Ngay" AS "Ngays",
                CAST(s."TietBD" AS TEXT) || '-' || CAST(s."TietBD" + s."SoTiet" - 1 AS TEXT) AS "Tiet",
                COALESCE(s."MaPhong", '') AS "Phongs", COALESCE(g."HoLot" || ' ' || g."Ten", '') AS "TenGV",
                COALESCE(s."IDCB", l."IDCB") AS "IDCB", s."Buoi", s."TietBD", s."SoTiet", l."TenLopHP"
              FROM "LichHoc" s
              JOIN "LopHocPhan" l ON l."KeHoachID" = s."KeHoachID"
              JOIN "HocPhan" h ON h."MaHP" = l."MaHP"
              JOIN "DangKy" d ON d."KeHoachID" = s."KeHoachID" AND d."MaSV" = @MaSV AND d."NgayDelete" IS NULL
              LEFT JOIN "CanBo" g ON g."IDCB" = COALESCE(s."IDCB", l."IDCB")
              WHERE s."TuanID" = @TuanID AND l."HocKy" = @HocKy AND l."NamHoc" = @NamHoc)",
           {}},
          {{"TT", T::Integer},
           {"KeHoachID", T::Integer},
           {"TenHPS", T::Text},
           {"Thu", T::Integer},
           {"Buois", T::Text},
           {"Ngays", T::DateTime},
           {"Tiet", T::Text},
           {"Phongs", T::Text},
           {"TenGV", T::Text},
           {"IDCB", T::Text},
           {"Buoi", T::Integer},
           {"TietBD", T::Integer},
           {"SoTiet", T::Integer},
           {"TenLopHP", T::Text}}};
}

// Every slot a lecturer teaches in a term; the client narrows it to one
// section with a where clause on KeHoachID.
RelationDef lecturerTimetable() {
  // A slot belongs to the lecturer named on it, else to the section's lecturer, the same COALESCE
  // as FC_TKB_SV. The inner join on TKBTuan drops slots whose week row is missing. TenLop falls
  // back to the section name when the section has no class. Unlike FC_TKB_SV, Tiet here is the
  // number of periods, not a range.
  return {"FC_TKB_GV",
          {ParameterDef::required("NamHoc", T::Integer), ParameterDef::required("HocKy", T::Integer),
           ParameterDef::required("IDCB", T::Text)},
          {R"(SELECT w."TuanThu", s."Thu", s."Buoi", s."KeHoachID", COALESCE(lp."TenLop", l."TenLopHP") AS "TenLop",
                h."TenHP", s."Ngay", )" +
               timeOfDayName(R"(s."Buoi")") + R"( AS "TenBuoi", s."SoTiet" AS "Tiet",
                COALESCE(s."MaPhong", '') AS "Phong"
              FROM "LichHoc" s
              JOIN "TKBTuan" w ON w."TuanID" = s."TuanID"
              JOIN "LopHocPhan" l ON l."KeHoachID" = s."KeHoachID"
              JOIN "HocPhan" h ON h."MaHP" = l."MaHP"
              LEFT JOIN "Lop" lp ON lp."MaLop" = l."MaLop"
              WHERE COALESCE(s."IDCB", l."IDCB") = @IDCB AND l."NamHoc" = @NamHoc AND l."HocKy" = @HocKy)",
           {}},
          {{"TuanThu", T::Integer},
           {"Thu", T::Integer},
           {"Buoi", T::Integer},
           {"KeHoachID", T::Integer},
           {"TenLop", T::Text},
           {"TenHP", T::Text},
           {"Ngay", T::DateTime},
           {"TenBuoi", T::Text},
           {"Tiet", T::Integer},
           {"Phong", T::Text}}};
}

// A course counts towards graduation once sat with a pass mark (D).
constexpr char kPassedCourse[] =
    R"(EXISTS (SELECT 1 FROM "BangDiem" b WHERE b."MaSV" = @MaSV AND b."MaHP" = p."MaHP" AND b."DiemMax" >= 4))";

// The requirements of the student's main programme. Ma is the requirement's
// number: the client passes it back unquoted to list an elective group.
RelationDef graduation() {
  // Only the programme with STT 1 in SinhVienNganh is read. TCDat sums the credits of the
  // programme's courses in the requirement's credit group that the student has passed, and
  // COALESCE turns no passed course into 0. Comparing NhomTC through COALESCE to '' lets a null
  // group match a null group. KQ is 1 when TCDat >= TCCan: 12 earned against 10 needed gives 1. Ma
  // carries d.ID, while MaDK carries d.Ma.
  return {"FC_XetTotNghiep_SV",
          {ParameterDef::required("MaSV", T::Text)},
          {std::string(R"(SELECT x.*, CASE WHEN x."TCDat" >= x."TCCan" THEN 1 ELSE 0 END AS "KQ" FROM (
                SELECT ROW_NUMBER() OVER (ORDER BY d."Loai", d."Ma") AS "ID", d."ID" AS "Ma", d."Ten", d."Loai",
                       d."TCCan",
                       COALESCE((SELECT SUM(h."SoTC") FROM "CTDT_HocPhan" p JOIN "HocPhan" h ON h."MaHP" = p."MaHP"
                                 WHERE p."MaCTDT" = d."MaCTDT" AND COALESCE(p."NhomTC", '') = COALESCE(d."NhomTC", '')
                                   AND )") +
               kPassedCourse + R"(), 0) AS "TCDat",
                       d."Ma" AS "MaDK", d."NhomTC"
                FROM "SinhVienNganh" n JOIN "DieuKienTotNghiep" d ON d."MaCTDT" = n."MaCTDT"
                WHERE n."MaSV" = @MaSV AND n."STT" = 1) x)",
           {}},
          {{"ID", T::Integer},
           {"Ma", T::Integer},
           {"Ten", T::Text},
           {"Loai", T::Integer},
           {"TCCan", T::Integer},
           {"TCDat", T::Integer},
           {"MaDK", T::Text},
           {"NhomTC", T::Text},
           {"KQ", T::Integer}}};
}

// The courses of one elective group of the student's main programme.
RelationDef graduationElectives() {
  // The parameter Ma is the requirement's ID, but the output column Ma is a course code. The join
  // on p.NhomTC = d.NhomTC is direct, with no COALESCE, so a requirement whose group is null lists
  // no courses here. The SinhVienNganh join keeps the lookup within the student's main programme,
  // so an ID from another programme returns no rows. Each course gets its credits as TCDat and KQ
  // 1 only when passed.
  return {"FC_XetTotNghiep_SV_TuChon",
          {ParameterDef::required("MaSV", T::Text), ParameterDef::required("Ma", T::Integer)},
          {std::string(R"(SELECT ROW_NUMBER() OVER (ORDER BY p."MaHP") AS "ID", p."MaHP" AS "Ma", h."TenHP" AS "Ten",
                  d."Loai", h."SoTC" AS "TCCan",
                  CASE WHEN )") +
               kPassedCourse + R"( THEN h."SoTC" ELSE 0 END AS "TCDat",
                  CASE WHEN )" +
               kPassedCourse + R"( THEN 1 ELSE 0 END AS "KQ"
                FROM "DieuKienTotNghiep" d
                JOIN "SinhVienNganh" n ON n."MaCTDT" = d."MaCTDT" AND n."MaSV" = @MaSV AND n."STT" = 1
                JOIN "CTDT_HocPhan" p ON p."MaCTDT" = d."MaCTDT" AND p."NhomTC" = d."NhomTC"
                JOIN "HocPhan" h ON h."MaHP" = p."MaHP"
                WHERE d."ID" = @Ma)",
           {}},
          {{"ID", T::Integer},
           {"Ma", T::Text},
           {"Ten", T::Text},
           {"Loai", T::Integer},
           {"TCCan", T::Integer},
           {"TCDat", T::Integer},
           {"KQ", T::Integer}}};
}

}  // namespace

// The six table functions go in first, then their example statement shapes.
void registerRecordsObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(results());
  catalog.addTableFunction(weeks());
  catalog.addTableFunction(weekTimetable());
  catalog.addTableFunction(lecturerTimetable());
  catalog.addTableFunction(graduation());
  catalog.addTableFunction(graduationElectives());

  using catalog::Access;
  // These four shapes pass a student code as the first argument, so they are granted only as
  // OwnStudent.
  for (const char* example :
       {"Select * From FC_SVDK_KetQua('SV0001',1,2024)",
        "Select * From FC_TKB_SV('SV0001',1,2024,7)", "Select * From FC_XetTotNghiep_SV ('SV0001')",
        "Select * From  FC_XetTotNghiep_SV_TuChon ('SV0001',2)"})
    catalog.addShape({example, Access::OwnStudent});
  // Weeks and a section's timetable name no student.
  catalog.addShape({"Select * from TKBTuan_Nam (1,2024) order by TuanID", Access::Anyone});
  // The shape is the statement as the client sends it, including its own row numbering and the
  // KeHoachID filter. FC_TKB_GV takes NamHoc before HocKy, the reverse of FC_TKB_SV.
  catalog.addShape({"Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(2024,1,'GV001') "
                    "where KeHoachID=3",
                    Access::Anyone});
}

}  // namespace qzv::procs
