// Adding and dropping class sections of the regular term, and the check the
// client runs before it offers "Thêm".
#include "server/procs/registration_changes.h"

#include "server/procs/registration_rules.h"
#include "server/procs/registration_support.h"
#include "server/procs/registration_waitlist.h"
#include "server/procs/rights.h"
#include "server/sql/error.h"

namespace qzv::procs::reg {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;

// Leaves a write transaction without keeping anything of it.
struct Rollback {
  // Refusal code sent back as the outcome once the throw has left the write; the only thrower here
  // uses kSectionFull.
  int64_t code;
  std::string text;
};

// Runs the add's own rules, but in a read, so the answer can be stale by the time the student
// adds; the add checks again inside its write. The Nganh parameter is accepted but not read.
ResultSet checkSection(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  // A session that may not change this student's data is told so here,
  // before the student tries; the add itself refuses and audits.
  if (!mayChange(ctx, maSV))
    return outcome("Error", kNotAllowed, refusalText(ctx, maSV));
  AddVerdict v;
  DateTime now = ctx.now();
  // seatRequired keeps its default of true, so a full section is refused here just as the add
  // would refuse it.
  ctx.db.read([&](store::Connection& c) { v = checkAdd(c, maSV, a.text("TenLopHP"), now); });
  return outcome("Error", v.code, v.text);
}

// Check and enrolment share one write transaction, so what checkAdd read cannot change before
// enrol writes.
ResultSet addSection(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV"), tenLopHP = a.text("TenLopHP");
  requireOwnStudent(ctx, maSV, "SP_Insert_LopHP_SV");
  const DateTime now = ctx.now();
  AddVerdict result;
  try {
    ctx.db.write([&](store::Connection& c) {
      AddVerdict v = checkAdd(c, maSV, tenLopHP, now);
      // A refusal returns from the lambda before anything is written, and its code and text go
      // back unchanged.
      if (v.code != kAccepted && v.code != kWarning) {
        result = v;
        return;
      }
      // enrol returns 0 when its conditional seat update matched no row, for example when the
      // section filled or closed after the check; the throw is caught below and becomes the
      // kSectionFull outcome.
      if (enrol(c, maSV, v, now, a.text("HostName")) == 0)
        throw Rollback{kSectionFull, "Lớp học phần " + tenLopHP + " đã đủ số lượng!"};
      result = v;
      // A warning still enrols: it turns into code 0, and its text follows the success sentence.
      // For example, a passed course retaken by an SVLoai 3 student gets both sentences.
      result.code = kAccepted;
      result.text = "Đăng ký thành công lớp học phần " + tenLopHP + "." + (v.code == kWarning ? " " + v.text : "");
    });
  } catch (const Rollback& r) {
    return outcome("Err", r.code, r.text);
  } catch (const store::StoreError& e) {
    // Only a constraint failure is translated. The unique indexes of "DangKy" reject a second live
    // registration of the course, as when two adds both pass the duplicate check. Any other store
    // error propagates.
    if (e.kind() != store::StoreError::Kind::Constraint) throw;
    return outcome("Err", kAlreadyRegistered, "Học phần đã đăng ký rồi!");
  }
  return outcome("Err", result.code, result.text);
}

// Codes of a drop, separate from AddCode; the numbers overlap with different meanings (4 is
// "locked" here but kSectionClosed there).
enum DropCode : int64_t {
  kDropped = 0,
  kDropWindowClosed = 1,
  kNotRegistered = 2,
  kDropOtherTerm = 3,
  kLocked = 4,
  kBelowCreditFloor = 5
};

// Soft-deletes one live registration. It stamps NgayDelete and HostNameDelete, sets TrangThai to
// 0, frees the seat and offers it to the waiting list, all in one write, checking in order:
// window, registration, term, lock, credit floor.
ResultSet dropSection(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  requireOwnStudent(ctx, maSV, "SP_Del_LopHP_SV");
  const DateTime now = ctx.now();
  const Value id = Value::integer(a.integer("KeHoachID"));
  ResultSet answer;
  ctx.db.write([&](store::Connection& c) {
    RegistrationTerm term = registrationTerm(c, now);
    if (!term.windowOpen) {
      answer = outcome("Err", kDropWindowClosed, "Ngoài thời gian đăng ký học phần!");
      return;
    }
    // Only rows whose NgayDelete is null count, so earlier dropped registrations of the same
    // section are never found again.
    ResultSet row = rawQuery(c,
                             R"(SELECT d."ID", d."TrangThai", d."NamHoc", d."HocKy", l."TenLopHP"
                                FROM "DangKy" d JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                                WHERE d."MaSV" = ? AND d."KeHoachID" = ? AND d."NgayDelete" IS NULL)",
                             {Value::text(maSV), id});
    if (row.rows.empty()) {
      answer = outcome("Err", kNotRegistered, "Không tìm thấy lớp học phần đã đăng ký để bớt!");
      return;
    }
    const Row& r = row.rows[0];
    // Columns 2 and 3 are NamHoc and HocKy of the registration; a row from another term is refused
    // even if the section exists.
    if (toInt(r[2]) != term.namHoc || toInt(r[3]) != term.hocKy) {
      answer = outcome("Err", kDropOtherTerm, "Chỉ được bớt lớp học phần của học kỳ đang đăng ký!");
      return;
    }
    // TrangThai 2 or more means Khóa or VIP per the message; 1 is a live registration and 0 a
    // dropped one.
    if (toInt(r[1]) >= 2) {
      answer = outcome("Err", kLocked, "Lớp học phần đã Khóa hoặc VIP, không được bớt!");
      return;
    }
    // The client checks the credit floor before it asks; the server holds
    // to the same rule (values before the drop).
    ResultSet load = rawQuery(c,
                              R"(SELECT sv."TBCTL", (SELECT COALESCE(SUM(h."SoTC"), 0) FROM "DangKy" x
                                   JOIN "HocPhan" h ON h."MaHP" = x."MaHP"
                                   WHERE x."MaSV" = sv."MaSV" AND x."NgayDelete" IS NULL
                                     AND x."NamHoc" = ? AND x."HocKy" = ?)
                                 FROM "SinhVien" sv WHERE sv."MaSV" = ?)",
                              {Value::integer(term.namHoc), Value::integer(term.hocKy), Value::text(maSV)});
    // A student with no "SinhVien" row skips the floor check rather than being refused.
    if (!load.rows.empty()) {
      const double tbctl = toFloat(load.rows[0][0]), tcdk = toFloat(load.rows[0][1]);
      // tcdk still includes the section being dropped. Example: TBCTL 1.8 with 2 credits held
      // refuses; TBCTL 2.5 with 5 credits held passes, since 5 > 4.
      if ((tbctl < 2 && tcdk <= 2) || (tbctl >= 2 && tcdk <= 4)) {
        answer = outcome("Err", kBelowCreditFloor, "Không thể xóa học phần vì số tín chỉ còn lại dưới mức quy định!");
        return;
      }
    }
    // The NgayDelete IS NULL guard means a concurrent drop of the same row updates nothing, so n
    // is 0 and the seat is not freed twice.
    int64_t n = execute(c,
                        R"(UPDATE "DangKy" SET "NgayDelete" = ?, "HostNameDelete" = ?, "TrangThai" = 0
                           WHERE "ID" = ? AND "NgayDelete" IS NULL)",
                        {Value::dateTime(now), Value::text(a.text("HostName")), r[0]});
    if (n != 1) {
      answer = outcome("Err", kNotRegistered, "Không tìm thấy lớp học phần đã đăng ký để bớt!");
      return;
    }
    // SL > 0 keeps the count from going below zero if it was already 0.
    execute(c, R"(UPDATE "LopHocPhan" SET "SL" = "SL" - 1 WHERE "KeHoachID" = ? AND "SL" > 0)", {id});
    // The freed seat goes to the waiting list in this same transaction.
    promoteWaiting(c, a.integer("KeHoachID"), now);
    answer = outcome("Err", kDropped, "Đã bớt lớp học phần " + toText(r[4]) + ".");
  });
  return answer;
}

}  // namespace

