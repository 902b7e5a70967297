// Stored files, regulation documents, syllabi and the library.
#include "server/store/schema_builder.h"

namespace qzv::store::schema_detail {

void addDocumentTables(Tables& out) {
  // File contents live apart from the rows that name them, so that listing
  // rows never drags blobs along. Nhom/Loai say whose file it is:
  //   SV 1 photo, SV 2 profile PDF (Khoa = MaSV, packed),
  //   QD 6 regulation or video (Khoa = QuiDinhID, plain),
  //   DCCT syllabus file (Khoa = syllabus ID), TL material (Khoa = TaiLieuID),
  //   CTDT programme document (Khoa = MaNganh),
  //   KH 1,3..7 research templates and attachments (Khoa = row ID).
  out.push_back(Table("StoredFile", "file contents",
                      {"ID i+", "Nhom t!", "Loai i!", "Khoa t!", "TenFile t", "Data b!", "KichThuoc i! =0",
                       "NgayInsert d!", "MaSVInsert t"})
                    .unique({"Nhom", "Loai", "Khoa"})
                    .build());

  out.push_back(Table("QuiDinhFile", "regulation files and guidance videos",
                      {"ID i*", "QuiDinhID i!", "TenFile t!", "YouTube t", "TieuDe t"})
                    .unique({"QuiDinhID"})
                    .build());

  out.push_back(Table("Program", "downloadable programs and guides (packed)",
                      {"ID i*", "FileName t!", "NoiDung b"})
                    .build());

  // Syllabus versions of a course (TuNam: first year it applies) and their parts.
  out.push_back(Table("HocPhan_DCCT", "course syllabi",
                      {"ID i+", "MaHP t!", "TuNam i!", "FileName t", "Duyet l! =0", "NguoiDuyet t", "NguoiInsert t",
                       "NgayInsert d", "NgayBienSoan d", "NguoiBienSoan t", "ThongTinChung t", "TomTatNoiDung t",
                       "MucTieu t", "CDR t", "NhiemVuSV t", "ThiTyLe t", "ThiMucDich t", "ThiPhuongPhap t",
                       "ThiCDR t"})
                    .references({"MaHP"}, "HocPhan", {"MaHP"})
                    .unique({"MaHP", "TuNam"})
                    .build());
  out.push_back(Table("HocPhan_DCCT_CauTruc", "syllabus structure",
                      {"CauTrucID i+", "MaHP_ID i!", "TT i!", "NoiDung t", "SoTiet i", "TaiLieu t"})
                    .references({"MaHP_ID"}, "HocPhan_DCCT", {"ID"})
                    .index({"MaHP_ID"})
                    .build());
  out.push_back(Table("HocPhan_DCCT_KHPP", "syllabus teaching plan",
                      {"KHPPID i+", "MaHP_ID i!", "BuoiTiet t", "NoiDung t", "CDR t", "HoatDong t", "DanhGia t",
                       "NgayIn d", "NguoiIn t"})
                    .references({"MaHP_ID"}, "HocPhan_DCCT", {"ID"})
                    .index({"MaHP_ID"})
                    .build());
  out.push_back(Table("HocPhan_DCCT_BoPhan", "syllabus assessment components",
                      {"BoPhanID i+", "MaHP_ID i!", "TT i!", "ThanhPhan t", "MucDich t", "PhuongPhap t", "CDR t",
                       "TyLe f", "NgayIn d", "NguoiIn t"})
                    .references({"MaHP_ID"}, "HocPhan_DCCT", {"ID"})
                    .index({"MaHP_ID"})
                    .build());
  // LoaiTL 1 textbook, 2 reference.
  out.push_back(Table("HocPhan_DCCT_TaiLieu", "syllabus materials",
                      {"TaiLieuID i+", "MaHP_ID i!", "LoaiTL i!", "TT i!", "TenLoai t", "TacGia t", "TenTaiLieu t!",
                       "NXB t", "SLCo i! =0", "FileTaiLieu t", "NgayIn d", "NguoiIn t"})
                    .references({"MaHP_ID"}, "HocPhan_DCCT", {"ID"})
                    .index({"MaHP_ID"})
                    .build());

  // Library: titles, copies, loans (MaBD: the borrower's code).
  out.push_back(Table("TV_LoaiTL", "library material types", {"MaLoaiTL t*", "TenLoaiTL t!"}).build());
  out.push_back(Table("TV_Kho", "library stores", {"MaKho t*", "TenKho t!"}).build());
  out.push_back(Table("TV_DauSach", "library titles",
                      {"DauID t*", "TenTaiLieu t!", "TenTacGia1 t", "TenTacGia2 t", "Cutter t", "PhanLoai t",
                       "MaLoaiTL t", "NhaXB t", "NamXB i", "LanXB i"})
                    .references({"MaLoaiTL"}, "TV_LoaiTL", {"MaLoaiTL"})
                    .index({"TenTaiLieu"})
                    .build());
  out.push_back(Table("TV_Cuon", "library copies",
                      {"CuonID t*", "DauID t!", "MaVach t!", "MaKho t!", "ThanhLy l! =0"})
                    .references({"DauID"}, "TV_DauSach", {"DauID"})
                    .references({"MaKho"}, "TV_Kho", {"MaKho"})
                    .unique({"MaVach"})
                    .index({"DauID"})
                    .build());
  out.push_back(Table("TV_MuonTra", "library loans",
                      {"ID i+", "CuonID t!", "MaBD t!", "NgayGioMuon d!", "HanTra d!", "NgayGioTra d", "USMuon t",
                       "USTra t", "GiaHan i! =0"})
                    .references({"CuonID"}, "TV_Cuon", {"CuonID"})
                    .uniqueWhere({"CuonID"}, R"("NgayGioTra" IS NULL)")
                    .index({"MaBD"})
                    .index({"NgayGioMuon"})
                    .build());
}

}  // namespace qzv::store::schema_detail
