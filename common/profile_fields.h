#pragma once
// The profile editor's fields in the order its save statement names them
// (after @MaSV): the client builds the statement from this list and the
// server declares the procedure's parameters from it.

namespace qzv {

inline constexpr const char* kProfileSaveFields[] = {
    "HoLot",      "Ten",          "NgaySinh",       "NoiSinh",           "HKTinh",     "HKHuyen",      "HKTT",
    "DiaChi",     "Tel",          "QuocTich",       "DanToc",            "TonGiao",    "DoiTuong",     "KhuVuc",
    "TruongDuThi", "NganhDuThi",  "SoBaoDanh",      "NamTNPT",           "NgayVaoDoan", "NgayVaoDang", "DiemTS1",
    "DiemTS2",    "DiemTS3",      "DiemTS4",        "DiemTSTC",          "SoCMND",     "NoiCapCMND",   "NgayCapCMND",
    "HoTenCha",   "HoTenMe",      "HoTenVC",        "DCTamTru",          "NguyenQuan", "TaiKhoan_So",  "TaiKhoan_TenNH",
    "TaiKhoan_ChiNhanh", "BaoHiemYTe", "EMail2",    "TPGD",              "Phai",       "XL12HocTap",   "XL12HanhKiem",
    "XL12TotNghiep", "XL12KTKL",  "QTHTPT",         "LyDoTTCD",          "ChaQuocTich", "ChaDanToc",   "ChaTonGiao",
    "ChaHKTT",    "ChaTruoc75",   "ChaSau75",       "MeQuocTich",        "MeDanToc",   "MeTonGiao",    "MeHKTT",
    "MeTruoc75",  "MeSau75",      "VCQuocTich",     "VCDanToc",          "VCTonGiao",  "VCHKTT",       "VCSau75",
    "CacCon",     "ACE"};

}  // namespace qzv
