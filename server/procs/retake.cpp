// Re-examinations of a D: the student's marks of the re-examination term
// with what may be done with each (Loai), and registering and cancelling.
// Both changes hold to the rules Loai shows: the window, three days before
// the second sitting, no "P" grade and no fees owed.
#include <optional>

#include "server/procs/procs.h"
#include "server/procs/registration_support.h"
#include "server/procs/rights.h"
#include "server/store/dialect.h"

namespace qzv::procs {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using catalog::RelationDef;
using catalog::SqlBody;
using store::Dialect;
using T = ValueType;
using reg::kCourseWithCredits;
using reg::plusDays;

// Grades a second sitting may improve.
constexpr char kImprovable[] = "('D', 'D+', 'F')";

// Loai: 1 may be registered, 2 may be cancelled, 0 neither. Both need the
// re-examination window open, at least three days before the second sitting,
// no fees owed and no "P" grade; registering needs a D or failed mark not
// yet retaken.
std::string reexamBody(Dialect d) {
  // These conditions are spliced into both the Loai 1 and Loai 2 branches. The test is strict: a
  // second sitting dated midnight of the 20th admits changes only before midnight of the 17th. An
  // unscheduled sitting (no LanThi 2 row) never blocks.
  std::string open = R"(s."BatDauDKThiLai" <= @Now AND @Now <= s."KetThucDKThiLai"
                  AND (t2."Ngay" IS NULL OR @Now < )" +
                     plusDays(d, R"(t2."Ngay")", -3) + R"()
                  AND NOT )" +
                     reg::owesFeesCondition("@MaSV", "@Now");
  // The CASE is read top down, so a P grade gives 0 before anything else. Loai 1 needs no live
  // registration (NgayDelete NULL), no second mark and an improvable grade. Loai 2 needs a live
  // registration. LePhiThi shows the fee a registration stored, and otherwise the current system
  // fee. Only the HeThong row with ID 1 is joined.
  return std::string(R"(SELECT ROW_NUMBER() OVER (ORDER BY l."TenLopHP") AS "TT", l."TenLopHP",
              COALESCE(lp."TenLop", '') AS "TenLop", )") +
         kCourseWithCredits + R"( AS "TenHPs",
              b."Diem1", b."Diem2", b."DiemMax", b."DiemChu",
              CASE WHEN r."ID" IS NULL THEN '' ELSE 'X' END AS "DangKy",
              t2."Ngay" AS "Ngay2", COALESCE(r."LePhiThi", s."LePhiThiLai") AS "LePhiThi",
              CASE WHEN COALESCE(b."DiemChu", '') = 'P' THEN 0
                   WHEN r."ID" IS NULL AND b."Diem2" IS NULL AND b."DiemChu" IN )" +
         kImprovable + R"( AND )" + open + R"(
                   THEN 1
                   WHEN r."ID" IS NOT NULL AND )" +
         open + R"( THEN 2 ELSE 0 END AS "Loai",
              b."BangDiemID", b."MaHP", b."KeHoachID"
            FROM "BangDiem" b
            JOIN "HeThong" s ON s."ID" = 1
            JOIN "LopHocPhan" l ON l."KeHoachID" = b."KeHoachID"
            JOIN "HocPhan" h ON h."MaHP" = b."MaHP"
            LEFT JOIN "Lop" lp ON lp."MaLop" = l."MaLop"
            LEFT JOIN "LichThi" t2 ON t2."KeHoachID" = b."KeHoachID" AND t2."LanThi" = 2
            LEFT JOIN "DangKyThiLai" r ON r."BangDiemID" = b."BangDiemID" AND r."NgayDelete" IS NULL
            WHERE b."MaSV" = @MaSV AND b."HocKy" = @HocKy AND b."NamHoc" = @NamHoc)";
}

// The body is built once per dialect because plusDays and the fees condition take the dialect. The
// listed column types are what callers see.
RelationDef reexaminations() {
  return {"FC_DangKyThiLai",
          {ParameterDef::required("MaSV", T::Text), ParameterDef::required("HocKy", T::Integer),
           ParameterDef::required("NamHoc", T::Integer)},
          SqlBody{reexamBody(Dialect::Sqlite), {{Dialect::Postgres, reexamBody(Dialect::Postgres)}}},
          {{"TT", T::Integer},
           {"TenLopHP", T::Text},
           {"TenLop", T::Text},
           {"TenHPs", T::Text},
           {"Diem1", T::Float},
           {"Diem2", T::Float},
           {"DiemMax", T::Float},
           {"DiemChu", T::Text},
           {"DangKy", T::Text},
           {"Ngay2", T::DateTime},
           {"LePhiThi", T::Float},
           {"Loai", T::Integer},
           {"BangDiemID", T::Integer},
           {"MaHP", T::Text},
           {"KeHoachID", T::Integer}}};
}

// These numbers reach the client in the Err column. refusal() checks in a different order from
// this numbering.
enum RetakeCode : int64_t {
  kDone = 0,
  kWindowClosed = 1,
  kNoMark = 2,
  kOtherTerm = 3,
  kPassGrade = 4,
  kAlreadyRegistered = 5,
  kNotImprovable = 6,
  kTooLate = 7,
  kFeesOwed = 8,
  kNotRegistered = 9,
};

