/*
 * Drives the seeding of the demo university and holds helpers shared by the seeding steps: date
 * formatting, a string hash that turns a student code and a tag into a reproducible seed, mark
 * generation and the grade scales. seedDemo builds a World over one write connection, runs the
 * seeding steps in a fixed order in a single transaction and sums the rows they report. markOf
 * derives every mark from the student, the course and the options' seed, so any step that asks
 * again for the same student, course and term gets the same mark. hasUniversityData lets callers
 * check beforehand whether the tables are already filled.
 */
#include "server/seed/seed.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "server/seed/world.h"
#include "server/store/identity.h"

namespace qzv::seed {

// Entries follow student-code order; entry i belongs to student 21000001 + i, and the seeding code
// indexes a parallel table by the same position.
const std::vector<DemoAccount>& demoAccounts() {
  static const std::vector<DemoAccount> list = {
      {"21000001", "05/09/2004", "HocTap@2026",
       "strong password: registers, drops, re-examination, summer, library loans, research work in every state"},
      {"21000002", "12/03/2004", "21000002", "initial password (the student code): must change it first"},
      {"21000003", "23/11/2003", "abc123", "weak password: signs in, then is urged to change it"},
      {"21000004", "01/01/2004", "HaiNganh#2026", "two majors (second major Kế toán)"},
      {"21000005", "15/07/2005", "TiengAnh#2026", "first-year student who must take the English entry test"},
      {"21000006", "30/04/2004", "KhoaHoSo#2026", "profile declared complete (SVXN 1): profile locked"},
      {"21000007", "02/09/2004", "DaDuyet#2026", "profile approved by the university (SVXN 2)"},
  };
  return list;
}

DateTime localToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
  localtime_r(&now, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string displayDate(const DateTime& d) {
  char buf[16];
  // Same dd/mm/yyyy shape that sign-in expects, e.g. 5 September 2004 becomes "05/09/2004".
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
  return buf;
}

std::string displayDateTime(const DateTime& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", d.day, d.month, d.year, d.hour, d.minute);
  return buf;
}

// Each byte is XORed in and then multiplied. The extra 0xff after each string keeps ("ab","c") and
// ("a","bc") from hashing alike. The final pass through Random spreads the bits, so close inputs
// give unrelated seeds.
uint64_t stableHash(const std::string& a, const std::string& b, uint64_t salt) {
  uint64_t h = 1469598103934665603ULL ^ salt;
  auto eat = [&](const std::string& s) {
    for (unsigned char ch : s) {
      h ^= ch;
      h *= 1099511628211ULL;
    }
    h ^= 0xff;
    h *= 1099511628211ULL;
  };
  eat(a);
  eat(b);
  Random r(h);
  return r.next();
}

// Linear search; an unknown code falls back to the first faculty, so faculties must not be empty.
const Faculty& World::faculty(const std::string& maDV) const {
  for (const auto& f : faculties)
    if (f.maDV == maDV) return f;
  return faculties.front();
}

// e.g. maNganh "7480201" and cohort 2023 give "7480201_K2023".
std::string World::maCTDT(int major, int cohort) const {
  return majors[static_cast<size_t>(major)].maNganh + "_K" + std::to_string(cohort);
}

std::vector<const PlanEntry*> World::coursesIn(int major, int cohort, const Term& t) const {
  std::vector<const PlanEntry*> out;
  int s = programmeSemester(cohort, t);
  // Summer terms and semesters outside 1..8 give an empty list. The pointers refer into the
  // major's plan and remain usable only while that plan is not changed.
  if (t.hocKy == 3 || s < 1 || s > 8) return out;
  for (const auto& e : majors[static_cast<size_t>(major)].plan)
    if (e.semester == s) out.push_back(&e);
  return out;
}

Mark markOf(const World& w, const Student& s, const std::string& maHP, const Term& t) {
  // r depends on both the student and the course, while ability depends only on the student, so
  // one student's marks cluster around a personal level.
  Random r(stableHash(s.maSV, maHP, w.options.seed));
  // Each student has an ability around 7; each course adds its own luck.
  Random ability(stableHash(s.maSV, "ability", w.options.seed));
  // The average of two uniforms keeps base in 5.2..8.8 with a mean of 7.0. d1 then adds up to
  // ±3.3: with base 7.0 and draws 0.2, 0.5 and 0.4, d1 = 7.0 − 0.4 × 2.2 = 6.12, stored as 6.1.
  double base = 5.2 + 3.6 * (ability.unit() + ability.unit()) / 2.0;
  double d1 = base + (r.unit() + r.unit() + r.unit() - 1.5) * 2.2;
  Mark m;
  m.diem1 = std::round(std::clamp(d1, 0.0, 10.0) * 10.0) / 10.0;
  // The first demo account failed the first course of the last term, so
  // that re-examination registration has something to show.
  if (s.demo == 1 && t == w.cal.reexam) {
    auto list = w.coursesIn(s.major, s.cohort, t);
    if (!list.empty() && list.front()->maHP == maHP) m.diem1 = 3.0;
  }
  // The graduating account passed everything.
  if (s.graduate) m.diem1 = std::max(m.diem1, 5.5);
  // A fail in the re-examination term gets no second mark, so it is still open to re-examination.
  // Elsewhere diem2 is at least diem1 + 1; for example 3.2 gives a value between 4.2 and 8.2.
  if (m.diem1 < 4.0 && !(t == w.cal.reexam)) {
    m.hasDiem2 = true;
    m.diem2 = std::round(std::clamp(m.diem1 + 1.0 + r.unit() * 4.0, 0.0, 10.0) * 10.0) / 10.0;
  }
  return m;
}

// Thresholds are tested from the top and the first match wins, e.g. 6.9 is "C+" and 7.0 is "B".
std::string letterGrade(double d) {
  if (d >= 8.5) return "A";
  if (d >= 8.0) return "B+";
  if (d >= 7.0) return "B";
  if (d >= 6.5) return "C+";
  if (d >= 5.5) return "C";
  if (d >= 5.0) return "D+";
  if (d >= 4.0) return "D";
  return "F";
}

// Uses the same bands as letterGrade, so 7.0 gives "B" and 3.0.
double gradePoint(double d) {
  if (d >= 8.5) return 4.0;
  if (d >= 8.0) return 3.5;
  if (d >= 7.0) return 3.0;
  if (d >= 6.5) return 2.5;
  if (d >= 5.5) return 2.0;
  if (d >= 5.0) return 1.5;
  if (d >= 4.0) return 1.0;
  return 0.0;
}

bool hasUniversityData(store::Database& db) {
  bool any = false;
  db.read([&](store::Connection& c) {
    // || short-circuits, so SinhVien is counted only when HeThong is empty.
    any = c.query("SELECT count(*) FROM \"HeThong\"").rows[0][0].asInteger() > 0 ||
          c.query("SELECT count(*) FROM \"SinhVien\"").rows[0][0].asInteger() > 0;
  });
  return any;
}

SeedReport seedDemo(store::Database& db, const SeedOptions& options) {
  auto start = std::chrono::steady_clock::now();
  SeedReport report;
  DateTime today = options.today ? *options.today : localToday();
  // Keeps only year, month and day, so a caller-given today that carries a time still yields the
  // same calendar.
  today = DateTime{today.year, today.month, today.day};
  db.write([&](store::Connection& c) {
    // The whole university is one transaction: on SQLite keep all its pages
    // in memory until the commit instead of spilling them into the WAL.
    bool sqlite = c.dialect() == store::Dialect::Sqlite;
    // Puts the smaller cache size back when the transaction lambda exits, including when a seeding
    // step throws. The destructor swallows errors because it must not throw during unwinding.
    struct CacheSize {
      store::Connection& c;
      bool on;
      ~CacheSize() {
        try {
          if (on) c.executeScript("PRAGMA cache_size=-131072");
        } catch (...) {
          // Only the cache size is lost: nothing to report.
        }
      }
    } restore{c, sqlite};
    if (sqlite) c.executeScript("PRAGMA cache_size=-1048576");
    World w(c, options, today);
    // Each step receives the same World, so the order of these calls is part of the output.
    seedReference(w);
    seedAcademic(w);
    seedTeaching(w);
    seedSummer(w);
    seedDocuments(w);
    seedResearch(w);
    seedResearchWork(w);
    seedRecords(w);
    seedFiles(w);
    // Called last, after every table has its rows.
    store::resetIdentitySequences(c);
    report.students = static_cast<int>(w.students.size());
    // w.rows is the sum of the counts each step added after flushing.
    report.rows = w.rows;
  });
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

}  // namespace qzv::seed
