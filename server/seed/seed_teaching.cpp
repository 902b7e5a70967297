// Class sections term by term: past terms with registrations, marks, fees
// and exam slots; the term in progress with its timetable; the term open
// for registration with empty sections. Then summer wishes and the English
// entry test.
#include <cmath>
#include <cstdio>

#include "server/seed/bulk_insert.h"
#include "server/seed/world.h"
#include "server/seed/values.h"

namespace qzv::seed {

using namespace values;

namespace {


// Fee charged per credit, so a section's HocPhi and each student's fee is soTC times this value; a
// 3-credit course costs 1,350,000.
constexpr double kFeePerCredit = 450000;

// Past terms get registrations, paid fees, marks and two exam sittings; the Study term gets a
// timetable, registrations, partly paid fees and a first sitting; the Registration term gets
// sections with a timetable and no students.
enum class Phase { Past, Study, Registration };

// One BulkInsert per table; term flushes lhp after each course, and the child tables are flushed
// once at the end by flushChildren.
struct Sinks {
  explicit Sinks(store::Connection& c)
      : lhp(c, "LopHocPhan", {"KeHoachID", "TenLopHP", "MaHP", "NamHoc", "HocKy", "MaLop", "Buoi", "IDCB", "SLMax",
                              "SL", "TrangThai", "HocPhi", "NgayInsert"}),
        lich(c, "LichHoc", {"KeHoachID", "TuanID", "Thu", "Ngay", "Buoi", "TietBD", "SoTiet", "MaPhong", "IDCB"}),
        dk(c, "DangKy", {"ID", "MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "TrangThai", "Duyet", "USDuyet", "CT",
                         "NgayInsert", "HostName"}),
        diem(c, "BangDiem", {"BangDiemID", "MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "BoPhan", "Thi1", "Diem1",
                             "Thi2", "Diem2", "DiemMax", "DiemChu", "DiemSo", "NgayInsert"}),
        phi(c, "HocPhi", {"MaSV", "NamHoc", "HocKy", "KeHoachID", "NoiDung", "SoTien", "DaNop", "NgayNop"}),
        thi(c, "LichThi", {"KeHoachID", "LanThi", "Ngay", "Buoi", "MaPhong"}) {}
  BulkInsert lhp, lich, dk, diem, phi, thi;
  // lhp is left out because term has already flushed it course by course.
  void flushChildren() {
    for (BulkInsert* b : {&lich, &dk, &diem, &phi, &thi}) b->flush();
  }
  // Summed into World::rows after every term has been written.
  int64_t count() const {
    return lhp.count() + lich.count() + dk.count() + diem.count() + phi.count() + thi.count();
  }
};

// Builds a section name from course code, the last two digits of the year, the term and the
// section number; course X, year 2023, term 1, section 2 gives "X.231.02".
std::string sectionName(const std::string& maHP, const Term& t, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s.%02d%d.%02d", maHP.c_str(), t.namHoc % 100, t.hocKy, n);
  return buf;
}

// The ID counters are passed by reference so KeHoachID, DangKy ID and BangDiemID values keep
// rising across terms and never repeat.
void term(World& w, Sinks& out, const Term& t, Phase phase, int64_t& keHoachID, int64_t& dangKyID,
          int64_t& bangDiemID) {
  // Who takes what, and where the course sits in its semester (its weekday).
  std::map<std::string, std::vector<size_t>> takers;
  // emplace keeps the first index seen, so a course's weekday comes from the first student whose
  // list holds it, even if later students have it elsewhere.
  std::map<std::string, int> position;
  for (size_t i = 0; i < w.students.size(); ++i) {
    const Student& s = w.students[i];
    auto list = w.coursesIn(s.major, s.cohort, t);
    for (size_t p = 0; p < list.size(); ++p) {
      takers[list[p]->maHP].push_back(i);
      position.emplace(list[p]->maHP, static_cast<int>(p));
    }
  }
  // at throws if the calendar built no weeks for this term.
  const auto& weeks = w.weeks.at({t.namHoc, t.hocKy});
  // Every registration of the term carries the same timestamp, 25 days before the term starts at
  // 09:00.
  DateTime registered = atTime(addDays(t.batDau, -25), 9, 0);
  for (const auto& [maHP, list] : takers) {
    const Course& course = w.course(maHP);
    const auto& lecturers = w.faculty(course.maDV).lecturers;
    int perSection = phase == Phase::Registration ? 50 : 55;
    // Section count is ceil(takers / perSection) and at least 1; 120 takers at 55 per section
    // gives ceil(2.18) = 3.
    int k = std::max(1, static_cast<int>(std::ceil(list.size() / static_cast<double>(perSection))));
    std::vector<int64_t> ids;
    std::vector<int> counts(static_cast<size_t>(k), 0);
    // Students are dealt round-robin, so 120 takers over 3 sections give SL 40, 40, 40; the same q
    // % k decides each student's section below, so SL matches the DangKy rows. Registration-term
    // sections stay at 0.
    if (phase != Phase::Registration)
      for (size_t q = 0; q < list.size(); ++q) counts[q % static_cast<size_t>(k)]++;
    int pos = position[maHP];
    for (int j = 0; j < k; ++j) {
      int64_t id = ++keHoachID;
      ids.push_back(id);
      // Sections alternate morning (1) and afternoon (2).
      int buoi = 1 + j % 2;
      // The lecturer comes from a hash of course and section number, so the second loop picks the
      // same IDCB again without storing it.
      std::string idcb = lecturers[static_cast<size_t>(stableHash(maHP, std::to_string(j)) % lecturers.size())];
      // SLMax is 60, or 60, 70, 80 in turn for registration-term sections.
      int slMax = 60 + (phase == Phase::Registration ? 10 * (j % 3) : 0);
      out.lhp.add({I(id), T(sectionName(maHP, t, j + 1)), T(maHP), I(t.namHoc), I(t.hocKy), N(), I(buoi), T(idcb),
                   I(slMax), I(counts[static_cast<size_t>(j)]), I(phase == Phase::Registration ? 1 : 2),
                   F(course.soTC * kFeePerCredit), D(addDays(t.batDau, -40))});
    }
    // Children reference these sections: send them first.
    out.lhp.flush();
    // Second pass: timetable and exam rows for the sections just flushed.
    for (int j = 0; j < k; ++j) {
      int64_t id = ids[static_cast<size_t>(j)];
      int buoi = 1 + j % 2;
      const std::string& phong = w.rooms[static_cast<size_t>(id) % w.rooms.size()];
      std::string idcb = lecturers[static_cast<size_t>(stableHash(maHP, std::to_string(j)) % lecturers.size())];
      if (phase != Phase::Past) {
        // thu 2 is Monday (pos 0), and addDays(Monday, thu - 2) lands on that weekday.
        int thu = 2 + pos;
        // Classes meet every week until the exam period begins.
        size_t teaching = 0;
        while (teaching < weeks.size() && dayNumber(weeks[teaching].second) + 6 < dayNumber(t.ketThuc) - 24) ++teaching;
        // teaching counts the weeks whose Sunday (Monday + 6) falls before ketThuc - 24, the first
        // exam day; classes meet in each of those weeks.
        for (size_t wk = 0; wk < teaching; ++wk) {
          DateTime ngay = addDays(weeks[wk].second, thu - 2);
          // Three periods from period 1 in the morning or period 7 in the afternoon.
          out.lich.add({I(id), I(weeks[wk].first), I(thu), D(ngay), I(buoi), I(buoi == 1 ? 1 : 7), I(3), T(phong),
                        T(idcb)});
        }
      }
      if (phase != Phase::Registration) {
        // First sittings are spread by position: positions 0, 1, 2 sit 24, 22 and 20 days before
        // the term ends, at 07:30 or 13:30 by session.
        DateTime exam1 = addDays(t.ketThuc, -24 + pos * 2);
        out.thi.add({I(id), I(1), D(atTime(exam1, buoi == 1 ? 7 : 13, 30)), I(buoi), T(phong)});
        // The re-examination term's second sitting comes after the
        // re-examination window that is open around today.
        if (t == w.cal.reexam)
          out.thi.add({I(id), I(2), D(atTime(addDays(w.cal.today, 18 + pos), 7, 30)), I(1), T(phong)});
        else if (phase == Phase::Past)
          out.thi.add({I(id), I(2), D(atTime(addDays(t.ketThuc, -6 + pos), 7, 30)), I(1), T(phong)});
      }
    }
    // Registration-term sections get no registrations, fees or marks.
    if (phase == Phase::Registration) continue;
    for (size_t q = 0; q < list.size(); ++q) {
      const Student& s = w.students[list[q]];
      int64_t id = ids[q % static_cast<size_t>(k)];
      out.dk.add({I(++dangKyID), T(s.maSV), I(id), T(maHP), I(t.namHoc), I(t.hocKy), I(2), B(true),
                  T("Duyệt " + displayDate(addDays(t.batDau, -10))), B(true), D(registered), T("SEED")});
      double fee = course.soTC * kFeePerCredit;
      // Past terms are always paid; otherwise a hash salted with 7 marks about seven in ten
      // registrations paid, the same ones on every run.
      bool paid = phase == Phase::Past || stableHash(s.maSV, maHP, 7) % 10 < 7;
      // An unpaid fee keeps DaNop 0 and a null NgayNop.
      out.phi.add({T(s.maSV), I(t.namHoc), I(t.hocKy), I(id), T("Học phí " + course.ten), F(fee), F(paid ? fee : 0),
                   paid ? D(addDays(t.batDau, 20)) : N()});
      if (phase == Phase::Past) {
        // DiemMax is the better sitting; Thi2 and Diem2 stay null when there was no second
        // sitting.
        Mark m = markOf(w, s, maHP, t);
        double best = m.best();
        out.diem.add({I(++bangDiemID), T(s.maSV), I(id), T(maHP), I(t.namHoc), I(t.hocKy), T("Tổng hợp"), T("L1"),
                      F(m.diem1), m.hasDiem2 ? T("L2") : N(), m.hasDiem2 ? F(m.diem2) : N(), F(best),
                      T(letterGrade(best)), F(gradePoint(best)), D(addDays(t.ketThuc, -2))});
      }
    }
  }
}

// Terms are walked in calendar order, skipping summer terms (hocKy 3) and any term starting after
// the registration term, so KeHoachID numbers run from 1 in term order.
void sections(World& w) {
  Sinks out(w.c);
  int64_t keHoachID = 0, dangKyID = 0, bangDiemID = 0;
  for (const auto& t : w.cal.terms) {
    if (t.hocKy == 3 || dayNumber(t.batDau) > dayNumber(w.cal.registration.batDau)) continue;
    Phase phase = t == w.cal.study ? Phase::Study : t == w.cal.registration ? Phase::Registration : Phase::Past;
    term(w, out, t, phase, keHoachID, dangKyID, bangDiemID);
  }
  // Runs only after every section has been flushed, since the child rows reference KeHoachID.
  out.flushChildren();
  w.rows += out.count();

  // The first demo account already holds one section of the registration
  // term, so dropping can be shown at once.
  const Student& demo = w.students.front();
  auto next = w.coursesIn(demo.major, demo.cohort, w.cal.registration);
  if (!next.empty()) {
    // The section's ID is looked up by its name; the placeholder is ? for SQLite and $1 otherwise.
    auto rs = w.c.query("SELECT \"KeHoachID\" FROM \"LopHocPhan\" WHERE \"TenLopHP\" = " +
                            std::string(w.c.dialect() == store::Dialect::Sqlite ? "?" : "$1"),
                        {T(sectionName(next.front()->maHP, w.cal.registration, 1))});
    if (!rs.rows.empty()) {
      int64_t id = rs.rows[0][0].asInteger();
      // A separate insert without USDuyet; TrangThai 1 and Duyet false leave the registration
      // pending.
      BulkInsert dk(w.c, "DangKy", {"ID", "MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "TrangThai", "Duyet", "CT",
                                    "NgayInsert", "HostName"});
      dk.add({I(++dangKyID), T(demo.maSV), I(id), T(next.front()->maHP), I(w.cal.registration.namHoc),
              I(w.cal.registration.hocKy), I(1), B(false), B(false), D(atTime(addDays(w.cal.today, -2), 9, 15)),
              T("SEED")});
      dk.flush();
      // SL is raised by one so the section count agrees with the single registration just added.
      w.c.execute(std::string("UPDATE \"LopHocPhan\" SET \"SL\" = \"SL\" + 1 WHERE \"KeHoachID\" = ") +
                      (w.c.dialect() == store::Dialect::Sqlite ? "?" : "$1"),
                  {I(id)});
      w.rows += 1;
    }
  }
}

// Adds one summer-class wish for the demo student, two English test plans, three conversion rows
// and first-sitting results.
void summerAndEnglish(World& w) {
  const Student& demo = w.students.front();
  BulkInsert he(w.c, "DangKyHocHe", {"MaSV", "MaHP", "NamHoc", "Buoi", "TrangThai", "NgayInsert", "HostName"});
  he.add({T(demo.maSV), T("TOAN102"), I(w.cal.summerYear), I(1), I(0), D(atTime(addDays(w.cal.today, -1), 10, 0)),
          T("SEED")});
  he.flush();
  w.rows += he.count();

  const DateTime& today = w.cal.today;
  BulkInsert kh(w.c, "KeHoachNLTA", {"KeHoachID", "NamHoc", "HocKy", "MaHP", "TSCauDoc", "MinDoc", "TSCauNghe",
                                     "MinNghe", "BatDau", "NgayThi", "KetThuc", "SLMax", "ThongBao"});
  // Plan 1 sits in the re-examination term and is long closed (opened 200 days ago, exam 180 days
  // ago, closed 150 days ago); plan 2 opened 10 days ago and its exam is 20 days ahead.
  kh.add({I(1), I(w.cal.reexam.namHoc), I(w.cal.reexam.hocKy), T("ENG101"), I(40), I(10), I(40), I(10),
          D(atTime(addDays(today, -200), 7, 0)), D(atTime(addDays(today, -180), 7, 30)),
          D(atTime(addDays(today, -150), 17, 0)), I(500), T("Kiểm tra năng lực tiếng Anh đầu khóa - đợt 1.")});
  // SLMax is a quarter of the students with a floor of 200; 2000 students give 500.
  kh.add({I(2), I(w.cal.study.namHoc), I(w.cal.study.hocKy), T("ENG101"), I(40), I(10), I(40), I(10),
          D(atTime(addDays(today, -10), 7, 0)), D(atTime(addDays(today, 20), 7, 30)),
          D(atTime(addDays(today, 45), 17, 0)), I(std::max<int>(200, static_cast<int>(w.students.size()) / 4)),
          T("{\\rtf1\\ansi KIỂM TRA NĂNG LỰC TIẾNG ANH ĐẦU KHÓA\\par Sinh viên khóa mới đăng ký dự kiểm tra trước "
            "ngày thi 3 ngày. Kết quả được chuyển điểm học phần Tiếng Anh 1.}")});
  kh.flush();
  BulkInsert qd(w.c, "QuiDoiNLTA", {"ID", "MaxDoc", "MaxNghe", "MinTB", "TA1", "TA2", "TA3", "TA4"});
  // Three rows with rising MinTB thresholds 50, 65, 80 and larger TA values.
  qd.add({I(1), F(40), F(40), F(50), F(5), F(0), F(0), F(0)});
  qd.add({I(2), F(40), F(40), F(65), F(7), F(5), F(0), F(0)});
  qd.add({I(3), F(40), F(40), F(80), F(9), F(7), F(5), F(0)});
  qd.flush();
  // Results of the first sitting for some students who had to take it.
  BulkInsert bd(w.c, "BangDiemNLTA", {"KeHoachID", "MaSV", "MaHP", "DatDoc", "TLDoc", "DatNghe", "TLNghe", "TLChung",
                                      "NgayThi", "BuoiThi", "CaThi", "PhongThi", "GhiChu", "NgayInsert", "HostName"});
  int n = 0;
  for (const auto& s : w.students) {
    // n is raised only for non-demo students who must take the test, so the first 60 such students
    // get results.
    if (s.demo || !s.nlta || ++n > 60) continue;
    // Seeded per student from the options seed, so scores do not depend on the order of other
    // random draws.
    Random r(stableHash(s.maSV, "nlta-score", w.options.seed));
    int doc = r.between(8, 40), nghe = r.between(8, 40);
    // Scores become percentages of 40 questions; reading 30 and listening 20 give 75, 50 and
    // TLChung 62.5.
    double tlDoc = doc / 40.0 * 100, tlNghe = nghe / 40.0 * 100;
    // BuoiThi, CaThi and room cycle with n, giving rooms A101 to A108.
    bd.add({I(1), T(s.maSV), T("ENG101"), F(doc), F(tlDoc), F(nghe), F(tlNghe), F((tlDoc + tlNghe) / 2),
            D(atTime(addDays(today, -180), 7, 30)), I(1 + n % 2), I(1 + n % 4), T("A10" + std::to_string(1 + n % 8)),
            N(), D(atTime(addDays(today, -199), 9, 0)), T("SEED")});
  }
  bd.flush();
  w.rows += kh.count() + qd.count() + bd.count();
}

}  // namespace

// Sections are written before the English test data.
void seedTeaching(World& w) {
  sections(w);
  summerAndEnglish(w);
}

}  // namespace qzv::seed
