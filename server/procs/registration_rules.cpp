/*
 * Holds the rules for adding a class section and the enrolment that follows an accepted check.
 * checkAdd reads, in order, the open term, the section, the student's live registrations, marks
 * and programme, prerequisites, fees, the timetable and the credit load, and returns at the first
 * refusal. Its AddVerdict carries the section's identity and seat counts, and enrol consumes them.
 * enrol takes a seat with a conditional update, inserts the "DangKy" row and closes the student's
 * open waits for the course. Both work on the connection the caller passes, so the caller decides
 * whether they share one transaction.
 */
#include "server/procs/registration_rules.h"

#include <cstdio>

#include "server/procs/registration_support.h"

namespace qzv::procs::reg {
namespace {

// v is taken by value so the section fields already filled stay in the returned verdict beside the
// new code and text.
AddVerdict refuse(AddVerdict v, int64_t code, std::string text) {
  v.code = code;
  v.text = std::move(text);
  return v;
}

std::string creditsText(int64_t have, int64_t max) {
  return "Vượt quá số tín chỉ tối đa của học kỳ (" + std::to_string(have) + "/" + std::to_string(max) + " tín chỉ)!";
}

}  // namespace

// Each rule returns at once, so a student who breaks two rules hears only the first. The section
// fields are filled before the term, status and seat rules, so those refusals still carry the
// section's ID and seat counts.
AddVerdict checkAdd(store::Connection& c, const std::string& maSV, const std::string& tenLopHP, const DateTime& now,
                    bool seatRequired) {
  AddVerdict v;
  const Value sv = Value::text(maSV);
  RegistrationTerm term = registrationTerm(c, now);
  if (!term.windowOpen) return refuse(v, kWindowClosed, "Ngoài thời gian đăng ký học phần!");

  ResultSet sec = rawQuery(c,
                           R"(SELECT l."KeHoachID", l."MaHP", l."NamHoc", l."HocKy", l."TrangThai", l."SL", l."SLMax",
                                     h."SoTC"
                              FROM "LopHocPhan" l JOIN "HocPhan" h ON h."MaHP" = l."MaHP"
                              WHERE l."TenLopHP" = ?)",
                           {Value::text(tenLopHP)});
  // Only the first row with this TenLopHP is used.
  if (sec.rows.empty()) return refuse(v, kNoSuchSection, "Lớp học phần " + tenLopHP + " không tồn tại!");
  const Row& s = sec.rows[0];
  v.keHoachID = toInt(s[0]);
  v.maHP = toText(s[1]);
  v.namHoc = toInt(s[2]);
  v.hocKy = toInt(s[3]);
  const int64_t soTC = toInt(s[7]);
  v.sl = toInt(s[5]);
  v.slMax = toInt(s[6]);
  if (v.namHoc != term.namHoc || v.hocKy != term.hocKy)
    return refuse(v, kOtherTerm, "Lớp học phần " + tenLopHP + " không thuộc học kỳ đang đăng ký!");
  if (toInt(s[4]) != 1)
    return refuse(v, kSectionClosed, "Lớp học phần " + tenLopHP + " đã khóa, không cho phép đăng ký!");
  // Example: SL 40 and SLMax 40 refuses with "(40/40)"; with seatRequired false the check goes on
  // to the other rules.
  if (seatRequired && v.sl >= v.slMax)
    return refuse(v, kSectionFull,
                  "Lớp học phần " + tenLopHP + " đã đủ số lượng (" + std::to_string(toInt(s[5])) + "/" +
                      std::to_string(toInt(s[6])) + ")!");

