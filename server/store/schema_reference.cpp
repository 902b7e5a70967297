// Settings row and the code lists every other group refers to.
#include "server/store/schema_builder.h"

namespace qzv::store::schema_detail {

void addReferenceTables(Tables& out) {
  // Everything that can change without a new client lives here: the current
  // term, the registration windows (as instants and as the texts shown), the
  // run time limit, the password-recovery settings and the summer limits.
  out.push_back(Table("HeThong", "the one settings row",
                      {"ID i* =1", "HocKy i!", "NamHoc1 i!", "NamHoc2 i!", "ThoiGianToiDa i! =30", "BaoTri l! =0",
                       "HocKyDangKy i!", "NamHocDangKy i!", "NamHocDangKy2 i!",
                       "BatDauDangKy d!", "KetThucDangKy d!",
                       "BatDauDangKyS t", "KetThucDangKy1S t", "BatDauDangKy1S t", "KetThucDangKyS t",
                       "BatDauDKThiLai d!", "KetThucDKThiLai d!", "BatDauDKThiLaiS t", "KetThucDKThiLaiS t",
                       "ThiHocKy i!", "ThiNamHoc i!", "ThiNamHoc2 i!", "ThiLaiThongBao t", "LePhiThiLai f! =0",
                       "NamHocHe i!", "NamHocHe2 i!", "BatDauDangKyHe d!", "KetThucDangKyHe d!",
                       "BatDauDangKyHeS t", "KetThucDangKyHeS t", "TinChiMax i! =12",
                       "TinChiToiThieu i! =14", "TinChiToiDa i! =25", "DiemTBCTLGioiHan f! =2",
                       "ReSetPassTG i! =10", "ResetPassHD t", "ResetPassSoLanToiDa i! =3",
                       "KyTuDacBiet t", "MatKhauDoDaiToiThieu i! =8",
                       "MailSoLanMoiGio i! =5", "TenTruong t", "WebMail t", "ChoToiDa i! =3"})
                    .check(R"("ID" = 1)")
                    .build());

  out.push_back(Table("DonVi", "faculties and other units",
                      {"MaDV t*", "TenDonVi t!", "LaKhoa l! =1", "EMail t", "DienThoai t"})
                    .build());

  out.push_back(Table("CanBo", "lecturers and advisers",
                      {"IDCB t*", "HoLot t!", "Ten t!", "MaDV t", "HocVi t", "EMail t", "DienThoai t"})
                    .references({"MaDV"}, "DonVi", {"MaDV"})
                    .build());

  out.push_back(Table("Phong", "rooms", {"MaPhong t*", "TenPhong t!", "SucChua i! =0", "Khu t"}).build());

  // The editor's lookup lists read these tables whole, with these names.
  out.push_back(Table("cbDanToc", "ethnic groups", {"madantoc t*", "t_dantoc t!"}).build());
  out.push_back(Table("cbtgiao", "religions", {"matgiao t*", "t_tgiao t!"}).build());
  out.push_back(Table("Tinh", "provinces", {"MaTinh t*", "TenTinh t!"}).build());
  out.push_back(Table("Huyen", "districts", {"MaHuyen t*", "TenHuyen t!", "MaTinh t!"})
                    .references({"MaTinh"}, "Tinh", {"MaTinh"})
                    .index({"MaTinh"})
                    .build());

  // ID 0: help-tab notice; ID 1: profile notice.
  out.push_back(Table("ThongBao", "notices shown by the client", {"ID i*", "TieuDe t", "ThongBao t"}).build());

  // Version check: DK 0 blocks the client (must update), 2 shows KQ and goes
  // on, anything else lets it run silently. Unknown versions are blocked.
  out.push_back(Table("ClientVersion", "client versions the server admits",
                      {"PhienBan t*", "DK i! =1", "KQ t", "NgayInsert d", "SHA256 t"})
                    .build());
}

}  // namespace qzv::store::schema_detail
