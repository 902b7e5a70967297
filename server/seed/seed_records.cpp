// The records tabs' demo: one student of the cohort before the oldest one
// who has passed every course of the programme, so the graduation check
// shows every requirement met. The rest of the records (marks of past terms,
// fees, exam slots, the week timetable) comes with the sections.
#include "server/seed/bulk_insert.h"
#include "server/seed/values.h"
#include "server/seed/world.h"
#include "server/store/password_hash.h"

namespace qzv::seed {

using namespace values;

const DemoAccount& graduateAccount() {
  static const DemoAccount account{"21000008", "20/10/2003", "TotNghiep#2026",
                                   "final-year student who meets every graduation requirement"};
  return account;
}

void chooseGraduate(World& w) {
  const size_t at = demoAccounts().size();
  if (w.students.size() <= at) return;
  Student& s = w.students[at];
  if (s.maSV != graduateAccount().maSV) return;
  // A year ahead of the oldest cohort: all eight semesters lie in the past.
  s.cohort = w.cohorts.front() - 1;
  s.major = 0;
  s.major2 = -1;
  s.nlta = 0;
  s.graduate = true;

  // Its programme, as the other cohorts' are made.
  const Major& major = w.majors[0];
  const std::string id = w.maCTDT(s.major, s.cohort);
  int total = 0, required = 0;
  for (const auto& e : major.plan) {
    total += w.course(e.maHP).soTC;
    if (e.nhomTC.empty()) required += w.course(e.maHP).soTC;
  }
  BulkInsert ct(w.c, "CTDT", {"MaCTDT", "MaNganh", "KhoaHoc", "TenCTDT", "TongTC"});
  ct.add({T(id), T(major.maNganh), I(s.cohort), T(major.ten + " - Khóa " + std::to_string(s.cohort)), I(total)});
  ct.flush();
  BulkInsert cthp(w.c, "CTDT_HocPhan", {"MaCTDT", "MaHP", "HocKy", "BatBuoc", "NhomTC"});
  for (const auto& e : major.plan)
    cthp.add({T(id), T(e.maHP), I(e.semester), B(e.nhomTC.empty()), e.nhomTC.empty() ? N() : T(e.nhomTC)});
  cthp.flush();
  BulkInsert dk(w.c, "DieuKienTotNghiep", {"MaCTDT", "Ma", "Ten", "Loai", "TCCan", "NhomTC"});
  dk.add({T(id), T("BB"), T("Các học phần bắt buộc"), I(1), I(required), N()});
  dk.add({T(id), T("TC1"), T("Tự chọn nhóm 1"), I(2), I(3), T("TC1")});
  dk.add({T(id), T("TC2"), T("Tự chọn nhóm 2"), I(2), I(3), T("TC2")});
  dk.flush();
  w.rows += ct.count() + cthp.count() + dk.count();
}

void seedRecords(World& w) {
  const DemoAccount& a = graduateAccount();
  bool chosen = false;
  for (const Student& s : w.students) chosen = chosen || (s.graduate && s.maSV == a.maSV);
  if (!chosen) return;
  // A documented account: known date of birth and password, profile approved.
  const std::string salt = "qzvdemo-" + a.maSV + "-" + std::to_string(w.options.seed);
  const DateTime dob{std::stoi(a.ngaySinh.substr(6, 4)), std::stoi(a.ngaySinh.substr(3, 2)),
                     std::stoi(a.ngaySinh.substr(0, 2))};
  const bool pg = w.c.dialect() == store::Dialect::Postgres;
  w.c.execute(pg ? R"(UPDATE "SinhVien" SET "PassHash" = $1, "PassDoiLuc" = $2, "NgaySinh" = $3, "SVXN" = 2
                      WHERE "MaSV" = $4)"
                 : R"(UPDATE "SinhVien" SET "PassHash" = ?, "PassDoiLuc" = ?, "NgaySinh" = ?, "SVXN" = 2
                      WHERE "MaSV" = ?)",
              {T(store::hashPasswordWithSalt(a.password, salt)), D(addDays(w.cal.today, -30)), D(dob), T(a.maSV)});
}

}  // namespace qzv::seed