// Optional parameters fall back to the given defaults: Nganh to 0 and HostName to the empty text.
void registerChangeProcedures(catalog::Catalog& catalog) {
  using T = ValueType;
  catalog.addProcedure({"SP_HocPhanDK",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("TenLopHP", T::Text),
                         ParameterDef::optional("Nganh", T::Integer, Value::integer(0))},
                        checkSection});
  catalog.addProcedure({"SP_Insert_LopHP_SV",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("TenLopHP", T::Text),
                         ParameterDef::optional("HostName", T::Text, Value::text(""))},
                        addSection});
  catalog.addProcedure({"SP_Del_LopHP_SV",
                        {ParameterDef::required("MaSV", T::Text), ParameterDef::required("KeHoachID", T::Integer),
                         ParameterDef::optional("HostName", T::Text, Value::text(""))},
                        dropSection});

  using catalog::Access;
  // The check and the changes check the student themselves: the check
  // answers anyone else only the reason (Error 13), the changes refuse.
  catalog.addShape({"Exec SP_HocPhanDK 'SV0001','INF101.01',1", Access::Anyone});
  catalog.addShape({"Exec SP_Insert_LopHP_SV 'SV0001','INF101.01','PC-01'", Access::Anyone});
  catalog.addShape({"Exec SP_Del_LopHP_SV 'SV0001',1234,'PC-01'", Access::Anyone});
}

}  // namespace qzv::procs::reg
