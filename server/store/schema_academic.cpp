// Majors, programmes, courses, terms and weeks, classes and students.
#include "server/store/schema_builder.h"

namespace qzv::store::schema_detail {

void addAcademicTables(Tables& out) {
  out.push_back(Table("Nganh", "majors", {"MaNganh t*", "TenNganh t!", "MaDV t!", "FileCTDT t"})
                    .references({"MaDV"}, "DonVi", {"MaDV"})
                    .build());

  out.push_back(Table("HocPhan", "courses",
                      {"MaHP t*", "TenHP t!", "SoTC i!", "SoTietLT i! =0", "SoTietTH i! =0", "MaDV t",
                       "HocPhiTC f! =0", "LaTiengAnh l! =0"})
                    .references({"MaDV"}, "DonVi", {"MaDV"})
                    .check(R"("SoTC" >= 0)")
                    .build());

  out.push_back(Table("HocPhanTienQuyet", "prerequisites: MaHPTQ must be passed before MaHP",
                      {"MaHP t*", "MaHPTQ t*"})
                    .references({"MaHP"}, "HocPhan", {"MaHP"})
                    .references({"MaHPTQ"}, "HocPhan", {"MaHP"})
                    .build());

  out.push_back(Table("CTDT", "training programmes (one per major and cohort)",
                      {"MaCTDT t*", "MaNganh t!", "KhoaHoc i!", "TenCTDT t!", "TongTC i! =0"})
                    .references({"MaNganh"}, "Nganh", {"MaNganh"})
                    .unique({"MaNganh", "KhoaHoc"})
                    .build());

  // NhomTC names the elective group a course belongs to (empty: required).
  out.push_back(Table("CTDT_HocPhan", "courses of a programme by semester",
                      {"MaCTDT t*", "MaHP t*", "HocKy i!", "BatBuoc l! =1", "NhomTC t"})
                    .references({"MaCTDT"}, "CTDT", {"MaCTDT"})
                    .references({"MaHP"}, "HocPhan", {"MaHP"})
                    .index({"MaHP"})
                    .build());

  // The client reads this table directly ("Select * From HocKy_Namhoc").
  out.push_back(Table("HocKy_Namhoc", "terms: HocKy 1 and 2 regular, 3 summer",
                      {"NamHoc i*", "HocKy i*", "NamHoc2 i!", "BatDau d!", "KetThuc d!"})
                    .check(R"("HocKy" BETWEEN 1 AND 3)")
                    .build());

  out.push_back(Table("TKBTuan", "teaching weeks of a term (Thu2 Monday .. Thu8 Sunday)",
                      {"TuanID i*", "NamHoc i!", "HocKy i!", "TuanThu i!", "Thu2 d!", "Thu8 d!"})
                    .references({"NamHoc", "HocKy"}, "HocKy_Namhoc", {"NamHoc", "HocKy"})
                    .unique({"NamHoc", "HocKy", "TuanThu"})
                    .build());

  out.push_back(Table("Lop", "administrative classes",
                      {"MaLop t*", "TenLop t!", "MaNganh t!", "KhoaHoc i!", "IDCBCVHT t"})
                    .references({"MaNganh"}, "Nganh", {"MaNganh"})
                    .references({"IDCBCVHT"}, "CanBo", {"IDCB"})
                    .build());

  // The full profile: every column the profile tab, the editor and the
  // printed form read, and every parameter the profile save writes. Boxes of
  // the form that hold typed text (marks, dates of joining, ID-card date) stay
  // text as typed. The password is an Argon2id hash; NULL means the student
  // still has the initial password (the student code).
  // The student record the client sees adds what is derived, not stored:
  // HoTen (HoLot + Ten), TenLop and CVHT (class and its adviser), NganhHoc,
  // TenDanToc, TenTonGiao, TCDK (credits of open registrations), Hinh (from
  // StoredFile), the per-session Pass token and the one-character boxes of
  // the printed form.
  out.push_back(
      Table("SinhVien", "students",
            {"MaSV t*", "HoLot t!", "Ten t!", "NgaySinh d!", "Phai t", "MaLop t!", "SVLoai i! =1",
             "TrangThai i! =1", "SVXN i! =0", "NLTA i! =0", "TBCTL f", "TCTL i! =0",
             "EMail1 t", "EMail2 t",
             "PassHash t", "PassDoiLuc d", "PassSaiLienTiep i! =0", "PassKhoaDen d",
             "NoiSinh t", "HKTinh t", "HKHuyen t", "HKTT t", "DiaChi t", "Tel t", "QuocTich t", "DanToc t",
             "TonGiao t", "DoiTuong t", "KhuVuc t", "TruongDuThi t", "NganhDuThi t", "SoBaoDanh t", "NamTNPT t",
             "NgayVaoDoan t", "NgayVaoDang t", "DiemTS1 t", "DiemTS2 t", "DiemTS3 t", "DiemTS4 t", "DiemTSTC t",
             "SoCMND t", "NoiCapCMND t", "NgayCapCMND t", "DCTamTru t", "NgayDKTamTru d", "NguyenQuan t",
             "TaiKhoan_So t", "TaiKhoan_TenNH t", "TaiKhoan_ChiNhanh t", "BaoHiemYTe t", "TPGD t",
             "XL12HocTap t", "XL12HanhKiem t", "XL12TotNghiep t", "XL12KTKL t", "QTHTPT t", "LyDoTTCD t",
             "HoTenCha t", "ChaQuocTich t", "ChaDanToc t", "ChaTonGiao t", "ChaHKTT t", "ChaTruoc75 t",
             "ChaSau75 t", "HoTenMe t", "MeQuocTich t", "MeDanToc t", "MeTonGiao t", "MeHKTT t", "MeTruoc75 t",
             "MeSau75 t", "HoTenVC t", "VCQuocTich t", "VCDanToc t", "VCTonGiao t", "VCHKTT t", "VCSau75 t",
             "CacCon t", "ACE t", "NgayInsert d", "NgayUpdate d"})
          .references({"MaLop"}, "Lop", {"MaLop"})
          .check(R"("SVXN" IN (0, 1, 2))")
          .index({"MaLop"})
          .index({"Ten", "HoLot"})
          .build());

  // STT 1 is the main major, 2 the second one.
  out.push_back(Table("SinhVienNganh", "majors of a student",
                      {"MaSV t*", "STT i*", "MaNganh t!", "MaCTDT t!"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .references({"MaNganh"}, "Nganh", {"MaNganh"})
                    .references({"MaCTDT"}, "CTDT", {"MaCTDT"})
                    .unique({"MaSV", "MaNganh"})
                    .check(R"("STT" IN (1, 2))")
                    .build());

  // Loai 1: required courses, 2 and up: an elective group (NhomTC of the
  // programme's courses) of which TCCan credits must be earned.
  out.push_back(Table("DieuKienTotNghiep", "graduation requirements of a programme",
                      {"ID i+", "MaCTDT t!", "Ma t!", "Ten t!", "Loai i! =1", "TCCan i! =0", "NhomTC t"})
                    .references({"MaCTDT"}, "CTDT", {"MaCTDT"})
                    .unique({"MaCTDT", "Ma"})
                    .build());
}

}  // namespace qzv::store::schema_detail