// Unlike outcome(), the text column here is named KetQua.
ResultSet answer(int64_t code, std::string text) {
  return oneRow({{"Err", Value::integer(code)}, {"KetQua", Value::text(std::move(text))}});
}

// What the rules need to know of one mark row, as `c` sees it.
struct Facts {
  bool found = false;
  std::string maSV, diemChu, maHP;
  // Each flag is one CASE column of factsOf's query, read as true when nonzero.
  bool otherTerm = false, windowOpen = false, early = false, owes = false, registered = false, retaken = false;
  // The current system fee, which a new registration stores as its own.
  double lePhi = 0;
};

Facts factsOf(store::Connection& c, int64_t bangDiemID, const DateTime& now) {
  const Value at = Value::dateTime(now);
  // One query gathers every fact the rules need inside the caller's transaction. The four `at`
  // values fill, in order, the window's two markers, the three-day test and the fees condition;
  // the id fills the last marker.
  ResultSet rs = rawQuery(c,
                          R"(SELECT b."MaSV", COALESCE(b."DiemChu", ''), b."MaHP",
                                    CASE WHEN b."NamHoc" = s."ThiNamHoc" AND b."HocKy" = s."ThiHocKy" THEN 0 ELSE 1 END,
                                    CASE WHEN s."BatDauDKThiLai" <= ? AND ? <= s."KetThucDKThiLai" THEN 1 ELSE 0 END,
                                    CASE WHEN t2."Ngay" IS NULL OR ? < )" +
                              plusDays(c.dialect(), R"(t2."Ngay")", -3) + R"( THEN 1 ELSE 0 END,
                                    CASE WHEN )" +
                              reg::owesFeesCondition(R"(b."MaSV")", "?") + R"( THEN 1 ELSE 0 END,
                                    (SELECT COUNT(*) FROM "DangKyThiLai" r
                                     WHERE r."BangDiemID" = b."BangDiemID" AND r."NgayDelete" IS NULL),
                                    CASE WHEN b."Diem2" IS NULL THEN 0 ELSE 1 END, s."LePhiThiLai"
                             FROM "BangDiem" b
                             JOIN "HeThong" s ON s."ID" = 1
                             LEFT JOIN "LichThi" t2 ON t2."KeHoachID" = b."KeHoachID" AND t2."LanThi" = 2
                             WHERE b."BangDiemID" = ?)",
                          {at, at, at, at, Value::integer(bangDiemID)});
  Facts f;
  // An absent row leaves found false, which refusal() turns into kNoMark.
  if (rs.rows.empty()) return f;
  const Row& r = rs.rows[0];
  f.found = true;
  f.maSV = toText(r[0]);
  f.diemChu = toText(r[1]);
  f.maHP = toText(r[2]);
  f.otherTerm = toInt(r[3]) != 0;
  f.windowOpen = toInt(r[4]) != 0;
  f.early = toInt(r[5]) != 0;
  f.owes = toInt(r[6]) != 0;
  // This is a count, so more than one live registration still reads as registered.
  f.registered = toInt(r[7]) > 0;
  f.retaken = toInt(r[8]) != 0;
  f.lePhi = toFloat(r[9]);
  return f;
}

// The refusal of a register (or cancel) of this row, nullopt when it may go.
std::optional<std::pair<int64_t, std::string>> refusal(const Facts& f, bool registering) {
  using R = std::pair<int64_t, std::string>;
  // The checks run in this order, so a row failing several gets the first. For example, a P grade
  // outside the window answers kPassGrade, not kWindowClosed. Only registering applies the grade
  // and not-yet-retaken test.
  if (!f.found) return R{kNoMark, "Không tìm thấy điểm học phần!"};
  if (f.otherTerm) return R{kOtherTerm, "Học phần không thuộc học kỳ đăng ký thi cải thiện điểm D!"};
  if (f.diemChu == "P")
    return R{kPassGrade, "Học phần đánh giá Đạt (P): không đăng ký hoặc hủy đăng ký thi cải thiện điểm D!"};
  if (!f.windowOpen) return R{kWindowClosed, "Ngoài thời gian đăng ký thi cải thiện điểm D!"};
  if (registering && f.registered) return R{kAlreadyRegistered, "Học phần đã đăng ký thi cải thiện điểm D rồi!"};
  if (!registering && !f.registered) return R{kNotRegistered, "Học phần chưa đăng ký thi cải thiện điểm D!"};
  if (registering && (f.retaken || (f.diemChu != "D" && f.diemChu != "D+" && f.diemChu != "F")))
    return R{kNotImprovable, "Chỉ đăng ký thi cải thiện cho học phần điểm D chưa thi lần 2!"};
  // The three-day deadline and the fees test bind cancelling as much as registering.
  if (!f.early) return R{kTooLate, "Đã quá hạn: chỉ đăng ký hoặc hủy trước ngày thi lại của học phần 3 ngày!"};
  if (f.owes) return R{kFeesOwed, "Còn nợ Học phí hoặc Lệ phí, không được đăng ký thi cải thiện điểm D!"};
  return std::nullopt;
}

