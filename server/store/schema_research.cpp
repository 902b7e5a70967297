// Student research: notices, catalogue, fields, registrations, proposals,
// institution-level projects and their participants.
#include "server/store/schema_builder.h"

namespace qzv::store::schema_detail {

// Appends the research tables so that each table comes after every table its foreign keys name.
// SinhVien and DonVi come from groups added earlier. Tables with an identity ID also carry a text
// code, such as ThongBaoID or DangKyID, declared unique. That uniqueness lets the other tables'
// foreign keys refer to the code rather than to the identity.
void addResearchTables(Tables& out) {
  // Loai 1: notices for students.
  out.push_back(Table("KHThongBao", "research notices",
                      {"ID i+", "ThongBaoID t!", "TieuDeTB t!", "NamTB i!", "NgayCuoi d!", "Loai i! =1", "TenFile t"})
                    .unique({"ThongBaoID"})
                    .build());

  // KHDanhMucPhan must come before KHDanhMuc, whose foreign key on Phan names it.
  out.push_back(Table("KHDanhMucPhan", "catalogue sections", {"Phan t*", "TenDM t!", "Loai i! =1"}).build());
  // TenDM repeats the section's name: the client groups the items by it.
  out.push_back(Table("KHDanhMuc", "catalogue items (hours credited per unit)",
                      {"DanhMucID t*", "Phan t!", "NoiDung t!", "GioChuan f! =0", "DVT t", "TenDM t", "Muc t"})
                    .references({"Phan"}, "KHDanhMucPhan", {"Phan"})
                    .build());
  // KHLinhVuc is a foreign-key target of KHDangKy, KHThuyetMinh and KHDeTaiCS, so it must be added
  // before all three.
  out.push_back(Table("KHLinhVuc", "fields of science", {"LinhVucID t*", "LinhVuc1 t!", "TenLinhVuc t!"}).build());
  // KHDangKy's LoaiHinhID foreign key points at this table.
  out.push_back(Table("KHLoaiHinh", "kinds of research", {"LoaiHinhID t*", "LoaiHinh t!"}).build());
  // The key uses '*' rather than '+', so rows are inserted with their IDs given, not generated.
  out.push_back(Table("KHBieuMau", "research form templates", {"ID i*", "TenBieuMau t!", "TenFile t!"}).build());
  // Form templates by template code (TBBMID); the file is StoredFile
  // research kind 1 keyed by ID.
  out.push_back(Table("KHQuiTrinhBieuMau", "research form templates by code",
                      {"ID i*", "TBBMID t!", "TenBieuMau t!", "TenFile t"})
                    .index({"TBBMID"})
                    .build());
  // KHThamGia.STT defaults to 2 and references this STT. An insert that omits STT therefore needs
  // a row with STT 2 here, or the foreign key rejects it.
  out.push_back(Table("KHLoaiThamGia", "participant roles", {"STT i*", "LoaiThamGia t!"}).build());

  // MaSV is the owner (the student who registered); the approvals are the
  // faculty's (DonViDuyet) and the university's (TruongDuyet).
  out.push_back(Table("KHDangKy", "topic registrations",
                      {"ID i+", "DangKyID t!", "MaSV t!", "ThongBaoID t!", "DanhMucID t", "TenDeTai t", "Loai t",
                       "ChuNhiem t", "NgayInsert d!", "Xong l! =0", "DonViDuyet l! =0", "TruongDuyet l! =0",
                       "KinhPhiTong f", "KinhPhiNN f", "KinhPhiKhac f", "MucTieu t", "NoiDung t", "SanPhamKhoaHoc t",
                       "SanPhamDaoTao t", "ThoiGian t", "BatDau d", "KetThuc d", "LoaiHinhID t", "LinhVucID t",
                       "NguoiHD t", "GhiChu t", "DanhGia t", "YKienDieuChinh t", "TenFile t"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .references({"ThongBaoID"}, "KHThongBao", {"ThongBaoID"})
                    .references({"DanhMucID"}, "KHDanhMuc", {"DanhMucID"})
                    .references({"LinhVucID"}, "KHLinhVuc", {"LinhVucID"})
                    .references({"LoaiHinhID"}, "KHLoaiHinh", {"LoaiHinhID"})
                    .unique({"DangKyID"})
                    .index({"MaSV"})
                    .build());

  // The unique DangKyID allows at most one proposal per topic registration. The foreign key to
  // KHDangKy.DangKyID is valid because that column is declared unique there. MaSV is stored again
  // here and has its own foreign key to SinhVien.
  out.push_back(Table("KHThuyetMinh", "research proposals",
                      {"ID i+", "ThuyetMinhID t!", "DangKyID t!", "MaSV t!", "DanhMucID t", "TenDeTai t",
                       "ChuNhiem t", "NgayInsert d!", "Xong l! =0", "DonViDuyet l! =0", "TruongDuyet l! =0",
                       "SoTiet f", "ThoiGian t", "BatDau d", "KetThuc d", "KinhPhiTong f", "KinhPhiNN f",
                       "KinhPhiKhac f", "LoaiHinhID t", "LinhVucID t", "MucTieu t", "NoiDung t", "SanPhamKhoaHoc t",
                       "SanPhamDaoTao t", "MaDV t", "NguoiHD t", "GhiChu t", "DanhGia t", "YKienDieuChinh t",
                       "TenFile t", "TenFile2 t"})
                    .references({"DangKyID"}, "KHDangKy", {"DangKyID"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .references({"LinhVucID"}, "KHLinhVuc", {"LinhVucID"})
                    .references({"MaDV"}, "DonVi", {"MaDV"})
                    .unique({"ThuyetMinhID"})
                    .unique({"DangKyID"})
                    .index({"MaSV"})
                    .build());

  // The unique ThuyetMinhID allows at most one project per proposal, completing the chain
  // registration, then proposal, then project. Each link is one-to-one through the unique codes.
  // The project's own DeTaiID is also unique, and KHThamGia rows may name it in MaThamGia.
  out.push_back(Table("KHDeTaiCS", "institution-level projects",
                      {"ID i+", "DeTaiID t!", "ThuyetMinhID t!", "MaSV t!", "DanhMucID t", "TenDeTai t",
                       "EnglishTitle t", "MaSo t", "ChuNhiem t", "NgayInsert d!", "Xong l! =0", "DonViDuyet l! =0",
                       "TruongDuyet l! =0", "SoTiet f", "NamTinhGio i", "ThoiGian t", "BatDau d", "KetThuc d",
                       "TienDo d", "GiaHan d", "NghiemThu d", "KinhPhiTong f", "KinhPhiNN f", "KinhPhiKhac f",
                       "LoaiHinhID t", "LinhVucID t", "MucTieu t", "NoiDung t", "SanPhamKhoaHoc t", "SanPhamDaoTao t",
                       "TomTat t", "Summary t", "ThamGia t", "MaDV t", "GhiChu t", "TenFile t"})
                    .references({"ThuyetMinhID"}, "KHThuyetMinh", {"ThuyetMinhID"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .references({"LinhVucID"}, "KHLinhVuc", {"LinhVucID"})
                    .references({"MaDV"}, "DonVi", {"MaDV"})
                    .unique({"DeTaiID"})
                    .unique({"ThuyetMinhID"})
                    .index({"MaSV"})
                    .build());

  // MaThamGia: the ThuyetMinhID or DeTaiID the person takes part in;
  // MaNguoi: a student code or a staff IDCB.
  out.push_back(Table("KHThamGia", "research participants",
                      {"ID i+", "MaThamGia t!", "MaNguoi t!", "LaSinhVien l! =1", "STT i! =2", "SoTiet f"})
                    .references({"STT"}, "KHLoaiThamGia", {"STT"})
                    .unique({"MaThamGia", "MaNguoi"})
                    .index({"MaNguoi"})
                    .build());
}

}  // namespace qzv::store::schema_detail
