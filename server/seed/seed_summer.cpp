// What the summer, re-examination and English test tabs show a new user:
// summer classes (morning and afternoon) of the first courses of every
// programme; the first demo account's re-examination term with D grades
// to register, a "P" and one past the three-day limit; the approved-profile
// account with a D and unpaid fees; test slots for the English plans.
#include <algorithm>
#include <cstdio>
#include <set>

#include "server/seed/bulk_insert.h"
#include "server/seed/values.h"
#include "server/seed/world.h"
#include "server/store/dialect.h"

namespace qzv::seed {

using namespace values;

namespace {

ResultSet query(World& w, std::string_view sql, const std::vector<Value>& params = {}) {
  return w.c.query(store::bindMarkers(w.c.dialect(), sql), params);
}

void exec(World& w, std::string_view sql, const std::vector<Value>& params = {}) {
  w.c.execute(store::bindMarkers(w.c.dialect(), sql), params);
}

int64_t nextId(World& w, const char* table, const char* column) {
  auto rs = query(w, std::string("SELECT COALESCE(MAX(\"") + column + "\"), 0) FROM \"" + table + "\"");
  return rs.rows.at(0).at(0).asInteger() + 1;
}

const Student* demo(const World& w, int n) {
  for (const auto& s : w.students)
    if (s.demo == n) return &s;
  return nullptr;
}

void summerClasses(World& w) {
  const Term summer = termOf(w.cal.summerYear, 3);
  std::set<std::string> courses;
  for (const Major& m : w.majors) {
    int taken = 0;
    for (const PlanEntry& e : m.plan)
      if (e.semester <= 4 && e.nhomTC.empty() && taken < 6 && courses.insert(e.maHP).second) ++taken;
  }
  // Seats enough for a rush of the whole university on a few courses.
  const int seats = std::max(40, static_cast<int>(w.students.size()) / 10);
  int64_t id = nextId(w, "LopHocPhan", "KeHoachID");
  BulkInsert lhp(w.c, "LopHocPhan",
                 {"KeHoachID", "TenLopHP", "MaHP", "NamHoc", "HocKy", "Buoi", "IDCB", "SLMax", "SL", "TrangThai",
                  "HocPhi", "NgayInsert"});
  for (const std::string& maHP : courses) {
    const Course& c = w.course(maHP);
    const Faculty& f = w.faculty(c.maDV);
    for (int buoi = 1; buoi <= 2; ++buoi) {
      char name[64];
      std::snprintf(name, sizeof name, "%s.%02d3.%02d", maHP.c_str(), summer.namHoc % 100, buoi);
      lhp.add({I(id++), T(name), T(maHP), I(summer.namHoc), I(3), I(buoi),
               f.lecturers.empty() ? N() : T(f.lecturers[static_cast<size_t>(buoi) % f.lecturers.size()]), I(seats),
               I(0), I(1), F(450000.0 * c.soTC), D(addDays(w.cal.today, -6))});
    }
  }
  lhp.flush();
  w.rows += lhp.count();
}

// A second sitting of the section on `day`, replacing any.
void secondSitting(World& w, int64_t keHoachID, const DateTime& day) {
  exec(w, R"(DELETE FROM "LichThi" WHERE "KeHoachID" = ? AND "LanThi" = 2)", {I(keHoachID)});
  exec(w, R"(INSERT INTO "LichThi" ("KeHoachID", "LanThi", "Ngay", "Buoi", "MaPhong") VALUES (?, 2, ?, 1, NULL))",
       {I(keHoachID), D(day)});
}

void mark(World& w, int64_t bangDiemID, double diem, const char* chu, double so) {
  exec(w,
       R"(UPDATE "BangDiem" SET "Diem1" = ?, "DiemMax" = ?, "DiemChu" = ?, "DiemSo" = ?, "Diem2" = NULL, "Thi2" = NULL
          WHERE "BangDiemID" = ?)",
       {F(diem), F(diem), T(chu), F(so), I(bangDiemID)});
}

// The student's marks of the re-examination term: failed ones (kept as
// they are) or the others.
std::vector<std::pair<int64_t, int64_t>> reexamMarks(World& w, const Student& s, bool failed) {
  auto rs = query(w,
                  std::string(R"(SELECT "BangDiemID", "KeHoachID" FROM "BangDiem" WHERE "MaSV" = ? AND "NamHoc" = ?
                                   AND "HocKy" = ? AND "DiemMax" )") +
                      (failed ? "<" : ">=") + R"( 4 ORDER BY "KeHoachID")",
                  {T(s.maSV), I(w.cal.reexam.namHoc), I(w.cal.reexam.hocKy)});
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const Row& r : rs.rows) out.emplace_back(r[0].asInteger(), r[1].asInteger());
  return out;
}