// The student a mark row belongs to; the session's own when there is none,
// so that only a signed-in student learns that the row does not exist.
std::string ownerOf(ExecContext& ctx, int64_t bangDiemID) {
  // This read runs outside the later write transaction. The write re-reads the owner through
  // factsOf and treats a mismatch as not found.
  std::string owner;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, R"(SELECT "MaSV" FROM "BangDiem" WHERE "BangDiemID" = ?)", {Value::integer(bangDiemID)});
    if (!r.rows.empty()) owner = toText(r.rows[0][0]);
  });
  return owner.empty() ? ctx.session.studentCode : owner;
}

ResultSet registerRetake(ExecContext& ctx, const Args& a) {
  const int64_t id = a.integer("BangDiemID");
  // The owner check runs before any transaction. A refused session therefore writes nothing, and
  // requireOwnStudent audits the refusal.
  requireOwnStudent(ctx, ownerOf(ctx, id), "SP_DangKyThilai_insert");
  const DateTime now = ctx.now();
  ResultSet out;
  try {
    ctx.db.write([&](store::Connection& c) {
      Facts f = factsOf(c, id, now);
      // Another student's row is answered as missing (kNoMark), so its owner is not revealed.
      if (f.found && f.maSV != ctx.session.studentCode) f.found = false;
      if (auto no = refusal(f, true)) {
        // A refusal is an ordinary answer: returning early leaves the transaction with nothing
        // written.
        out = answer(no->first, no->second);
        return;
      }
      // INSERT ... SELECT copies the student, year and term from the mark row itself. The fee
      // comes from factsOf, so a later change of the system fee leaves this registration's fee as
      // it was.
      execute(c,
              R"(INSERT INTO "DangKyThiLai" ("BangDiemID", "MaSV", "NamHoc", "HocKy", "LePhiThi", "NgayInsert",
                                             "HostName")
                 SELECT "BangDiemID", "MaSV", "NamHoc", "HocKy", ?, ?, ? FROM "BangDiem" WHERE "BangDiemID" = ?)",
              {Value::real(f.lePhi), Value::dateTime(now), Value::text(a.text("HostName")), Value::integer(id)});
      out = answer(kDone, "Đã đăng ký thi cải thiện điểm D học phần " + f.maHP + ".");
    });
  } catch (const store::StoreError& e) {
    // Two registrations of one mark at once: the partial unique index keeps one.
    if (e.kind() != store::StoreError::Kind::Constraint) throw;
    // This is the same answer as the refusal path, so the losing request cannot tell the two cases
    // apart. Store errors of any other kind are rethrown above.
    return answer(kAlreadyRegistered, "Học phần đã đăng ký thi cải thiện điểm D rồi!");
  }
  return out;
}

ResultSet cancelRetake(ExecContext& ctx, const Args& a) {
  const int64_t id = a.integer("BangDiemID");
  requireOwnStudent(ctx, ownerOf(ctx, id), "SP_DangKyThilai_Del");
  const DateTime now = ctx.now();
  ResultSet out;
  ctx.db.write([&](store::Connection& c) {
    Facts f = factsOf(c, id, now);
    if (f.found && f.maSV != ctx.session.studentCode) f.found = false;
    if (auto no = refusal(f, false)) {
      out = answer(no->first, no->second);
      return;
    }
    // Cancelling marks NgayDelete instead of deleting. The row stays as history and stops counting
    // as live in both queries. The delete host comes from the session, while registering takes
    // HostName from the client's argument.
    execute(c,
            R"(UPDATE "DangKyThiLai" SET "NgayDelete" = ?, "HostNameDelete" = ?
               WHERE "BangDiemID" = ? AND "NgayDelete" IS NULL)",
            {Value::dateTime(now), Value::text(ctx.session.machineLabel), Value::integer(id)});
    out = answer(kDone, "Đã hủy đăng ký thi cải thiện điểm D học phần " + f.maHP + ".");
  });
  return out;
}

}  // namespace

// Registers the table function, both procedures, and the call shapes the catalog admits with their
// access rules.
void registerRetakeObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(reexaminations());
  catalog.addProcedure(
      {"SP_DangKyThilai_insert",
       {ParameterDef::required("BangDiemID", T::Integer), ParameterDef::optional("HostName", T::Text, Value::text(""))},
       registerRetake});
  catalog.addProcedure({"SP_DangKyThilai_Del", {ParameterDef::required("BangDiemID", T::Integer)}, cancelRetake});

  using catalog::Access;
  // Reading is limited to the session's own student code.
  catalog.addShape({"Select * From FC_DangKyThiLai('SV0001',2,2024)", Access::OwnStudent});
  // The changes name a mark row and check its owner themselves.
  catalog.addShape({"Exec SP_DangKyThilai_insert 1234,'PC-01'", Access::Anyone});
  catalog.addShape({"Exec SP_DangKyThilai_Del 1234", Access::Anyone});
}

}  // namespace qzv::procs
