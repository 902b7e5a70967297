/*
 * Helpers shared by the registration procedures. One reads the single settings row for the open
 * term, its window and its credit limit; one lists a student's majors. The rest build SQL
 * fragments that run on both SQLite and Postgres. The fragments are text spliced into callers'
 * statements, so their arguments must themselves be SQL expressions or placeholders.
 */
#include "server/procs/registration_support.h"

#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/store/dialect.h"

namespace qzv::procs::reg {

RegistrationTerm registrationTerm(store::Connection& c, const DateTime& now) {
  ResultSet rs = rawQuery(c,
                          R"(SELECT "HocKyDangKy", "NamHocDangKy", "TinChiToiDa",
                                    CASE WHEN "BatDauDangKy" <= ? AND "KetThucDangKy" >= ? THEN 1 ELSE 0 END
                             FROM "HeThong" WHERE "ID" = 1)",
                          {Value::dateTime(now), Value::dateTime(now)});
  if (rs.rows.empty()) throw sql::SqlError(sql::ErrorKind::ProcedureFailed, "Chưa có dòng cấu hình hệ thống.");
  const Row& r = rs.rows[0];
  // The brace order follows RegistrationTerm: hocKy, namHoc, windowOpen, maxCredits. The window
  // test is inclusive at both its start and its end.
  return {toInt(r[0]), toInt(r[1]), toInt(r[3]) != 0, toInt(r[2])};
}

std::vector<std::pair<std::string, std::string>> majorsOf(store::Connection& c, const std::string& maSV) {
  ResultSet rs = rawQuery(c, R"(SELECT "MaNganh", "MaCTDT" FROM "SinhVienNganh" WHERE "MaSV" = ? ORDER BY "STT")",
                          {Value::text(maSV)});
  std::vector<std::pair<std::string, std::string>> out;
  for (const Row& r : rs.rows) out.emplace_back(toText(r[0]), toText(r[1]));
  return out;
}

std::string timeOfDayName(std::string_view expr) {
  std::string e(expr);
  return "CASE " + e + " WHEN 1 THEN 'Sáng' WHEN 2 THEN 'Chiều' WHEN 3 THEN 'Tối' END";
}

std::string plusDays(store::Dialect d, std::string_view expr, int days) {
  std::string n = std::to_string(days);
  // Example: days −3 on SQLite gives '-3 days' (std::to_string carries the sign), while 5 gives
  // '+5 days'.
  if (d == store::Dialect::Postgres) return "(" + std::string(expr) + " + interval '" + n + " days')";
  // The store's own text form, milliseconds included, so that it compares
  // as text with stored values.
  return "strftime('%Y-%m-%d %H:%M:%f', " + std::string(expr) + ", '" + (days >= 0 ? "+" : "") + n + " days')";
}

std::string owesFeesCondition(std::string_view maSVExpr, std::string_view nowExpr) {
  return R"(EXISTS (SELECT 1 FROM "HocPhi" p JOIN "HocKy_Namhoc" k ON k."NamHoc" = p."NamHoc" AND k."HocKy" = p."HocKy"
                     WHERE p."MaSV" = )" +
         std::string(maSVExpr) + R"( AND p."DaNop" < p."SoTien" AND k."KetThuc" < )" + std::string(nowExpr) + ")";
}

}  // namespace qzv::procs::reg