  const Value id = Value::integer(v.keHoachID), hp = Value::text(v.maHP);
  const Value nh = Value::integer(term.namHoc), hk = Value::integer(term.hocKy);
  ResultSet dup = rawQuery(c,
                           R"(SELECT l."TenLopHP" FROM "DangKy" d JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                              WHERE d."MaSV" = ? AND d."MaHP" = ? AND d."NamHoc" = ? AND d."HocKy" = ?
                                AND d."NgayDelete" IS NULL)",
                           {sv, hp, nh, hk});
  // Matches on the course, not the section, so any live section of the same course in the term
  // blocks the add.
  if (!dup.rows.empty())
    return refuse(v, kAlreadyRegistered, "Học phần đã đăng ký rồi (lớp " + toText(dup.rows[0][0]) + ")!");

  ResultSet st = rawQuery(c,
                          R"(SELECT s."SVLoai",
                                    (SELECT MAX(b."DiemMax") FROM "BangDiem" b WHERE b."MaSV" = s."MaSV" AND b."MaHP" = ?),
                                    (SELECT COUNT(*) FROM "SinhVienNganh" n JOIN "CTDT_HocPhan" p ON p."MaCTDT" = n."MaCTDT"
                                     WHERE n."MaSV" = s."MaSV" AND p."MaHP" = ?)
                             FROM "SinhVien" s WHERE s."MaSV" = ?)",
                          {hp, hp, sv});
  if (st.rows.empty()) return refuse(v, kNotAllowed, "Mã sinh viên " + maSV + " không tồn tại!");
  // A best mark of 5.5 or more counts as passed; a student with no mark row gets null, which
  // counts as not passed.
  const bool passed = !st.rows[0][1].isNull() && toFloat(st.rows[0][1]) >= 5.5;
  // SVLoai 3 may take a passed course again; such a student goes on through the remaining rules
  // and, if all pass, gets the kWarning verdict.
  const bool mayRetake = toInt(st.rows[0][0]) == 3;
  if (passed && !mayRetake) return refuse(v, kCoursePassed, "Học phần đã đạt!");
  // The count spans the programmes of all the student's majors, so the course only needs to be in
  // one of them.
  if (toInt(st.rows[0][2]) == 0)
    return refuse(v, kNotInProgramme, "Học phần " + v.maHP + " không có trong chương trình đào tạo của sinh viên!");

  // A prerequisite counts once the student has sat it with a pass mark (D).
  ResultSet pre =
      rawQuery(c,
               R"(SELECT q."MaHPTQ", h."TenHP" FROM "HocPhanTienQuyet" q JOIN "HocPhan" h ON h."MaHP" = q."MaHPTQ"
                              WHERE q."MaHP" = ? AND NOT EXISTS (SELECT 1 FROM "BangDiem" b WHERE b."MaSV" = ?
                                    AND b."MaHP" = q."MaHPTQ" AND b."DiemMax" >= 4)
                              ORDER BY q."MaHPTQ")",
               {hp, sv});
  // Only the first missing prerequisite, in MaHPTQ order, is named in the text.
  if (!pre.rows.empty())
    return refuse(v, kPrerequisiteMissing,
                  "Chưa đạt học phần tiên quyết: " + toText(pre.rows[0][0]) + " - " + toText(pre.rows[0][1]) + "!");

  ResultSet owes =
      rawQuery(c, "SELECT CASE WHEN " + owesFeesCondition("?", "?") + " THEN 1 ELSE 0 END", {sv, Value::dateTime(now)});
  // A SELECT without FROM always yields one row, so at(0) finds it.
  if (toInt(owes.rows.at(0).at(0)) != 0)
    return refuse(v, kFeesOwed, "Sinh viên còn nợ học phí các học kỳ trước, không được đăng ký học phần!");

  // Periods TietBD .. TietBD+SoTiet-1 of the same day of the same week meet.
  // Walked from the student's few live registrations of the term, each
  // meeting looked up among the new section's by (section, week, day) in
  // one covering index: CROSS JOIN keeps SQLite's order, which would
  // otherwise start from the (week, day) index and visit every meeting of
  // the university on that day.
  ResultSet clash = rawQuery(c,
                             R"(SELECT r."TenLopHP" FROM "DangKy" d
                                CROSS JOIN "LichHoc" b
                                CROSS JOIN "LichHoc" a
                                JOIN "LopHocPhan" r ON r."KeHoachID" = b."KeHoachID"
                                WHERE a."KeHoachID" = ? AND d."MaSV" = ? AND d."NgayDelete" IS NULL
                                  AND d."NamHoc" = ? AND d."HocKy" = ?
                                  AND b."KeHoachID" = d."KeHoachID" AND b."KeHoachID" <> a."KeHoachID"
                                  AND a."TuanID" = b."TuanID" AND a."Thu" = b."Thu"
                                  AND a."TietBD" < b."TietBD" + b."SoTiet" AND b."TietBD" < a."TietBD" + a."SoTiet"
                                ORDER BY r."TenLopHP" LIMIT 1)",
                             {id, sv, nh, hk});
  // The overlap test treats periods as half-open ranges: periods 1–3 (TietBD 1, SoTiet 3) and a
  // meeting starting at period 4 do not clash, since 4 < 1 + 3 fails, while one starting at 3
  // does.
  if (!clash.rows.empty())
    return refuse(v, kTimetableClash, "Trùng lịch học với lớp học phần " + toText(clash.rows[0][0]) + "!");

  ResultSet credits =
      rawQuery(c,
               R"(SELECT COALESCE(SUM(h."SoTC"), 0) FROM "DangKy" d JOIN "HocPhan" h ON h."MaHP" = d."MaHP"
                                  WHERE d."MaSV" = ? AND d."NamHoc" = ? AND d."HocKy" = ? AND d."NgayDelete" IS NULL)",
               {sv, nh, hk});
  // The new section's credits are added to the live ones, e.g. 18 held plus 3 gives 21, which
  // against a maximum of 20 refuses with "(21/20 tín chỉ)". A maxCredits of 0 or less turns the
  // limit off.
  int64_t have = toInt(credits.rows.at(0).at(0)) + soTC;
  if (term.maxCredits > 0 && have > term.maxCredits) return refuse(v, kCreditLimit, creditsText(have, term.maxCredits));

  // Reached only by a student allowed to retake a passed course, since others were refused above.
  if (passed) return refuse(v, kWarning, "Cảnh báo: Học phần đã đạt, đăng ký học lại để cải thiện điểm.");
  return v;
}

