// The summer term: the courses of the programme that have summer classes,
// the student's summer registrations and cancellations, the check the
// client runs before it asks, and adding and cancelling. The student picks
// a course and a time of day; the server places the registration in a
// class of that time of day with a free seat.
#include <optional>

#include "server/procs/procs.h"
#include "server/procs/registration_support.h"
#include "server/procs/rights.h"
#include "server/procs/summer_rules.h"
#include "server/sql/error.h"

namespace qzv::procs {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using catalog::RelationDef;
using T = ValueType;
using reg::kCourseWithCredits;
using namespace summer;

// Leaves a write transaction without keeping anything of it.
struct Rollback {
  // The refusal message. add and cancel catch the Rollback after ctx.db.write unwinds and pass
  // this text to refuse.
  std::string text;
};

// Every refusal in this file leaves as a ProcedureFailed SqlError that carries the user-facing
// text.
[[noreturn]] void refuse(const std::string& text) { throw sql::SqlError(sql::ErrorKind::ProcedureFailed, text); }

// One row per course of the chosen major's programme with a summer class
// open. MaHP_SL: the code with how many have registered; Diem: the best
// mark so far.
ResultSet courses(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  std::vector<Column> columns = {{"TT", T::Integer},   {"MaHP", T::Text},     {"MaHP_SL", T::Text},
                                 {"TenHP", T::Text},   {"Diem", T::Float},    {"HocKy", T::Integer},
                                 {"SoTC", T::Integer}, {"NamHoc", T::Integer}};
  ResultSet out;
  out.columns = columns;
  ctx.db.read([&](store::Connection& c) {
    // Nganh picks one of the student's majors by position, starting at 0 when absent. A negative
    // or too-large index returns no rows but keeps the column list set above.
    const int64_t index = a.isNull("Nganh") ? 0 : a.integer("Nganh");
    auto list = reg::majorsOf(c, maSV);
    if (index < 0 || index >= static_cast<int64_t>(list.size())) return;
    const std::string maCTDT = list[static_cast<std::size_t>(index)].second;
    // The summer year is NamHocHe from the settings row. Only programme courses with an open HocKy
    // 3 class that year are listed. MaHP_SL counts every student's uncancelled registrations, as
    // in "INF101 (12)". Diem is null when the student has no mark. The parameters follow the order
    // of the ? markers: maSV for Diem first, then the programme code.
    out = typedQuery(c,
                     std::string(R"(SELECT ROW_NUMBER() OVER (ORDER BY p."HocKy", p."MaHP") AS "TT", p."MaHP",
                           p."MaHP" || ' (' || CAST((SELECT COUNT(*) FROM "DangKyHocHe" d
                              WHERE d."MaHP" = p."MaHP" AND d."NamHoc" = s."NamHocHe" AND d."NgayDelete" IS NULL)
                              AS TEXT) || ')' AS "MaHP_SL", )") +
                         kCourseWithCredits + R"( AS "TenHP",
                           (SELECT MAX(b."DiemMax") FROM "BangDiem" b WHERE b."MaSV" = ? AND b."MaHP" = p."MaHP") AS "Diem",
                           p."HocKy", h."SoTC", s."NamHocHe"
                         FROM "CTDT_HocPhan" p
                         JOIN "HocPhan" h ON h."MaHP" = p."MaHP"
                         JOIN "HeThong" s ON s."ID" = 1
                         WHERE p."MaCTDT" = ? AND EXISTS (SELECT 1 FROM "LopHocPhan" l
                           WHERE l."MaHP" = p."MaHP" AND l."NamHoc" = s."NamHocHe" AND l."HocKy" = 3
                             AND l."TrangThai" = 1)
                         ORDER BY p."HocKy", p."MaHP")",
                     {Value::text(maSV), Value::text(maCTDT)}, columns);
  });
  return out;
}

