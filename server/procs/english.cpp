// The entry English test: the plans on show with their registrations and
// days left (DK), the names the registration grid shows, the course marks
// the test gave, the check the client runs before it asks, and registering
// (placed in the first test slot with a free seat) and cancelling.
#include <optional>

#include "server/procs/procs.h"
#include "server/procs/registration_support.h"
#include "server/procs/rights.h"
#include "server/sql/error.h"
#include "server/store/dialect.h"

namespace qzv::procs {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using catalog::RelationDef;
using catalog::ScalarFunctionDef;
using catalog::SqlBody;
using store::Dialect;
using T = ValueType;

// Whole days from now until three days before the first test day, rounded
// down: 0 or more while registration is open.
std::string daysLeft(Dialect d) {
  // Both branches give DK as floor(days to NgayThi) minus 3. With 4.5 days to go, both give 4 - 3
  // = 1. Half a day past the test day, Postgres floors -0.5 to -1 and gives -4. SQLite truncates
  // 99999.5 to 99999 and subtracts 100003, also -4.
  if (d == Dialect::Postgres)
    return R"((CAST(FLOOR(EXTRACT(EPOCH FROM (k."NgayThi" - @Now)) / 86400) AS INTEGER) - 3))";
  // The offset keeps the cast (which truncates) a floor for past days too.
  return R"((CAST(julianday(k."NgayThi") - julianday(@Now) + 100000 AS INTEGER) - 100003))";
}

// Lists only plans whose window BatDau..KetThuc includes @Now at both ends. SL counts every
// BangDiemNLTA row of the plan. The body is built per dialect because only the DK expression
// differs.
std::string plansBody(Dialect d) {
  return R"(SELECT k."KeHoachID", k."NamHoc", k."HocKy", k."MaHP", k."TSCauDoc", k."MinDoc", k."TSCauNghe",
              k."MinNghe", k."BatDau", k."NgayThi", k."KetThuc", k."SLMax", k."ThongBao",
              (SELECT COUNT(*) FROM "BangDiemNLTA" b WHERE b."KeHoachID" = k."KeHoachID") AS "SL",
              )" +
         daysLeft(d) + R"( AS "DK"
            FROM "KeHoachNLTA" k WHERE k."BatDau" <= @Now AND @Now <= k."KetThuc")";
}

// Takes no parameters. The SQLite body is the default and Postgres gets its own. The column list
// must stay in the same order as the SELECT.
RelationDef plans() {
  return {"FC_KeHoachNLTA",
          {},
          SqlBody{plansBody(Dialect::Sqlite), {{Dialect::Postgres, plansBody(Dialect::Postgres)}}},
          {{"KeHoachID", T::Integer},
           {"NamHoc", T::Integer},
           {"HocKy", T::Integer},
           {"MaHP", T::Text},
           {"TSCauDoc", T::Integer},
           {"MinDoc", T::Integer},
           {"TSCauNghe", T::Integer},
           {"MinNghe", T::Integer},
           {"BatDau", T::DateTime},
           {"NgayThi", T::DateTime},
           {"KetThuc", T::DateTime},
           {"SLMax", T::Integer},
           {"ThongBao", T::Text},
           {"SL", T::Integer},
           {"DK", T::Integer}}};
}