int64_t enrol(store::Connection& c, const std::string& maSV, const AddVerdict& v, const DateTime& now,
              const std::string& hostName) {
  // The seat is taken by the conditional update, so no interleaving of
  // adds can pass SLMax; the partial unique indexes of "DangKy" keep a
  // student from holding a course twice whatever the timing.
  int64_t taken = execute(c,
                          R"(UPDATE "LopHocPhan" SET "SL" = "SL" + 1
                             WHERE "KeHoachID" = ? AND "SL" < "SLMax" AND "TrangThai" = 1)",
                          {Value::integer(v.keHoachID)});
  // taken is 0 when the section filled or was closed after the check; the function then returns
  // before inserting anything.
  if (taken != 1) return 0;
  // The new row is live (TrangThai 1), with Duyet and CT both false, in the verdict's term.
  execute(c,
          R"(INSERT INTO "DangKy" ("MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "TrangThai", "Duyet", "CT",
                                   "NgayInsert", "HostName")
             VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?))",
          {Value::text(maSV), Value::integer(v.keHoachID), Value::text(v.maHP), Value::integer(v.namHoc),
           Value::integer(v.hocKy), Value::boolean(false), Value::boolean(false), Value::dateTime(now),
           Value::text(hostName)});
  // Read right after the insert, on the same connection, before the waiting-list update runs.
  const int64_t id = c.lastInsertId();
  // A course held is waited for no longer, in any of its sections.
  execute(c,
          R"(UPDATE "DangKyCho" SET "TrangThai" = 2, "NgayXuLy" = ?, "LyDo" = ?
             WHERE "MaSV" = ? AND "MaHP" = ? AND "NamHoc" = ? AND "HocKy" = ? AND "TrangThai" = 0)",
          {Value::dateTime(now), Value::text("Đã đăng ký học phần " + v.maHP + "."), Value::text(maSV),
           Value::text(v.maHP), Value::integer(v.namHoc), Value::integer(v.hocKy)});
  return id;
}

}  // namespace qzv::procs::reg
