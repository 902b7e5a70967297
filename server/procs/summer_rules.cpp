/*
 * Reads the summer term from the settings row and judges a summer add against one connection,
 * returning the first broken rule as a Verdict with its code and text. The checks run in a fixed
 * order: window, programme, an open class, an existing registration, fees owed, the credit limit
 * and, last, a free seat. So a course that is both full and over the credit limit is refused for
 * credits. The year is copied into the Verdict before any check, so callers have namHoc even on a
 * refusal; fullText gives the full message that add also uses when its seat search fails.
 */
#include "server/procs/summer_rules.h"

#include "server/procs/registration_support.h"
#include "server/procs/result.h"
#include "server/sql/error.h"

namespace qzv::procs::summer {
namespace {

// Keeps v's namHoc and replaces only the code and the text.
Verdict refuse(Verdict v, int64_t code, std::string text) {
  v.code = code;
  v.text = std::move(text);
  return v;
}

// Any value other than 1 is named Chiều.
std::string buoiName(int64_t buoi) { return buoi == 1 ? "Sáng" : "Chiều"; }

}  // namespace

SummerTerm summerTerm(store::Connection& c, const DateTime& now) {
  // The window includes both ends. The columns are NamHocHe, TinChiMax and the window flag, and
  // they are placed into SummerTerm in the order namHoc, windowOpen, maxCredits.
  ResultSet rs = rawQuery(c,
                          R"(SELECT "NamHocHe", "TinChiMax",
                                    CASE WHEN "BatDauDangKyHe" <= ? AND "KetThucDangKyHe" >= ? THEN 1 ELSE 0 END
                             FROM "HeThong" WHERE "ID" = 1)",
                          {Value::dateTime(now), Value::dateTime(now)});
  if (rs.rows.empty()) throw sql::SqlError(sql::ErrorKind::ProcedureFailed, "Chưa có dòng cấu hình hệ thống.");
  const Row& r = rs.rows[0];
  return {toInt(r[0]), toInt(r[2]) != 0, toInt(r[1])};
}

std::string fullText(const std::string& maHP, int64_t buoi) {
  // buoi 0 means classes of either time of day, so the message names no time of day.
  if (buoi == 0) return "Các lớp học kỳ hè của học phần " + maHP + " đã đủ số lượng!";
  return "Lớp học kỳ hè buổi " + buoiName(buoi) + " của học phần " + maHP + " đã đủ số lượng!";
}

Verdict checkSummerAdd(store::Connection& c, const std::string& maSV, const std::string& maHP, int64_t buoi,
                       const DateTime& now) {
  Verdict v;
  const SummerTerm term = summerTerm(c, now);
  v.namHoc = term.namHoc;
  if (!term.windowOpen) return refuse(v, kWindowClosed, kSummerWindowClosed);
  const Value sv = Value::text(maSV), hp = Value::text(maHP), nh = Value::integer(term.namHoc);

  // The course may belong to the programme of any of the student's majors. Its credits come from
  // the first matching row.
  ResultSet inProgramme = rawQuery(c,
                                   R"(SELECT h."SoTC" FROM "SinhVienNganh" n
                                      JOIN "CTDT_HocPhan" p ON p."MaCTDT" = n."MaCTDT"
                                      JOIN "HocPhan" h ON h."MaHP" = p."MaHP"
                                      WHERE n."MaSV" = ? AND p."MaHP" = ?)",
                                   {sv, hp});
  if (inProgramme.rows.empty())
    return refuse(v, kNotInProgramme, "Học phần " + maHP + " không có trong chương trình đào tạo của sinh viên!");
  const int64_t soTC = toInt(inProgramme.rows[0][0]);

  // One query returns both the number of open summer classes and the number with a free seat. The
  // (? = 0 OR "Buoi" = ?) test lets buoi 0 match either time of day.
  ResultSet classes = rawQuery(c,
                               R"(SELECT COUNT(*), COALESCE(SUM(CASE WHEN "SL" < "SLMax" THEN 1 ELSE 0 END), 0)
                                  FROM "LopHocPhan" WHERE "MaHP" = ? AND "NamHoc" = ? AND "HocKy" = 3
                                    AND "TrangThai" = 1 AND (? = 0 OR "Buoi" = ?))",
                               {hp, nh, Value::integer(buoi), Value::integer(buoi)});
  if (toInt(classes.rows.at(0).at(0)) == 0)
    return refuse(v, kNoSummerClass,
                  buoi == 0 ? "Học phần " + maHP + " không mở lớp học kỳ hè!"
                            : "Học phần " + maHP + " không mở lớp học kỳ hè buổi " + buoiName(buoi) + "!");

  if (toInt(rawQuery(c,
                     R"(SELECT COUNT(*) FROM "DangKyHocHe"
                        WHERE "MaSV" = ? AND "MaHP" = ? AND "NamHoc" = ? AND "NgayDelete" IS NULL)",
                     {sv, hp, nh})
                .rows.at(0)
                .at(0)) > 0)
    return refuse(v, kAlreadyRegistered, kSummerAlreadyRegistered);

  // The fees rule is applied to the student at `now`.
  ResultSet owes = rawQuery(c, "SELECT CASE WHEN " + reg::owesFeesCondition("?", "?") + " THEN 1 ELSE 0 END",
                            {sv, Value::dateTime(now)});
  if (toInt(owes.rows.at(0).at(0)) != 0)
    return refuse(v, kFeesOwed, "Sinh viên còn nợ học phí các học kỳ trước, không được đăng ký học kỳ hè!");

  // Placed registrations count; one whose class was cancelled does not.
  ResultSet credits = rawQuery(c,
                               R"(SELECT COALESCE(SUM(h."SoTC"), 0) FROM "DangKyHocHe" d
                                  JOIN "HocPhan" h ON h."MaHP" = d."MaHP"
                                  LEFT JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                                  WHERE d."MaSV" = ? AND d."NamHoc" = ? AND d."NgayDelete" IS NULL
                                    AND d."TrangThai" = 1 AND l."TrangThai" = 1)",
                               {sv, nh});
  // Credits already placed this summer, plus this course. For example, 6 placed plus a 3-credit
  // course gives 9, which is refused when TinChiMax is 8. A TinChiMax of 0 or less sets no limit.
  const int64_t have = toInt(credits.rows.at(0).at(0)) + soTC;
  if (term.maxCredits > 0 && have > term.maxCredits)
    return refuse(v, kCreditLimit,
                  "Vượt quá số tín chỉ tối đa của học kỳ hè (" + std::to_string(have) + "/" +
                      std::to_string(term.maxCredits) + " tín chỉ)!");

  if (toInt(classes.rows[0][1]) == 0) return refuse(v, kFull, fullText(maHP, buoi));
  // Accepted: the code is kAccepted, the text is empty and namHoc is set.
  return v;
}

}  // namespace qzv::procs::summer