// The student's summer registrations of one year, not cancelled. TrangThai
// 0: not placed, or its class was cancelled; TongTC: the credits of the
// placed ones.
ResultSet registrations(ExecContext& ctx, const Args& a) {
  std::vector<Column> columns = {{"ID", T::Integer},          {"TT", T::Integer},    {"MaHP_SL", T::Text},
                                 {"TenHP", T::Text},          {"TenBuoi", T::Text},  {"TrangThai", T::Integer},
                                 {"NgayInsert", T::DateTime}, {"HostName", T::Text}, {"TongTC", T::Integer},
                                 {"MaHP", T::Text},           {"Buoi", T::Integer},  {"KeHoachID", T::Integer},
                                 {"SoTC", T::Integer}};
  ResultSet out;
  ctx.db.read([&](store::Connection& c) {
    // TenBuoi is the class name, dropped when there is no matching class, followed by the time of
    // day in parentheses. With no class the LEFT JOIN leaves l."TrangThai" null, so TrangThai is 0
    // and the row adds nothing to TongTC. TongTC is a window sum, so every row carries the same
    // total.
    out = typedQuery(c,
                     std::string(R"(SELECT d."ID", ROW_NUMBER() OVER (ORDER BY d."NgayInsert", d."ID") AS "TT",
                           d."MaHP" || ' (' || CAST((SELECT COUNT(*) FROM "DangKyHocHe" x
                              WHERE x."MaHP" = d."MaHP" AND x."NamHoc" = d."NamHoc" AND x."NgayDelete" IS NULL)
                              AS TEXT) || ')' AS "MaHP_SL", )") +
                         kCourseWithCredits + R"( AS "TenHP",
                           COALESCE(l."TenLopHP" || ' ', '') || '(' || )" +
                         reg::timeOfDayName(R"(d."Buoi")") + R"( || ')' AS "TenBuoi",
                           CASE WHEN d."TrangThai" = 1 AND l."TrangThai" = 1 THEN 1 ELSE 0 END AS "TrangThai",
                           d."NgayInsert", d."HostName",
                           SUM(CASE WHEN d."TrangThai" = 1 AND l."TrangThai" = 1 THEN h."SoTC" ELSE 0 END) OVER () AS "TongTC",
                           d."MaHP", d."Buoi", d."KeHoachID", h."SoTC"
                         FROM "DangKyHocHe" d
                         JOIN "HocPhan" h ON h."MaHP" = d."MaHP"
                         LEFT JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                         WHERE d."MaSV" = ? AND d."NamHoc" = ? AND d."NgayDelete" IS NULL
                         ORDER BY d."NgayInsert", d."ID")",
                     {Value::text(a.text("MaSV")), Value::integer(a.integer("NamHoc"))}, columns);
  });
  return out;
}

// The summer registrations the student cancelled (or that were cancelled
// for the student), newest first.
RelationDef cancelled() {
  // Covers every year, not only the current summer, and is ordered by cancellation time, newest
  // first, with ID breaking ties.
  return {
      "FC_DangKyHocHe_Del",
      {ParameterDef::required("MaSV", T::Text)},
      {std::string(R"(SELECT ROW_NUMBER() OVER (ORDER BY d."NgayDelete" DESC, d."ID" DESC) AS "TT", d."ID", d."MaHP",
                  )") +
           kCourseWithCredits + R"( AS "TenHP",
                  COALESCE(l."TenLopHP" || ' ', '') || '(' || )" +
           reg::timeOfDayName(R"(d."Buoi")") + R"( || ')' AS "TenBuoi", d."NgayInsert", d."NgayDelete", d."NamHoc"
                FROM "DangKyHocHe" d
                JOIN "HocPhan" h ON h."MaHP" = d."MaHP"
                LEFT JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                WHERE d."MaSV" = @MaSV AND d."NgayDelete" IS NOT NULL)",
       {}},
      {{"TT", T::Integer},
       {"ID", T::Integer},
       {"MaHP", T::Text},
       {"TenHP", T::Text},
       {"TenBuoi", T::Text},
       {"NgayInsert", T::DateTime},
       {"NgayDelete", T::DateTime},
       {"NamHoc", T::Integer}}};
}

// The check answers through the body's two values, worked out in the
// server when the statement opens.
void checkOnOpen(ExecContext& ctx, const std::vector<Value>& args) {
  // A missing argument becomes empty text and is judged as such.
  const std::string maSV = args.size() > 0 ? toText(args[0]) : std::string();
  const std::string maHP = args.size() > 1 ? toText(args[1]) : std::string();
  Verdict v;
  // The rights test comes first, so a caller who may not change this student gets kNotAllowed
  // without any rule being read.
  if (!mayChange(ctx, maSV)) {
    v = {kNotAllowed, refusalText(ctx, maSV)};
  } else {
    const DateTime now = ctx.now();
    // Checks with buoi 0, so a free seat in a class of either time of day is enough here.
    ctx.db.read([&](store::Connection& c) { v = checkSummerAdd(c, maSV, maHP, 0, now); });
  }
  // These two body values are what @SummerError and @SummerText read in the body's SELECT.
  ctx.bodyValues["SummerError"] = Value::integer(v.code);
  ctx.bodyValues["SummerText"] = Value::text(v.text);
}

