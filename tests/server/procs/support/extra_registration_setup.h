#pragma once
// What the summer, re-examination and English test cases add to the
// registration fixture's university (12/12/2026 10:00).
//   Summer 2026-2027, window open, at most 6 credits. Classes:
//     100 MAT201.263.01 morning, 2 seats    101 MAT201.263.02 afternoon
//     102 INT201.263.01 morning             103 ENG201.263.01 afternoon, 3 seats
//     104 PHY101.263.01 morning (not in the students' programme)
//     105 ENG201.263.02 morning, 2 seats
//   English test: plan 1 open (first day 20/12 07:30, slots 11: 2 seats
//   and 12: 3 seats), plan 2 no longer shown, plan 3 closed (first day
//   14/12), plan 4 open without slots. The fixture's student must take it.

#include "server/procs/support/registration_fixture.h"
#include "server/sql/error.h"

namespace qzv::test {

inline void addSummerTerm(RegistrationFixture& f) {
  f.exec(R"(UPDATE "HeThong" SET "NamHocHe" = 2026, "NamHocHe2" = 2027, "TinChiMax" = 6)");
  f.exec(
      R"(INSERT INTO "HocKy_Namhoc" ("NamHoc", "HocKy", "NamHoc2", "BatDau", "KetThuc") VALUES (2026, 3, 2027, ?, ?))",
      {D(2027, 6, 15), D(2027, 8, 14)});
  struct C {
    int id;
    const char *ten, *hp;
    int buoi, slMax;
  };
  for (C c : std::vector<C>{{100, "MAT201.263.01", "MAT201", 1, 2},
                            {101, "MAT201.263.02", "MAT201", 2, 40},
                            {102, "INT201.263.01", "INT201", 1, 40},
                            {103, "ENG201.263.01", "ENG201", 2, 3},
                            {104, "PHY101.263.01", "PHY101", 1, 40},
                            {105, "ENG201.263.02", "ENG201", 1, 2}})
    f.exec(R"(INSERT INTO "LopHocPhan" ("KeHoachID", "TenLopHP", "MaHP", "NamHoc", "HocKy", "Buoi", "SLMax", "SL",
                                        "TrangThai") VALUES (?, ?, ?, 2026, 3, ?, ?, 0, 1))",
           {I(c.id), T(c.ten), T(c.hp), I(c.buoi), I(c.slMax)});
}

inline void addEnglishTest(RegistrationFixture& f) {
  f.exec(R"(UPDATE "SinhVien" SET "NLTA" = 1 WHERE "MaSV" LIKE '23%')");
  f.exec(R"(UPDATE "SinhVien" SET "NLTA" = 0 WHERE "MaSV" = ?)", {T(kOther)});
  struct P {
    int id;
    Value batDau, ngayThi, ketThuc;
  };
  for (const P& p : std::vector<P>{{1, D(2026, 12, 1), D(2026, 12, 20, 7, 30), D(2027, 1, 10)},
                                   {2, D(2026, 6, 1), D(2026, 6, 20, 7, 30), D(2026, 7, 10)},
                                   {3, D(2026, 12, 1), D(2026, 12, 14, 7, 30), D(2027, 1, 10)},
                                   {4, D(2026, 12, 1), D(2026, 12, 28, 7, 30), D(2027, 1, 10)}})
    f.exec(R"(INSERT INTO "KeHoachNLTA" ("KeHoachID", "NamHoc", "HocKy", "MaHP", "TSCauDoc", "MinDoc", "TSCauNghe",
                                         "MinNghe", "BatDau", "NgayThi", "KetThuc", "SLMax", "ThongBao")
              VALUES (?, 2026, 1, 'ENG201', 40, 10, 40, 10, ?, ?, ?, 5, 'Thông báo'))",
           {I(p.id), p.batDau, p.ngayThi, p.ketThuc});
  f.exec(R"(INSERT INTO "LichThiNLTA" ("ID", "KeHoachID", "NgayThi", "BuoiThi", "CaThi", "PhongThi", "SLMax", "SL")
            VALUES (11, 1, ?, 1, 1, 'A101', 2, 0), (12, 1, ?, 2, 2, 'A101', 3, 0), (13, 3, ?, 1, 1, 'A101', 5, 0))",
         {D(2026, 12, 20, 7, 30), D(2026, 12, 20, 13, 30), D(2026, 12, 14, 7, 30)});
  f.exec(R"(INSERT INTO "QuiDoiNLTA" ("ID", "MaxDoc", "MaxNghe", "MinTB", "TA1", "TA2", "TA3", "TA4")
            VALUES (1, 40, 40, 50, 5, 0, 0, 0))");
}

// The message of the error `fn` raises ("" when it raises none).
template <class Fn>
std::string refusalOf(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace qzv::test