// The marks of the courses the test converts into (the plans' course).
RelationDef convertedMarks() {
  // Returns the student's BangDiem rows whose MaHP is the course of any plan, whether or not that
  // plan is on show. TT numbers the rows by class name. HocPhi and DaNop are the sums of the
  // student's HocPhi rows for that KeHoachID, and SQL SUM gives NULL when there are none.
  return {"FC_BangDiem_NLTA",
          {ParameterDef::required("MaSV", T::Text)},
          {std::string(R"(SELECT ROW_NUMBER() OVER (ORDER BY l."TenLopHP") AS "TT", l."TenLopHP", )") +
               reg::kCourseWithCredits + R"( AS "TenHPs",
                  b."Diem1", b."DiemMax", b."DiemChu", b."DiemSo",
                  (SELECT SUM(p."SoTien") FROM "HocPhi" p WHERE p."MaSV" = b."MaSV" AND p."KeHoachID" = b."KeHoachID") AS "HocPhi",
                  (SELECT SUM(p."DaNop") FROM "HocPhi" p WHERE p."MaSV" = b."MaSV" AND p."KeHoachID" = b."KeHoachID") AS "DaNop",
                  b."NgayInsert", b."MaHP"
                FROM "BangDiem" b
                JOIN "LopHocPhan" l ON l."KeHoachID" = b."KeHoachID"
                JOIN "HocPhan" h ON h."MaHP" = b."MaHP"
                WHERE b."MaSV" = @MaSV
                  AND b."MaHP" IN (SELECT k."MaHP" FROM "KeHoachNLTA" k WHERE k."MaHP" IS NOT NULL))",
           {}},
          {{"TT", T::Integer},
           {"TenLopHP", T::Text},
           {"TenHPs", T::Text},
           {"Diem1", T::Float},
           {"DiemMax", T::Float},
           {"DiemChu", T::Text},
           {"DiemSo", T::Float},
           {"HocPhi", T::Float},
           {"DaNop", T::Float},
           {"NgayInsert", T::DateTime},
           {"MaHP", T::Text}}};
}

// Builds a scalar function with one required text parameter and a text result from a single SQL
// body. registerEnglishObjects uses it for the three name lookups.
ScalarFunctionDef nameOf(const char* name, const char* param, const char* body) {
  return {name, {ParameterDef::required(param, T::Text)}, T::Text, SqlBody{body}, {}};
}

// These numbers reach the client as EnglishError through checkOnOpen. The texts thrown by
// registerTest and cancelTest carry no code.
enum EnglishCode : int64_t {
  kAccepted = 0,
  kNoPlan = 1,
  kClosed = 2,
  kNotRequired = 3,
  kAlreadyRegistered = 4,
  kNoSlots = 5,
  kFull = 6,
  kNotRegistered = 7,
  kHasScores = 8,
  kNotAllowed = 13,
};

// maHP is the plan's course. registerTest stores it on the new registration. It stays empty for
// kNoPlan and kNotAllowed.
struct Verdict {
  int64_t code = kAccepted;
  std::string text;
  std::string maHP;
};

// Shared by checkRegister and by the constraint-violation path in registerTest, so both routes to
// a duplicate give the same message.
const std::string kAlreadyText = "Sinh viên đã đăng ký kế hoạch kiểm tra này rồi!";

// The plan as `c` sees it; nullopt when it is not on show.
struct Plan {
  std::string maHP;
  bool open = false;  // DK >= 0
  // slots counts all LichThiNLTA rows of the plan; freeSlots counts only those with SL below
  // SLMax.
  int64_t slots = 0, freeSlots = 0;
};

// Asks for the plan in one query. open is 1 when now is on or before NgayThi minus three days,
// which is the same as DK >= 0.
std::optional<Plan> planOf(store::Connection& c, int64_t keHoachID, const DateTime& now) {
  const Value at = Value::dateTime(now);
  // The four placeholders are bound in text order: the deadline comparison, the plan id, then the
  // two window bounds. That is why `at` appears three times.
  ResultSet rs = rawQuery(c,
                          R"(SELECT k."MaHP", CASE WHEN ? <= )" + reg::plusDays(c.dialect(), R"(k."NgayThi")", -3) +
                              R"( THEN 1 ELSE 0 END,
                                    (SELECT COUNT(*) FROM "LichThiNLTA" t WHERE t."KeHoachID" = k."KeHoachID"),
                                    (SELECT COUNT(*) FROM "LichThiNLTA" t WHERE t."KeHoachID" = k."KeHoachID"
                                       AND t."SL" < t."SLMax")
                             FROM "KeHoachNLTA" k WHERE k."KeHoachID" = ? AND k."BatDau" <= ? AND ? <= k."KetThuc")",
                          {at, Value::integer(keHoachID), at, at});
  // A plan outside its show window looks the same as one that does not exist.
  if (rs.rows.empty()) return std::nullopt;
  const Row& r = rs.rows[0];
  // Reads by position: 0 MaHP, 1 the open flag, 2 all slots, 3 free slots.
  return Plan{toText(r[0]), toInt(r[1]) != 0, toInt(r[2]), toInt(r[3])};
}

