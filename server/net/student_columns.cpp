/*
 * Builds the map of student-table columns a student may post back, pairing each listed name with
 * the type the schema gives that column and a flag for the temporary-residence columns. The map is
 * built once and shared by every caller.
 */
#include "server/net/student_columns.h"

#include "server/store/schema.h"

namespace qzv::net {

const std::map<std::string, EditableColumn>& editableStudentColumns() {
  // A function-local static, so the lambda runs on the first call only and later calls return the
  // same map.
  static const std::map<std::string, EditableColumn> columns = [] {
    static const char* const profile[] = {
        "HoLot", "Ten", "NgaySinh", "NoiSinh", "HKTinh", "HKHuyen", "HKTT", "DiaChi", "Tel", "QuocTich", "DanToc",
        "TonGiao", "DoiTuong", "KhuVuc", "TruongDuThi", "NganhDuThi", "SoBaoDanh", "NamTNPT", "NgayVaoDoan",
        "NgayVaoDang", "DiemTS1", "DiemTS2", "DiemTS3", "DiemTS4", "DiemTSTC", "SoCMND", "NoiCapCMND", "NgayCapCMND",
        "HoTenCha", "HoTenMe", "HoTenVC", "NguyenQuan", "TaiKhoan_So", "TaiKhoan_TenNH", "TaiKhoan_ChiNhanh",
        "BaoHiemYTe", "EMail2", "TPGD", "Phai", "XL12HocTap", "XL12HanhKiem", "XL12TotNghiep", "XL12KTKL", "QTHTPT",
        "LyDoTTCD", "ChaQuocTich", "ChaDanToc", "ChaTonGiao", "ChaHKTT", "ChaTruoc75", "ChaSau75", "MeQuocTich",
        "MeDanToc", "MeTonGiao", "MeHKTT", "MeTruoc75", "MeSau75", "VCQuocTich", "VCDanToc", "VCTonGiao", "VCHKTT",
        "VCSau75", "CacCon", "ACE"};
    static const char* const residence[] = {"DCTamTru", "NgayDKTamTru"};
    std::map<std::string, EditableColumn> out;
    const store::TableSchema* t = store::findTable("SinhVien");
    auto add = [&](const char* name, bool isResidence) {
      // A listed name that the table does not have adds no entry, so the map holds only columns
      // the schema defines.
      for (const auto& c : t->columns)
        if (c.name == name) out[name] = {c.type, isResidence};
    };
    for (const char* n : profile) add(n, false);
    for (const char* n : residence) add(n, true);
    return out;
  }();
  return columns;
}

}  // namespace qzv::net