void reexaminations(World& w) {
  const DateTime& today = w.cal.today;
  const DateTime ahead = atTime(addDays(today, 10), 7, 30);
  if (const Student* s = demo(w, 1)) {
    // A failed course keeps its F (registrable too).
    for (const auto& f : reexamMarks(w, *s, true)) secondSitting(w, f.second, ahead);
    auto marks = reexamMarks(w, *s, false);
    // One passed course stays as it is when there are enough.
    const std::size_t b = marks.size() >= 5 ? 1 : 0;
    if (marks.size() > b) {
      mark(w, marks[b].first, 4.6, "D", 1.0);
      secondSitting(w, marks[b].second, ahead);
    }
    if (marks.size() > b + 1) {
      mark(w, marks[b + 1].first, 5.2, "D+", 1.5);
      secondSitting(w, marks[b + 1].second, atTime(addDays(today, 12), 13, 30));
    }
    if (marks.size() > b + 2) {
      mark(w, marks[b + 2].first, 7.0, "P", 0.0);
      secondSitting(w, marks[b + 2].second, ahead);
    }
    if (marks.size() > b + 3) {
      // Two days ahead: past the three-day limit.
      mark(w, marks[b + 3].first, 4.2, "D", 1.0);
      secondSitting(w, marks[b + 3].second, atTime(addDays(today, 2), 7, 30));
    }
    // Fees of the ended terms are paid, so nothing but the rules above decides.
    // The term in progress keeps what it owes (the fees tab shows it).
    exec(w, R"(UPDATE "HocPhi" SET "DaNop" = "SoTien" WHERE "MaSV" = ? AND NOT ("NamHoc" = ? AND "HocKy" = ?))",
         {T(s->maSV), I(w.cal.study.namHoc), I(w.cal.study.hocKy)});
  }
  if (const Student* s = demo(w, 7)) {
    auto marks = reexamMarks(w, *s, false);
    // The sitting's date is left alone: the section may be one of the first
    // account's, whose dates above make its cases.
    if (!marks.empty()) mark(w, marks[0].first, 4.4, "D", 1.0);
    exec(w,
         R"(INSERT INTO "HocPhi" ("MaSV", "NamHoc", "HocKy", "NoiDung", "SoTien", "DaNop") VALUES (?, ?, ?, ?, ?, 0))",
         {T(s->maSV), I(w.cal.reexam.namHoc), I(w.cal.reexam.hocKy), T("Học phí còn nợ"), F(1350000)});
  }
}

void englishSlots(World& w) {
  const DateTime& today = w.cal.today;
  // A plan still shown whose registration closed (first day in two days).
  exec(w,
       R"(INSERT INTO "KeHoachNLTA" ("KeHoachID", "NamHoc", "HocKy", "MaHP", "TSCauDoc", "MinDoc", "TSCauNghe",
                                     "MinNghe", "BatDau", "NgayThi", "KetThuc", "SLMax", "ThongBao")
          VALUES (3, ?, ?, 'ENG101', 40, 10, 40, 10, ?, ?, ?, 100, ?))",
       {I(w.cal.study.namHoc), I(w.cal.study.hocKy), D(atTime(addDays(today, -20), 7, 0)),
        D(atTime(addDays(today, 2), 7, 30)), D(atTime(addDays(today, 30), 17, 0)),
        T("Đợt kiểm tra bổ sung: đã hết hạn đăng ký.")});
  const int per = std::max(60, static_cast<int>(w.students.size()) / 16 + 1);
  BulkInsert slots(w.c, "LichThiNLTA", {"KeHoachID", "NgayThi", "BuoiThi", "CaThi", "PhongThi", "SLMax", "SL"});
  struct S {
    int plan, day, hour, minute, buoi, ca;
  };
  const std::vector<std::string>& rooms = w.rooms;
  int r = 0;
  for (S s : std::vector<S>{{2, 20, 7, 30, 1, 1},
                            {2, 20, 9, 30, 1, 2},
                            {2, 20, 13, 30, 2, 3},
                            {2, 21, 7, 30, 1, 1},
                            {3, 2, 7, 30, 1, 1}})
    for (int k = 0; k < 2; ++k, ++r)
      slots.add({I(s.plan), D(atTime(addDays(today, s.day), s.hour, s.minute)), I(s.buoi), I(s.ca),
                 rooms.empty() ? N() : T(rooms[static_cast<size_t>(r) % rooms.size()]), I(per), I(0)});
  slots.flush();
  w.rows += slots.count() + 1;
}

}  // namespace

void seedSummer(World& w) {
  summerClasses(w);
  reexaminations(w);
  englishSlots(w);
}

}  // namespace qzv::seed