const std::string kNoPlanText = "Kế hoạch kiểm tra không tồn tại hoặc đã hết thời gian hiển thị!";

// Runs the checks in a fixed order and returns the first failure. For example, a student already
// registered on a full plan gets kAlreadyRegistered, not kFull. It is called both from the
// read-only preview and inside registerTest's write, so the final decision uses the state the seat
// is taken from.
Verdict checkRegister(store::Connection& c, const std::string& maSV, int64_t keHoachID, const DateTime& now) {
  auto plan = planOf(c, keHoachID, now);
  if (!plan) return {kNoPlan, kNoPlanText, {}};
  if (!plan->open) return {kClosed, "Đã hết hạn đăng ký: phải đăng ký trước ngày kiểm tra 3 ngày!", plan->maHP};
  ResultSet sv = rawQuery(c, R"(SELECT "NLTA" FROM "SinhVien" WHERE "MaSV" = ?)", {Value::text(maSV)});
  // A student code with no SinhVien row is treated like NLTA <= 0.
  if (sv.rows.empty() || toInt(sv.rows[0][0]) <= 0)
    return {kNotRequired, "Sinh viên không thuộc diện kiểm tra năng lực tiếng Anh đầu khóa!", plan->maHP};
  ResultSet had = rawQuery(c, R"(SELECT COUNT(*) FROM "BangDiemNLTA" WHERE "KeHoachID" = ? AND "MaSV" = ?)",
                           {Value::integer(keHoachID), Value::text(maSV)});
  // COUNT(*) always returns one row, so at() only guards the shape.
  if (toInt(had.rows.at(0).at(0)) > 0) return {kAlreadyRegistered, kAlreadyText, plan->maHP};
  if (plan->slots == 0) return {kNoSlots, "Kế hoạch kiểm tra chưa có lịch kiểm tra!", plan->maHP};
  if (plan->freeSlots == 0) return {kFull, "Các ca kiểm tra của kế hoạch đã đủ số lượng!", plan->maHP};
  return {kAccepted, {}, plan->maHP};
}

// Missing arguments default to an empty code and plan 0. The verdict leaves here through
// bodyValues, which the SQL body of FC_DangKyNLTA_KT reads as @EnglishError and @EnglishText. A
// refusal from mayChange never opens the database.
void checkOnOpen(ExecContext& ctx, const std::vector<Value>& args) {
  const std::string maSV = args.size() > 0 ? toText(args[0]) : std::string();
  const int64_t keHoachID = args.size() > 1 ? toInt(args[1]) : 0;
  Verdict v;
  if (!mayChange(ctx, maSV)) {
    v = {kNotAllowed, refusalText(ctx, maSV), {}};
  } else {
    const DateTime now = ctx.now();
    ctx.db.read([&](store::Connection& c) { v = checkRegister(c, maSV, keHoachID, now); });
  }
  ctx.bodyValues["EnglishError"] = Value::integer(v.code);
  ctx.bodyValues["EnglishText"] = Value::text(v.text);
}

// The SQL body only echoes what checkOnOpen stored. The parameters are declared in the same order
// checkOnOpen reads args: MaSV first, then KeHoachID.
RelationDef check() {
  return {"FC_DangKyNLTA_KT",
          {ParameterDef::required("MaSV", T::Text), ParameterDef::required("KeHoachID", T::Integer)},
          {R"(SELECT CAST(@EnglishError AS INTEGER) AS "Error", CAST(@EnglishText AS TEXT) AS "NoiDung")", {}},
          {{"Error", T::Integer}, {"NoiDung", T::Text}},
          checkOnOpen};
}

// Every throw of it in this file happens before the callback has written anything, because the
// only writes come after the checks and after a successful seat update. The catch blocks turn it
// into the procedure's error.
struct Rollback {
  std::string text;
};

// Always throws a ProcedureFailed SqlError, so the text reaches the caller as an error.
[[noreturn]] void refuse(const std::string& text) { throw sql::SqlError(sql::ErrorKind::ProcedureFailed, text); }

