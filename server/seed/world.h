#pragma once
// What the seed steps share while they build the demo university.

#include <map>
#include <string>
#include <vector>

#include "server/seed/calendar.h"
#include "server/seed/random.h"
#include "server/seed/seed.h"
#include "server/store/connection.h"

namespace qzv::seed {

struct Faculty {
  std::string maDV, ten, shortName;
  std::vector<std::string> lecturers;  // IDCB
};

struct Course {
  std::string maHP, ten, maDV;
  int soTC = 3;
};

struct PlanEntry {
  std::string maHP;
  int semester = 1;
  std::string nhomTC;  // elective group, empty when required
};

struct Major {
  std::string maNganh, ten, maDV, shortName;
  std::vector<PlanEntry> plan;
};

struct Student {
  std::string maSV;
  int cohort = 0;
  int major = 0;
  int major2 = -1;
  std::string maLop;
  int demo = 0;  // 1.. for the demo accounts, 0 otherwise
  int nlta = 0;  // must take the English entry test
  // Has passed every course of the programme.
  bool graduate = false;
};

struct World {
  World(store::Connection& conn, const SeedOptions& o, const DateTime& today)
      : c(conn), options(o), rng(o.seed), cal(makeCalendar(today, today.year - 5)) {}

  store::Connection& c;
  SeedOptions options;
  Random rng;
  Calendar cal;
  int64_t rows = 0;

  std::vector<Faculty> faculties;
  std::vector<Course> courses;
  std::map<std::string, int> courseIndex;
  std::vector<Major> majors;
  std::vector<int> cohorts;  // oldest first
  std::vector<Student> students;
  std::vector<std::string> rooms;
  // Teaching weeks of each term, (NamHoc, HocKy) -> (TuanID, Monday).
  std::map<std::pair<int, int>, std::vector<std::pair<int, DateTime>>> weeks;

  const Course& course(const std::string& maHP) const { return courses.at(static_cast<size_t>(courseIndex.at(maHP))); }
  const Faculty& faculty(const std::string& maDV) const;
  std::string maCTDT(int major, int cohort) const;
  // The courses a student of (major, cohort) takes in a regular term.
  std::vector<const PlanEntry*> coursesIn(int major, int cohort, const Term& t) const;
};

// A stable 64-bit hash of texts and numbers (FNV-1a then mixed), for values
// that must not depend on the order the steps draw random numbers in.
uint64_t stableHash(const std::string& a, const std::string& b = {}, uint64_t salt = 0);

// Marks of one student in one course (10-point scale). The first sitting
// always exists; the second only after a failed first sitting of a term
// before the re-examination term.
struct Mark {
  double diem1 = 0;
  bool hasDiem2 = false;
  double diem2 = 0;
  double best() const { return hasDiem2 && diem2 > diem1 ? diem2 : diem1; }
};
Mark markOf(const World& w, const Student& s, const std::string& maHP, const Term& t);
std::string letterGrade(double diem);
double gradePoint(double diem);

// Steps, in order.
void seedReference(World& w);
void seedAcademic(World& w);
void seedTeaching(World& w);
void seedSummer(World& w);  // summer classes, re-examination cases, English test slots
void seedDocuments(World& w);
void seedResearch(World& w);
void seedResearchWork(World& w);  // proposals and projects in every state
void seedRecords(World& w);

// The graduating demo account: made from the first generated student
// (chooseGraduate, before the students are written) and given its password
// by seedRecords.
const DemoAccount& graduateAccount();
void chooseGraduate(World& w);
void seedFiles(World& w);  // student photos and PDF, a material file

// "dd/mm/yyyy HH:MM", the display form of the settings' window texts.
std::string displayDateTime(const DateTime& d);
std::string displayDate(const DateTime& d);

}  // namespace qzv::seed