RelationDef check() {
  return {"FC_DangKyHocHe_KT",
          {ParameterDef::required("MaSV", T::Text), ParameterDef::required("MaHP", T::Text)},
          {R"(SELECT CAST(@SummerError AS INTEGER) AS "Error", CAST(@SummerText AS TEXT) AS "NoiDung")", {}},
          {{"Error", T::Integer}, {"NoiDung", T::Text}},
          checkOnOpen};
}

ResultSet add(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV"), maHP = a.text("MaHP");
  // Rights are checked before any argument is used.
  requireOwnStudent(ctx, maSV, "SP_DangKyHocHe_Insert");
  const int64_t buoi = a.integer("Buoi");
  // Unlike the check, the add needs a definite time of day.
  if (buoi != 1 && buoi != 2) refuse("Buổi học phải là Sáng (1) hoặc Chiều (2)!");
  // Taken once, so the rules, the window and NgayInsert all use the same instant.
  const DateTime now = ctx.now();
  std::string placed;
  try {
    ctx.db.write([&](store::Connection& c) {
      placed.clear();
      // The same rules run again inside the write transaction, now for the chosen time of day.
      // v.namHoc gives the year for the class search and the insert.
      Verdict v = checkSummerAdd(c, maSV, maHP, buoi, now);
      if (v.code != kAccepted) throw Rollback{v.text};
      // Seats are taken by the conditional update, class by class, so no
      // interleaving of adds passes SLMax; the partial unique index of
      // "DangKyHocHe" keeps a student from holding a course twice.
      ResultSet classes = rawQuery(c,
                                   R"(SELECT "KeHoachID", "TenLopHP" FROM "LopHocPhan"
                                      WHERE "MaHP" = ? AND "NamHoc" = ? AND "HocKy" = 3 AND "Buoi" = ?
                                        AND "TrangThai" = 1 AND "SL" < "SLMax"
                                      ORDER BY "KeHoachID")",
                                   {Value::text(maHP), Value::integer(v.namHoc), Value::integer(buoi)});
      std::optional<int64_t> keHoachID;
      for (const Row& r : classes.rows) {
        // The update changes 1 row only if the class still has a seat and is still open; otherwise
        // the next class is tried. For example, with classes 7 and 9 listed, if 7 filled after the
        // read, its update changes 0 rows and class 9 is taken.
        if (execute(c,
                    R"(UPDATE "LopHocPhan" SET "SL" = "SL" + 1
                       WHERE "KeHoachID" = ? AND "SL" < "SLMax" AND "TrangThai" = 1)",
                    {r[0]}) == 1) {
          keHoachID = toInt(r[0]);
          placed = toText(r[1]);
          break;
        }
      }
      // Every listed class filled before its update, so the seat search fails with the full
      // message for that time of day.
      if (!keHoachID) throw Rollback{fullText(maHP, buoi)};
      // The new registration is placed at once: TrangThai 1, tied to the class whose seat was
      // taken.
      execute(c,
              R"(INSERT INTO "DangKyHocHe" ("MaSV", "MaHP", "NamHoc", "Buoi", "TrangThai", "KeHoachID", "NgayInsert",
                                            "HostName")
                 VALUES (?, ?, ?, ?, 1, ?, ?, ?))",
              {Value::text(maSV), Value::text(maHP), Value::integer(v.namHoc), Value::integer(buoi),
               Value::integer(*keHoachID), Value::dateTime(now), Value::text(a.text("HostName"))});
    });
  } catch (const Rollback& r) {
    refuse(r.text);
  } catch (const store::StoreError& e) {
    // Only a constraint failure is read as a duplicate. Any other store error passes through
    // unchanged.
    if (e.kind() != store::StoreError::Kind::Constraint) throw;
    refuse(kSummerAlreadyRegistered);
  }
  // Err 0 reports success, and the message names the class that was placed.
  return outcome("Err", 0, "Đã đăng ký học phần " + maHP + " học kỳ hè, lớp " + placed + ".");
}