// The ownership check runs before the transaction. Inside one write, the check is re-run, a seat
// is taken, the registration is inserted, and the slot text is built. The success row has Err 0
// and names the shift and room.
ResultSet registerTest(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  const int64_t keHoachID = a.integer("KeHoachID");
  requireOwnStudent(ctx, maSV, "SP_DangKyNLTA_Insert");
  const DateTime now = ctx.now();
  std::string slot;
  try {
    ctx.db.write([&](store::Connection& c) {
      Verdict v = checkRegister(c, maSV, keHoachID, now);
      // A non-accepted verdict ends the callback before any UPDATE or INSERT.
      if (v.code != kAccepted) throw Rollback{v.text};
      // The seat is taken by the conditional update, slot by slot in time
      // order; the unique (plan, student) index keeps one registration.
      ResultSet slots = rawQuery(c,
                                 R"(SELECT "ID", "NgayThi", "BuoiThi", "CaThi", "PhongThi" FROM "LichThiNLTA"
                                    WHERE "KeHoachID" = ? AND "SL" < "SLMax"
                                    ORDER BY "NgayThi", "BuoiThi", "CaThi", "ID")",
                                 {Value::integer(keHoachID)});
      // Points into slots.rows, which lives until the callback ends, so r stays valid for the
      // INSERT.
      const Row* taken = nullptr;
      for (const Row& r : slots.rows)
        if (execute(c, R"(UPDATE "LichThiNLTA" SET "SL" = "SL" + 1 WHERE "ID" = ? AND "SL" < "SLMax")", {r[0]}) == 1) {
          taken = &r;
          break;
        }
      // Reached when every slot listed as free filled before its update ran.
      if (!taken) throw Rollback{"Các ca kiểm tra của kế hoạch đã đủ số lượng!"};
      const Row& r = *taken;
      // Copies the taken slot's NgayThi, BuoiThi, CaThi and PhongThi from r[1..4]. An empty course
      // is stored as NULL, not as an empty string.
      execute(c,
              R"(INSERT INTO "BangDiemNLTA" ("KeHoachID", "MaSV", "MaHP", "NgayThi", "BuoiThi", "CaThi", "PhongThi",
                                             "NgayInsert", "HostName")
                 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))",
              {Value::integer(keHoachID), Value::text(maSV), v.maHP.empty() ? Value::null() : Value::text(v.maHP), r[1],
               r[2], r[3], r[4], Value::dateTime(now), Value::text(ctx.session.machineLabel)});
      slot = "ca " + std::to_string(toInt(r[3])) + ", phòng " + toText(r[4]);
    });
  } catch (const Rollback& r) {
    refuse(r.text);
  } catch (const store::StoreError& e) {
    // Only a constraint violation, such as the unique (plan, student) index, becomes the
    // already-registered message. Every other store error propagates unchanged.
    if (e.kind() != store::StoreError::Kind::Constraint) throw;
    refuse(kAlreadyText);
  }
  return outcome("Err", 0, "Đã đăng ký kiểm tra năng lực tiếng Anh: " + slot + ".");
}

