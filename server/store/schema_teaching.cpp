// Class sections and everything a student does with them.
#include "server/store/schema_builder.h"

namespace qzv::store::schema_detail {

void addTeachingTables(Tables& out) {
  // A class section is the teaching plan of one course in one term
  // (KeHoachID). SL counts the open registrations; the procedures raise it
  // with a conditional update and the CHECK is the last guard against
  // passing SLMax. TrangThai: 0 cancelled, 1 open, 2 locked.
  out.push_back(Table("LopHocPhan", "class sections",
                      {"KeHoachID i+", "TenLopHP t!", "MaHP t!", "NamHoc i!", "HocKy i!", "MaLop t", "Buoi i! =1",
                       "IDCB t", "SLMax i!", "SL i! =0", "TrangThai i! =1", "HocPhi f! =0", "NgayInsert d"})
                    .references({"MaHP"}, "HocPhan", {"MaHP"})
                    .references({"NamHoc", "HocKy"}, "HocKy_Namhoc", {"NamHoc", "HocKy"})
                    .references({"MaLop"}, "Lop", {"MaLop"})
                    .references({"IDCB"}, "CanBo", {"IDCB"})
                    .unique({"TenLopHP"})
                    .index({"MaHP", "NamHoc", "HocKy"})
                    .index({"NamHoc", "HocKy"})
                    .check(R"("SL" >= 0 AND "SL" <= "SLMax")")
                    .check(R"("TrangThai" IN (0, 1, 2))")
                    .check(R"("Buoi" IN (1, 2, 3))")
                    .build());

  // Thu 2..8 (Monday..Sunday), periods TietBD .. TietBD+SoTiet-1 of a Buoi.
  out.push_back(Table("LichHoc", "timetable slots of a section",
                      {"ID i+", "KeHoachID i!", "TuanID i!", "Thu i!", "Ngay d!", "Buoi i!", "TietBD i!", "SoTiet i!",
                       "MaPhong t", "IDCB t"})
                    .references({"KeHoachID"}, "LopHocPhan", {"KeHoachID"})
                    .references({"TuanID"}, "TKBTuan", {"TuanID"})
                    .references({"MaPhong"}, "Phong", {"MaPhong"})
                    // Covers the timetable-clash check: a section's meetings
                    // of one week and day, read from the index alone.
                    .index({"KeHoachID", "TuanID", "Thu", "TietBD", "SoTiet"})
                    .index({"TuanID", "Thu"})
                    .check(R"("Thu" BETWEEN 2 AND 8)")
                    .build());

  // Regular registrations. A drop keeps the row (NgayDelete set); among the
  // rows not dropped a student holds one section of a course per term.
  // TrangThai: 1 open, 2 locked (no longer droppable); Duyet: the adviser's
  // approval; CT: official.
  out.push_back(Table("DangKy", "regular-term registrations",
                      {"ID i+", "MaSV t!", "KeHoachID i!", "MaHP t!", "NamHoc i!", "HocKy i!", "TrangThai i! =1",
                       "Duyet l! =0", "USDuyet t", "CT l! =0", "NgayInsert d!", "HostName t", "NgayDelete d",
                       "HostNameDelete t"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .references({"KeHoachID"}, "LopHocPhan", {"KeHoachID"})
                    .uniqueWhere({"MaSV", "MaHP", "NamHoc", "HocKy"}, R"("NgayDelete" IS NULL)")
                    .uniqueWhere({"MaSV", "KeHoachID"}, R"("NgayDelete" IS NULL)")
                    // A student's live sections of one term without reading
                    // the rows of earlier terms (the add's checks, the lists).
                    .indexWhere({"MaSV", "NamHoc", "HocKy", "KeHoachID", "MaHP"}, R"("NgayDelete" IS NULL)")
                    .index({"KeHoachID"})
                    .check(R"("TrangThai" IN (0, 1, 2))")
                    .build());

  // Waiting lists of full sections, first come first placed (by ID).
  // TrangThai: 0 waiting (LyDo holds why the last free seat passed the
  // student by), 1 registered from the list (DangKyID), 2 ended (left, or
  // the course registered another way; LyDo says which).
  out.push_back(Table("DangKyCho", "waiting lists of full sections",
                      {"ID i+", "MaSV t!", "KeHoachID i!", "MaHP t!", "NamHoc i!", "HocKy i!", "TrangThai i! =0",
                       "LyDo t", "NgayLyDo d", "NgayInsert d!", "HostName t", "NgayXuLy d", "DangKyID i"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .references({"KeHoachID"}, "LopHocPhan", {"KeHoachID"})
                    .uniqueWhere({"MaSV", "KeHoachID"}, R"("TrangThai" = 0)")
                    .index({"KeHoachID", "TrangThai"})
                    .index({"MaSV", "NamHoc", "HocKy"})
                    .check(R"("TrangThai" IN (0, 1, 2))")
                    .build());

  // Summer registrations per course and time of day (Buoi 1 morning, 2
  // afternoon), placed in a summer section (KeHoachID). TrangThai 1 placed,
  // 0 not placed or the section was cancelled.
  out.push_back(Table("DangKyHocHe", "summer-term registrations",
                      {"ID i+", "MaSV t!", "MaHP t!", "NamHoc i!", "Buoi i!", "TrangThai i! =0", "KeHoachID i",
                       "NgayInsert d!", "HostName t", "NgayDelete d", "HostNameDelete t"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .references({"MaHP"}, "HocPhan", {"MaHP"})
                    .uniqueWhere({"MaSV", "MaHP", "NamHoc"}, R"("NgayDelete" IS NULL)")
                    .index({"MaHP", "NamHoc"})
                    .check(R"("Buoi" IN (1, 2))")
                    .build());

  out.push_back(Table("LichThi", "exam slots of a section (LanThi 1 first, 2 second sitting)",
                      {"ID i+", "KeHoachID i!", "LanThi i!", "Ngay d!", "Buoi i!", "MaPhong t"})
                    .references({"KeHoachID"}, "LopHocPhan", {"KeHoachID"})
                    .references({"MaPhong"}, "Phong", {"MaPhong"})
                    .unique({"KeHoachID", "LanThi"})
                    .build());

  // Marks on the 10-point scale, DiemSo on the 4-point scale.
  out.push_back(Table("BangDiem", "marks of a student in a section",
                      {"BangDiemID i+", "MaSV t!", "KeHoachID i!", "MaHP t!", "NamHoc i!", "HocKy i!", "BoPhan t",
                       "Thi1 t", "Diem1 f", "Thi2 t", "Diem2 f", "DiemMax f", "DiemChu t", "DiemSo f",
                       "NgayInsert d"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .references({"KeHoachID"}, "LopHocPhan", {"KeHoachID"})
                    .unique({"MaSV", "KeHoachID"})
                    .index({"MaSV", "NamHoc", "HocKy"})
                    .index({"MaSV", "MaHP"})
                    .build());

  out.push_back(Table("DangKyThiLai", "re-examination registrations",
                      {"ID i+", "BangDiemID i!", "MaSV t!", "NamHoc i!", "HocKy i!", "LePhiThi f! =0",
                       "NgayInsert d!", "HostName t", "NgayDelete d", "HostNameDelete t"})
                    .references({"BangDiemID"}, "BangDiem", {"BangDiemID"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .uniqueWhere({"BangDiemID"}, R"("NgayDelete" IS NULL)")
                    .index({"MaSV", "NamHoc", "HocKy"})
                    .build());

  out.push_back(Table("HocPhi", "fees owed and paid",
                      {"ID i+", "MaSV t!", "NamHoc i!", "HocKy i!", "KeHoachID i", "NoiDung t", "SoTien f! =0",
                       "DaNop f! =0", "NgayNop d"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .index({"MaSV", "NamHoc", "HocKy"})
                    // Fees still owed: few rows, read by every add.
                    .indexWhere({"MaSV", "NamHoc", "HocKy"}, R"("DaNop" < "SoTien")")
                    .build());

  // English entry test: plans, registrations with their slot and scores,
  // and the conversion table. The client reads BangDiemNLTA and QuiDoiNLTA
  // whole. BuoiThi 1 morning, 2 afternoon, 3 evening.
  out.push_back(Table("KeHoachNLTA", "English test plans",
                      {"KeHoachID i+", "NamHoc i!", "HocKy i!", "MaHP t", "TSCauDoc i! =0", "MinDoc i! =0",
                       "TSCauNghe i! =0", "MinNghe i! =0", "BatDau d!", "NgayThi d!", "KetThuc d!", "SLMax i! =0",
                       "ThongBao t"})
                    .references({"MaHP"}, "HocPhan", {"MaHP"})
                    .build());
  out.push_back(Table("BangDiemNLTA", "English test registrations and scores",
                      {"ID i+", "KeHoachID i!", "MaSV t!", "MaHP t", "DatDoc f", "TLDoc f", "DatNghe f", "TLNghe f",
                       "TLChung f", "NgayThi d", "BuoiThi i", "CaThi i", "PhongThi t", "GhiChu t", "NgayInsert d!",
                       "HostName t"})
                    .references({"KeHoachID"}, "KeHoachNLTA", {"KeHoachID"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .unique({"KeHoachID", "MaSV"})
                    .index({"MaSV"})
                    .build());
  // Test slots of a plan (day, time of day, shift, room) with their seats;
  // SL is raised by a conditional update, the CHECK is the last guard.
  out.push_back(Table("LichThiNLTA", "English test slots",
                      {"ID i+", "KeHoachID i!", "NgayThi d!", "BuoiThi i! =1", "CaThi i! =1", "PhongThi t",
                       "SLMax i! =0", "SL i! =0"})
                    .references({"KeHoachID"}, "KeHoachNLTA", {"KeHoachID"})
                    .index({"KeHoachID"})
                    .check(R"("SL" >= 0 AND "SL" <= "SLMax")")
                    .build());
  out.push_back(Table("QuiDoiNLTA", "English score conversion",
                      {"ID i*", "MaxDoc f", "MaxNghe f", "MinTB f", "TA1 f", "TA2 f", "TA3 f", "TA4 f"})
                    .build());
}

}  // namespace qzv::store::schema_detail