ResultSet cancel(ExecContext& ctx, const Args& a) {
  // The owner is read before the rights check so that the check can be made against the row's
  // student.
  const Value id = Value::integer(a.integer("ID"));
  std::string owner;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, R"(SELECT "MaSV" FROM "DangKyHocHe" WHERE "ID" = ?)", {id});
    if (!r.rows.empty()) owner = toText(r.rows[0][0]);
  });
  // A row that does not exist is nobody's: only a signed-in student learns so.
  requireOwnStudent(ctx, owner.empty() ? ctx.session.studentCode : owner, "SP_DangKyHocHe_Del");
  // A signed-in student gets not found for a missing ID. Any other caller was already refused by
  // the rights check.
  if (owner.empty()) refuse(kSummerNotFound);
  const DateTime now = ctx.now();
  try {
    ctx.db.write([&](store::Connection& c) {
      SummerTerm term = summerTerm(c, now);
      // A cancellation needs the summer window to be open, just like an add.
      if (!term.windowOpen) throw Rollback{kSummerWindowClosed};
      // Re-read inside the transaction for this owner and still uncancelled, so a second cancel of
      // the same ID is refused as not found.
      ResultSet row = rawQuery(c,
                               R"(SELECT "KeHoachID", "TrangThai" FROM "DangKyHocHe"
                                  WHERE "ID" = ? AND "MaSV" = ? AND "NgayDelete" IS NULL)",
                               {id, Value::text(owner)});
      if (row.rows.empty()) throw Rollback{kSummerNotFound};
      // The row is kept and only marked with the cancellation time and this session's machine
      // label.
      execute(c,
              R"(UPDATE "DangKyHocHe" SET "NgayDelete" = ?, "HostNameDelete" = ?
                 WHERE "ID" = ? AND "NgayDelete" IS NULL)",
              {Value::dateTime(now), Value::text(ctx.session.machineLabel), id});
      // Only a placed registration holds a seat.
      if (!row.rows[0][0].isNull() && toInt(row.rows[0][1]) == 1)
        execute(c, R"(UPDATE "LopHocPhan" SET "SL" = "SL" - 1 WHERE "KeHoachID" = ? AND "SL" > 0)", {row.rows[0][0]});
    });
  } catch (const Rollback& r) {
    refuse(r.text);
  }
  return outcome("Err", 0, "Đã hủy đăng ký học kỳ hè.");
}

}  // namespace

void registerSummerObjects(catalog::Catalog& catalog) {
  // Nganh is optional; when absent the student's first major is used.
  catalog.addProcedure({"SP_MaSV_CTDT_HocHe",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::optional("Nganh", T::Integer)},
                        courses});
  catalog.addProcedure({"SP_DangKyHocHe",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("NamHoc", T::Integer)},
                        registrations});
  catalog.addTableFunction(cancelled());
  catalog.addTableFunction(check());
  // HostName defaults to empty text and is stored as given.
  catalog.addProcedure(
      {"SP_DangKyHocHe_Insert",
       {ParameterDef::required("MaSV", T::Text), ParameterDef::required("MaHP", T::Text),
        ParameterDef::required("Buoi", T::Integer), ParameterDef::optional("HostName", T::Text, Value::text(""))},
       add});
  catalog.addProcedure({"SP_DangKyHocHe_Del", {ParameterDef::required("ID", T::Integer)}, cancel});

  using catalog::Access;
  // These three reads are open only to the student whose code they carry.
  for (const char* example : {"Exec SP_MaSV_CTDT_HocHe 'SV0001',1", "Exec SP_DangKyHocHe 'SV0001', 2024",
                              "Select * From FC_DangKyHocHe_Del( 'SV0001')"})
    catalog.addShape({example, Access::OwnStudent});
  // The check and the changes judge the student themselves.
  catalog.addShape({"Select * From FC_DangKyHocHe_KT('SV0001','INF101')", Access::Anyone});
  catalog.addShape({"Exec SP_DangKyHocHe_Insert 'SV0001','INF101',1,'PC-01'", Access::Anyone});
  catalog.addShape({"Exec SP_DangKyHocHe_Del 55", Access::Anyone});
}

}  // namespace qzv::procs