// Uses the same show window and three-day deadline as registering but does not check NLTA. It
// refuses once any of DatDoc, DatNghe or TLChung is set. Otherwise it deletes the registration by
// its ID and frees one seat in the matching slot.
ResultSet cancelTest(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  const int64_t keHoachID = a.integer("KeHoachID");
  requireOwnStudent(ctx, maSV, "SP_DangKyNLTA_Delete");
  const DateTime now = ctx.now();
  try {
    ctx.db.write([&](store::Connection& c) {
      auto plan = planOf(c, keHoachID, now);
      if (!plan) throw Rollback{kNoPlanText};
      if (!plan->open) throw Rollback{"Đã hết hạn hủy đăng ký: phải hủy trước ngày kiểm tra 3 ngày!"};
      ResultSet row = rawQuery(c,
                               R"(SELECT "ID", "NgayThi", "BuoiThi", "CaThi", "PhongThi",
                                         CASE WHEN "DatDoc" IS NULL AND "DatNghe" IS NULL AND "TLChung" IS NULL
                                              THEN 0 ELSE 1 END
                                  FROM "BangDiemNLTA" WHERE "KeHoachID" = ? AND "MaSV" = ?)",
                               {Value::integer(keHoachID), Value::text(maSV)});
      if (row.rows.empty()) throw Rollback{"Sinh viên chưa đăng ký kế hoạch kiểm tra này!"};
      const Row& r = row.rows[0];
      if (toInt(r[5]) != 0) throw Rollback{"Đã có kết quả kiểm tra, không được hủy đăng ký!"};
      execute(c, R"(DELETE FROM "BangDiemNLTA" WHERE "ID" = ?)", {r[0]});
      // The slot is found by plan, date, session, shift and room. COALESCE lets a NULL room
      // compare equal to ''. MIN picks one row if several match. SL > 0 stops the count from going
      // below zero. If no row matches, no seat count changes.
      execute(c,
              R"(UPDATE "LichThiNLTA" SET "SL" = "SL" - 1
                 WHERE "ID" = (SELECT MIN(t."ID") FROM "LichThiNLTA" t
                               WHERE t."KeHoachID" = ? AND t."NgayThi" = ? AND t."BuoiThi" = ? AND t."CaThi" = ?
                                 AND COALESCE(t."PhongThi", '') = ? AND t."SL" > 0))",
              {Value::integer(keHoachID), r[1], r[2], r[3], Value::text(toText(r[4]))});
    });
  } catch (const Rollback& r) {
    refuse(r.text);
  }
  return outcome("Err", 0, "Đã hủy đăng ký kiểm tra năng lực tiếng Anh.");
}

}  // namespace

// Adds the table functions, the name functions and the two procedures, then the query shapes with
// the access each one allows.
void registerEnglishObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(plans());
  catalog.addTableFunction(convertedMarks());
  catalog.addTableFunction(check());
  catalog.addScalarFunction(
      nameOf("FC_HoTenSV", "MaSV", R"(SELECT "HoLot" || ' ' || "Ten" FROM "SinhVien" WHERE "MaSV" = @MaSV)"));
  catalog.addScalarFunction(nameOf("FC_TenHP", "MaHP", R"(SELECT "TenHP" FROM "HocPhan" WHERE "MaHP" = @MaHP)"));
  catalog.addScalarFunction(
      nameOf("FC_TenPhong", "MaPhong", R"(SELECT "TenPhong" FROM "Phong" WHERE "MaPhong" = @MaPhong)"));
  catalog.addProcedure({"SP_DangKyNLTA_Insert",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("KeHoachID", T::Integer)},
                        registerTest});
  catalog.addProcedure({"SP_DangKyNLTA_Delete",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("KeHoachID", T::Integer)},
                        cancelTest});

  using catalog::Access;
  // Plans and the conversion table name no student.
  catalog.addShape({"Select * From FC_KeHoachNLTA ()", Access::Anyone});
  // Read by anyone with no student filter, like the plans list.
  catalog.addShape({"Select * From QuiDoiNLTA", Access::Anyone});
  // The registration table is read directly by student code: only the
  // session's own student gets rows, whatever code the text names.
  for (const char* example :
       {"Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP,case when BuoiThi=1 then N'Sáng' when "
        "BuoiThi=2 then N'Chiều' when BuoiThi=3 then N'Tối' else '' end as Buoi,dbo.FC_TenPhong(PhongThi) as Phong "
        "From BangDiemNLTA where MaSV='SV0001' and KeHoachID=3",
        "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP From BangDiemNLTA where MaSV='SV0001'",
        "Select * From FC_BangDiem_NLTA('SV0001')"})
    catalog.addShape({example, Access::OwnStudent});
  // The check and the changes judge the student themselves.
  catalog.addShape({"Select * From FC_DangKyNLTA_KT('SV0001',3)", Access::Anyone});
  // Open to anyone because registerTest and cancelTest call requireOwnStudent themselves before
  // touching the data.
  catalog.addShape({"Exec SP_DangKyNLTA_Insert 'SV0001',3", Access::Anyone});
  catalog.addShape({"Exec SP_DangKyNLTA_Delete 'SV0001',3", Access::Anyone});
}

}  // namespace qzv::procs
