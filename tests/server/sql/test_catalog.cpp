/*
 * Builds the catalog shared by the SQL tests. It holds a store schema with matching SQLite DDL and
 * seed rows, table and scalar functions whose SQL bodies read those tables, scalar functions
 * written in C++, and procedure stubs. Compact text lists such as "MaSV,Tu:d" describe columns and
 * parameters and are parsed by cols. Procedures made through procedure record each call in
 * procedureCalls so tests can inspect the arguments afterwards. testCatalog builds everything once
 * on first use and hands that same instance to every caller.
 */
#include "test_catalog.h"

#include <sstream>

namespace qzv::test {
namespace {

using catalog::ColumnDef;
using catalog::ParameterDef;
using catalog::RelationDef;
using catalog::ScalarFunctionDef;

// Type letters used in the lists are i, f, b, d and x; any other letter, such as the 't' that
// named passes, means Text.
ValueType typeOf(char c) {
  switch (c) {
    case 'i':
      return ValueType::Integer;
    case 'f':
      return ValueType::Float;
    case 'b':
      return ValueType::Boolean;
    case 'd':
      return ValueType::DateTime;
    case 'x':
      return ValueType::Blob;
    default:
      return ValueType::Text;
  }
}

// "A,B:i,C:d" -> columns (text unless typed).
std::vector<ColumnDef> cols(const std::string& list) {
  // Splits on commas and reads the single letter after an optional colon. "A,B:i,C:d" gives A
  // Text, B Integer and C DateTime; an empty list gives no columns, and blanks are not trimmed.
  std::vector<ColumnDef> out;
  std::stringstream ss(list);
  std::string item;
  while (std::getline(ss, item, ',')) {
    auto colon = item.find(':');
    if (colon == std::string::npos)
      out.push_back({item, ValueType::Text});
    else
      out.push_back({item.substr(0, colon), typeOf(item[colon + 1])});
  }
  return out;
}

std::vector<ParameterDef> params(const std::string& list) {
  std::vector<ParameterDef> out;
  // An empty list returns at once; otherwise every parameter is required and keeps list order, so
  // "MaSV,KeHoachID:i,HostName" gives required Text, Integer and Text.
  if (list.empty()) return out;
  for (const auto& c : cols(list)) out.push_back(ParameterDef::required(c.name, c.type));
  return out;
}

// Uses the same list syntax, producing the store's schema entry for a table.
store::TableSchema table(std::string name, const std::string& list) {
  store::TableSchema t;
  t.name = std::move(name);
  for (const auto& c : cols(list)) t.columns.push_back({c.name, c.type});
  return t;
}

// Declared-only relations keep the default body SELECT 1, which names none of the declared
// columns.
RelationDef relation(std::string name, const std::string& paramList, const std::string& columnList,
                     std::string body = "SELECT 1") {
  return RelationDef{std::move(name), params(paramList), {std::move(body), {}}, cols(columnList)};
}

// The SQL body reads its arguments as @Name markers, and every function made here is declared to
// return Text.
ScalarFunctionDef templateFunction(std::string name, const std::string& paramList, std::string body) {
  ScalarFunctionDef f;
  f.name = std::move(name);
  f.params = params(paramList);
  f.returns = ValueType::Text;
  f.body = catalog::SqlBody{std::move(body), {}};
  return f;
}

// Runs as C++ on the argument values instead of an SQL body; the declared return type is Text here
// too.
ScalarFunctionDef appFunction(std::string name, const std::string& paramList, catalog::AppFunction fn) {
  ScalarFunctionDef f;
  f.name = std::move(name);
  f.params = params(paramList);
  f.returns = ValueType::Text;
  f.app = std::move(fn);
  return f;
}

// One row with Err and NoiDung, the shape every procedure stub in this catalog answers with.
ResultSet outcome(int64_t err, std::string text) {
  ResultSet rs;
  rs.columns = {{"Err", ValueType::Integer}, {"NoiDung", ValueType::Text}};
  rs.rows = {{Value::integer(err), Value::text(std::move(text))}};
  return rs;
}

void procedure(catalog::Catalog& c, std::string name, std::vector<ParameterDef> ps) {
  // The name is copied before it is moved into the definition, so the lambda keeps a usable copy.
  std::string n = name;
  // Each call appends the procedure name and its argument values to procedureCalls, then answers
  // Err 0 with the name as NoiDung.
  c.addProcedure({std::move(name), std::move(ps), [n](catalog::ExecContext&, const catalog::Args& args) {
                    ProcedureCall call{n, {}, args.values()};
                    procedureCalls().push_back(call);
                    return outcome(0, n);
                  }});
}

// Research update parameters: (name, type) in the client's order.
std::vector<ParameterDef> named(std::initializer_list<std::pair<const char*, char>> list) {
  // Builds optional parameters in the order given, taking each type from typeOf.
  std::vector<ParameterDef> out;
  for (auto [n, t] : list) out.push_back(ParameterDef::optional(n, typeOf(t)));
  return out;
}

catalog::Catalog build() {
  catalog::Catalog c;
  // Builtins come first, then the tables of testSchema named in the list. The list leaves out
  // SinhVien, Lop, HocPhan, Phong, DangKyLopHP, KHDangKy and KHThuyetMinh, which the bodies below
  // read.
  catalog::registerBuiltins(c);
  catalog::registerTables(c, testSchema(),
                          {"ThongBao", "HocKy_Namhoc", "KHDanhMuc", "KHLinhVuc", "BangDiemNLTA", "KHQuiTrinhBieuMau",
                           "QuiDinhFile", "Program", "QuiDoiNLTA", "cbDanToc", "cbtgiao", "Tinh", "Huyen",
                           "HocPhan_DCCT_TaiLieu", "HocPhan_DCCT_CauTruc", "HocPhan_DCCT_KHPP", "HocPhan_DCCT_BoPhan"});

  // Implemented over the test schema.
  c.addView(relation("GetDateSrv", "", "GetDateSrv:d", R"(SELECT @Now AS "GetDateSrv")"));
  // No parameters and one fixed row: HocKy 1, NamHoc1 2024, ThoiGianToiDa 90.
  c.addTableFunction(relation("FC_HeThong", "", "HocKy:i,NamHoc1:i,ThoiGianToiDa:i",
                              R"(SELECT 1 AS "HocKy", 2024 AS "NamHoc1", 90 AS "ThoiGianToiDa")"));
  // Filters SinhVien by its parameter, read in the body as @MaSV, and lists its columns in the
  // same order as the SELECT.
  c.addTableFunction(relation(
      "FC_LLSV", "MaSV", "MaSV,HoTen,NgaySinh:d,MaLop,Pass,NLTA:i,SVXN:i,EMail1",
      R"(SELECT "MaSV", "HoTen", "NgaySinh", "MaLop", "Pass", "NLTA", "SVXN", "EMail1" FROM "SinhVien" WHERE "MaSV" = @MaSV)"));
  // Duyet is declared b, so comparisons with it bind a boolean on PostgreSQL; the seed data gives
  // SV0001 three registration rows here.
  c.addTableFunction(relation(
      "FC_KQDK", "MaSV", "MaSV,TenLopHP,TrangThai:i,KeHoachID:i,NgayDK:d,Duyet:b",
      R"(SELECT "MaSV", "TenLopHP", "TrangThai", "KeHoachID", "NgayDK", "Duyet" FROM "DangKyLopHP" WHERE "MaSV" = @MaSV)"));
  // The DateTime parameter is compared with NgayDK, which the SQLite table stores as text.
  c.addTableFunction(relation("FC_DangKyTu", "Tu:d", "MaSV,TenLopHP",
                              R"(SELECT "MaSV", "TenLopHP" FROM "DangKyLopHP" WHERE "NgayDK" >= @Tu)"));
  c.addTableFunction(relation("FC_KHDangKy", "MaSV", "ID:i,DangKyID,MaSV,TenDeTai",
                              R"(SELECT "ID", "DangKyID", "MaSV", "TenDeTai" FROM "KHDangKy" WHERE "MaSV" = @MaSV)"));
  c.addTableFunction(
      relation("FC_KHThuyetMinh", "MaSV", "ID:i,ThuyetMinhID,DangKyID,MaSV",
               R"(SELECT "ID", "ThuyetMinhID", "DangKyID", "MaSV" FROM "KHThuyetMinh" WHERE "MaSV" = @MaSV)"));
  // Looks up one value; with the seed rows, MaLop 'L01' yields 'Công nghệ thông tin K45', and an
  // unknown code finds no row.
  c.addScalarFunction(
      templateFunction("FC_TenLop", "MaLop", R"(SELECT l."TenLop" FROM "Lop" AS l WHERE l."MaLop" = @MaLop)"));
  c.addScalarFunction(
      templateFunction("FC_HoTenSV", "MaSV", R"(SELECT s."HoTen" FROM "SinhVien" AS s WHERE s."MaSV" = @MaSV)"));
  c.addScalarFunction(
      templateFunction("FC_TenHP", "MaHP", R"(SELECT h."TenHP" FROM "HocPhan" AS h WHERE h."MaHP" = @MaHP)"));
  c.addScalarFunction(templateFunction("FC_TenPhong", "MaPhong",
                                       R"(SELECT p."TenPhong" FROM "Phong" AS p WHERE p."MaPhong" = @MaPhong)"));
  // Returns "md5(" plus the session token, a comma, the argument and ")" rather than a digest, so
  // tests can predict the text; NULL is read as empty, so token k and NULL give "md5(k,)".
  c.addScalarFunction(appFunction("FC_MD5", "Text", [](catalog::ExecContext& ctx, const std::vector<Value>& a) {
    return Value::text("md5(" + ctx.session.token + "," + (a[0].isNull() ? "" : a[0].asText()) + ")");
  }));
  // Decides only by the byte length of the second argument: more than 7 bytes gives "99 OK",
  // anything shorter gives "01 Ngắn".
  c.addScalarFunction(
      appFunction("FC_CheckPass", "MaSV,Pass,Loai:i", [](catalog::ExecContext&, const std::vector<Value>& a) {
        return Value::text(a[1].asText().size() > 7 ? "99 OK" : "01 Ngắn");
      }));
  // Always answers "OK", whatever the arguments.
  c.addScalarFunction(appFunction("FC_ResetPass_QuaSL", "MaSV,Loai:i",
                                  [](catalog::ExecContext&, const std::vector<Value>&) { return Value::text("OK"); }));

  // Declared only: enough to bind.
  c.addTableFunction(relation("FC_NganhSinhVien", "MaSV", "ID:i,MaNganh,TenNganh,FileCTDT"));
  c.addTableFunction(relation("FC_DangKyHocHe_Del", "MaSV", "ID:i,MaHP"));
  c.addTableFunction(relation("FC_DangKyHocHe_KT", "MaSV,MaHP", "Error:i,NoiDung"));
  c.addTableFunction(relation("FC_DangKyThiLai", "MaSV,HocKy:i,NamHoc:i", "BangDiemID:i,MaHP"));
  // An empty parameter list declares a function that takes no arguments.
  c.addTableFunction(relation("FC_KeHoachNLTA", "", "KeHoachID:i,SL:i,DK:i"));
  c.addTableFunction(relation("FC_BangDiem_NLTA", "MaSV", "MaHP,Diem:f"));
  c.addTableFunction(relation("FC_DangKyNLTA_KT", "MaSV,KeHoachID:i", "Error:i,NoiDung"));
  c.addTableFunction(relation("FC_SVDK_KetQua", "MaSV,HocKy:i,NamHoc:i", "MaHP,Diem:f"));
  c.addTableFunction(relation("TKBTuan_Nam", "HocKy:i,NamHoc:i", "TuanID:i,TuanThu:i"));
  c.addTableFunction(relation("FC_TKB_SV", "MaSV,HocKy:i,NamHoc:i,TuanID:i", "Thu:i,Buoi:i"));
  c.addTableFunction(relation("FC_TKB_GV", "NamHoc:i,HocKy:i,IDCB", "TuanThu:i,Thu:i,Buoi:i,KeHoachID:i"));
  c.addTableFunction(relation("FC_XetTotNghiep_SV", "MaSV", "Ma:i,KQ:i"));
  c.addTableFunction(relation("FC_XetTotNghiep_SV_TuChon", "MaSV,Ma:i", "MaHP,KQ:i"));
  // Type letters apply here as well: Duyet is Boolean and TuNam Integer, while the unmarked
  // columns are Text.
  c.addTableFunction(relation("FC_DCCTHP_MaHP", "MaHP", "ID:i,MaHP,TuNam:i,FileName,Duyet:b,NguoiDuyet"));
  c.addTableFunction(relation("FC_TV_TraCuu", "TenTaiLieu,TenTacGia,MaVach,NXB", "TT:i,TenTaiLieu,DauID"));
  c.addTableFunction(relation("FC_TV_TaiLieuCuon", "DauID", "TT:i,DauID,CuonID"));
  c.addTableFunction(relation("FC_TV_MuonTra_Ngay", "Ma,Loai:i", "MaVach,NgayGioTra:d"));
  c.addTableFunction(relation("FC_KHThongBao", "Loai:i", "ID:i,ThongBaoID,TieuDeTB"));
  c.addTableFunction(relation("FC_KHDeTaiCS", "MaSV,Loai:i", "ID:i,DeTaiID,ThuyetMinhID"));
  c.addTableFunction(relation("FC_KHThamGia", "Ma", "ID:i,MaSV,STT:i,SoTiet:i"));

  // These procedures declare no parameters and answer Err 0 with an empty NoiDung; unlike those
  // made through procedure, they record nothing in procedureCalls.
  for (const char* p : {"NewVersion_Client_SVDK",
                        "SP_SVDK_Connect_CSDL",
                        "SP_SnapClient_Connect_SVDK_LogOut",
                        "SP_SVDK_LogOff",
                        "SP_MaSV_CTDT",
                        "SP_SnapClient_Connect_SVDK_Insert",
                        "SP_SVDK_LogOn",
                        "USP_PassSV_Reset",
                        "SP_MaHP_KeHoachDK",
                        "SP_HocPhanDK",
                        "SP_Insert_LopHP_SV",
                        "SP_MaSV_CTDT_HocHe",
                        "SP_DangKyHocHe",
                        "SP_DangKyHocHe_Insert",
                        "SP_DangKyHocHe_Del",
                        "SP_DangKyThilai_insert",
                        "SP_DangKyThilai_Del",
                        "SP_DangKyNLTA_Insert",
                        "SP_DangKyNLTA_Delete",
                        "USP_QZV_LoadFile",
                        "USP_HocPhan_DeCuongChiTiet_DownLoadFile",
                        "USP_DCCTHP_TaiLieu_DownLoadFile",
                        "USP_CTDT_DownLoadFile",
                        "SP_TV_TimSV",
                        "USP_QLKH_UpFile",
                        "USP_QLKH_LoadFile",
                        "USP_KHDangKy_Insert",
                        "USP_KHDangKy_Del",
                        "USP_KHThuyetMinh_Upd",
                        "USP_KHThuyetMinh_Insert",
                        "USP_KHThuyetMinh_Del",
                        "USP_KHDeTaiNCKH_Upd",
                        "USP_KHDeTaiNCKH_Insert",
                        "USP_KHDeTaiNCKH_Del",
                        "USP_KHThamGia_Insert",
                        "USP_KHThamGia_Upd",
                        "USP_KHThamGia_Del",
                        "USP_KHDeTai_UpThanhVien"})
    c.addProcedure({p, {}, [](catalog::ExecContext&, const catalog::Args&) { return outcome(0, ""); }});

  // Procedures with their parameters, run by the engine tests.
  procedure(c, "SP_Del_LopHP_SV", params("MaSV,KeHoachID:i,HostName"));
  // Data:x declares a Blob parameter, and parameters built by params are required, unlike the
  // named lists below.
  procedure(c, "USP_QZV_UpFile", params("MaSV,Data:x,Loai:i"));
  // Six optional parameters, in the order given here.
  procedure(
      c, "USP_Mail_Send",
      named(
          {{"Loai", 'i'}, {"HostName", 't'}, {"NguoiNhan", 't'}, {"MailNhan", 't'}, {"ChuDe", 't'}, {"NoiDung", 't'}}));
  // Twenty optional parameters. KinhPhiNN and KinhPhiKhac are Float, Xong is Boolean, BatDau and
  // KetThuc are DateTime, and ID, LoaiHinhID and DanhGia are Integer; the rest are Text.
  procedure(c, "USP_KHDangKy_Upd", named({{"ID", 'i'},
                                          {"DanhMucID", 't'},
                                          {"ThongBaoID", 't'},
                                          {"LinhVucID", 't'},
                                          {"TenDeTai", 't'},
                                          {"NguoiHD", 't'},
                                          {"ThoiGian", 't'},
                                          {"LoaiHinhID", 'i'},
                                          {"GhiChu", 't'},
                                          {"MucTieu", 't'},
                                          {"NoiDung", 't'},
                                          {"SanPhamKhoaHoc", 't'},
                                          {"SanPhamDaoTao", 't'},
                                          {"DanhGia", 'i'},
                                          {"YKienDieuChinh", 't'},
                                          {"KinhPhiNN", 'f'},
                                          {"KinhPhiKhac", 'f'},
                                          {"Xong", 'b'},
                                          {"BatDau", 'd'},
                                          {"KetThuc", 'd'}}));
  // All optional; among the listed names only NgaySinh becomes DateTime, so NgayVaoDoan and
  // NgayCapCMND stay Text.
  std::vector<ParameterDef> profile;
  for (const std::string& n : profileParameters())
    profile.push_back(
        ParameterDef::optional(n, n == "NgaySinh" || n == "NgayDKTamTru" ? ValueType::DateTime : ValueType::Text));
  // NgayDKTamTru and SVXN come after the 66 listed names, giving 68 parameters in this order.
  profile.push_back(ParameterDef::optional("NgayDKTamTru", ValueType::DateTime));
  profile.push_back(ParameterDef::optional("SVXN", ValueType::Integer));
  procedure(c, "USP_HSSV_UpDate_Client", profile);
  return c;
}

}  // namespace

// A function-local static shared by every test in the process and never cleared here, so a test
// reading it must allow for calls recorded earlier.
std::vector<ProcedureCall>& procedureCalls() {
  static std::vector<ProcedureCall> calls;
  return calls;
}

// This order is the parameter order of USP_HSSV_UpDate_Client, so a call built from this list
// lines up with the catalog.
const std::vector<std::string>& profileParameters() {
  static const std::vector<std::string> names = {"MaSV",
                                                 "HoLot",
                                                 "Ten",
                                                 "NgaySinh",
                                                 "NoiSinh",
                                                 "HKTinh",
                                                 "HKHuyen",
                                                 "HKTT",
                                                 "DiaChi",
                                                 "Tel",
                                                 "QuocTich",
                                                 "DanToc",
                                                 "TonGiao",
                                                 "DoiTuong",
                                                 "KhuVuc",
                                                 "TruongDuThi",
                                                 "NganhDuThi",
                                                 "SoBaoDanh",
                                                 "NamTNPT",
                                                 "NgayVaoDoan",
                                                 "NgayVaoDang",
                                                 "DiemTS1",
                                                 "DiemTS2",
                                                 "DiemTS3",
                                                 "DiemTS4",
                                                 "DiemTSTC",
                                                 "SoCMND",
                                                 "NoiCapCMND",
                                                 "NgayCapCMND",
                                                 "HoTenCha",
                                                 "HoTenMe",
                                                 "HoTenVC",
                                                 "DCTamTru",
                                                 "NguyenQuan",
                                                 "TaiKhoan_So",
                                                 "TaiKhoan_TenNH",
                                                 "TaiKhoan_ChiNhanh",
                                                 "BaoHiemYTe",
                                                 "EMail2",
                                                 "TPGD",
                                                 "Phai",
                                                 "XL12HocTap",
                                                 "XL12HanhKiem",
                                                 "XL12TotNghiep",
                                                 "XL12KTKL",
                                                 "QTHTPT",
                                                 "LyDoTTCD",
                                                 "ChaQuocTich",
                                                 "ChaDanToc",
                                                 "ChaTonGiao",
                                                 "ChaHKTT",
                                                 "ChaTruoc75",
                                                 "ChaSau75",
                                                 "MeQuocTich",
                                                 "MeDanToc",
                                                 "MeTonGiao",
                                                 "MeHKTT",
                                                 "MeTruoc75",
                                                 "MeSau75",
                                                 "VCQuocTich",
                                                 "VCDanToc",
                                                 "VCTonGiao",
                                                 "VCHKTT",
                                                 "VCSau75",
                                                 "CacCon",
                                                 "ACE"};
  return names;
}

// Names and type letters must agree with the CREATE TABLE statements in testSchemaSql: d columns
// are TEXT there, b and i INTEGER, f REAL and x BLOB.
const std::vector<store::TableSchema>& testSchema() {
  static const std::vector<store::TableSchema> schema = {
      table("SinhVien", "MaSV,HoTen,NgaySinh:d,MaLop,Pass,NLTA:i,SVXN:i,EMail1"),
      table("Lop", "MaLop,TenLop"),
      table("HocPhan", "MaHP,TenHP"),
      table("Phong", "MaPhong,TenPhong"),
      table("DangKyLopHP", "MaSV,TenLopHP,TrangThai:i,KeHoachID:i,NgayDK:d,Duyet:b"),
      table("KHDangKy", "ID:i,DangKyID,MaSV,TenDeTai"),
      table("KHThuyetMinh", "ID:i,ThuyetMinhID,DangKyID,MaSV"),
      table("ThongBao", "ID:i,ThongBao"),
      table("HocKy_Namhoc", "HocKy:i,NamHoc:i,TenHocKy"),
      table("KHDanhMuc", "Phan,Muc,DanhMucID,TenDM,NoiDung,GioChuan:f,DVT"),
      table("KHLinhVuc", "LinhVucID,LinhVuc1,TenLinhVuc"),
      table("BangDiemNLTA", "MaSV,MaHP,KeHoachID:i,BuoiThi:i,PhongThi,Diem:f"),
      table("KHQuiTrinhBieuMau", "ID:i,TBBMID,TenBieuMau"),
      table("QuiDinhFile", "ID:i,QuiDinhID:i,TenFile,YouTube"),
      table("Program", "ID:i,FileName,NoiDung:x"),
      table("QuiDoiNLTA", "Diem:f,DiemQuiDoi:f"),
      table("cbDanToc", "madantoc,t_dantoc"),
      table("cbtgiao", "matgiao,t_tgiao"),
      table("Tinh", "MaTinh,TenTinh"),
      table("Huyen", "MaTinh,MaHuyen,TenHuyen"),
      table("HocPhan_DCCT_TaiLieu", "MaHP_ID:i,TaiLieuID:i,LoaiTL:i,TenTaiLieu"),
      table("HocPhan_DCCT_CauTruc", "MaHP_ID:i,NoiDung"),
      table("HocPhan_DCCT_KHPP", "MaHP_ID:i,NoiDung"),
      table("HocPhan_DCCT_BoPhan", "MaHP_ID:i,NoiDung"),
  };
  return schema;
}

// Holds many statements, so it suits exec rather than select, which rejects more than one. Dates
// are stored as text in the yyyy-mm-dd hh:mm:ss.mmm form that dateText writes. Some rows carry
// NULLs, such as KHDangKy 3 without a DangKyID and the second BangDiemNLTA row without room or
// score.
const char* testSchemaSql() {
  return R"(
CREATE TABLE SinhVien(MaSV TEXT PRIMARY KEY, HoTen TEXT, NgaySinh TEXT, MaLop TEXT, Pass TEXT, NLTA INTEGER,
                      SVXN INTEGER, EMail1 TEXT);
CREATE TABLE Lop(MaLop TEXT PRIMARY KEY, TenLop TEXT);
CREATE TABLE HocPhan(MaHP TEXT PRIMARY KEY, TenHP TEXT);
CREATE TABLE Phong(MaPhong TEXT PRIMARY KEY, TenPhong TEXT);
CREATE TABLE DangKyLopHP(MaSV TEXT, TenLopHP TEXT, TrangThai INTEGER, KeHoachID INTEGER, NgayDK TEXT, Duyet INTEGER);
CREATE TABLE KHDangKy(ID INTEGER PRIMARY KEY, DangKyID TEXT, MaSV TEXT, TenDeTai TEXT);
CREATE TABLE KHThuyetMinh(ID INTEGER PRIMARY KEY, ThuyetMinhID TEXT, DangKyID TEXT, MaSV TEXT);
CREATE TABLE ThongBao(ID INTEGER PRIMARY KEY, ThongBao TEXT);
CREATE TABLE HocKy_Namhoc(HocKy INTEGER, NamHoc INTEGER, TenHocKy TEXT);
CREATE TABLE KHDanhMuc(Phan TEXT, Muc TEXT, DanhMucID TEXT, TenDM TEXT, NoiDung TEXT, GioChuan REAL, DVT TEXT);
CREATE TABLE KHLinhVuc(LinhVucID TEXT, LinhVuc1 TEXT, TenLinhVuc TEXT);
CREATE TABLE BangDiemNLTA(MaSV TEXT, MaHP TEXT, KeHoachID INTEGER, BuoiThi INTEGER, PhongThi TEXT, Diem REAL);
CREATE TABLE KHQuiTrinhBieuMau(ID INTEGER PRIMARY KEY, TBBMID TEXT, TenBieuMau TEXT);
CREATE TABLE QuiDinhFile(ID INTEGER PRIMARY KEY, QuiDinhID INTEGER, TenFile TEXT, YouTube TEXT);
CREATE TABLE Program(ID INTEGER PRIMARY KEY, FileName TEXT, NoiDung BLOB);
CREATE TABLE QuiDoiNLTA(Diem REAL, DiemQuiDoi REAL);
CREATE TABLE cbDanToc(madantoc TEXT, t_dantoc TEXT);
CREATE TABLE cbtgiao(matgiao TEXT, t_tgiao TEXT);
CREATE TABLE Tinh(MaTinh TEXT, TenTinh TEXT);
CREATE TABLE Huyen(MaTinh TEXT, MaHuyen TEXT, TenHuyen TEXT);
CREATE TABLE HocPhan_DCCT_TaiLieu(MaHP_ID INTEGER, TaiLieuID INTEGER, LoaiTL INTEGER, TenTaiLieu TEXT);
CREATE TABLE HocPhan_DCCT_CauTruc(MaHP_ID INTEGER, NoiDung TEXT);
CREATE TABLE HocPhan_DCCT_KHPP(MaHP_ID INTEGER, NoiDung TEXT);
CREATE TABLE HocPhan_DCCT_BoPhan(MaHP_ID INTEGER, NoiDung TEXT);
INSERT INTO Program VALUES(7, 'HuongDan.pdf', x'789c0300000001');
INSERT INTO SinhVien VALUES('SV0001', 'Nguyễn Văn An', '2004-03-15 00:00:00.000', 'L01', NULL, 1, 0, 'an@example.edu.vn'),
                           ('SV0002', 'Trần Thị Bình', '2004-11-02 00:00:00.000', 'L02', NULL, 0, 1, NULL);
INSERT INTO Lop VALUES('L01', 'Công nghệ thông tin K45'), ('L02', 'Toán K45');
INSERT INTO HocPhan VALUES('ENG01', 'Tiếng Anh 1');
INSERT INTO Phong VALUES('P101', 'Phòng 101');
INSERT INTO DangKyLopHP VALUES('SV0001', 'INF101.02', 1, 11, '2024-08-20 08:30:00.000', 1),
                              ('SV0001', 'INF101.01', 0, 10, '2024-08-19 07:00:00.000', 0),
                              ('SV0001', 'MAT201.01', 2, 12, '2024-08-21 09:15:00.250', 1),
                              ('SV0002', 'MAT201.01', 1, 12, '2024-08-21 10:00:00.000', 1);
INSERT INTO KHDangKy VALUES(1, 'DK0001', 'SV0001', 'Đề tài 1'), (2, 'DK0002', 'SV0001', 'Đề tài 2'),
                           (3, NULL, 'SV0001', 'Đề tài chưa mã');
INSERT INTO KHThuyetMinh VALUES(1, 'TM0001', 'DK0001', 'SV0001'), (2, 'TM0002', NULL, 'SV0001');
INSERT INTO ThongBao VALUES(0, 'Thông báo chung'), (1, 'Thông báo hồ sơ');
INSERT INTO HocKy_Namhoc VALUES(1, 2024, 'Học kỳ 1'), (2, 2024, 'Học kỳ 2');
INSERT INTO KHDanhMuc VALUES('KH00', '1', 'KH00000', 'Đề tài', 'Đề tài cấp cơ sở', 100, 'Đề tài'),
                            ('KH01', '1', 'KH01001', 'Bài báo', 'Bài báo quốc tế', 50, 'Bài'),
                            ('KH01', '2', 'KH01002', 'Bài báo', 'Bài báo trong nước', 30, 'Bài');
INSERT INTO KHLinhVuc VALUES('101', 'Khoa học tự nhiên', 'Toán học'), ('102', 'Khoa học tự nhiên', 'Vật lý'),
                            ('201', 'Kỹ thuật', 'Cơ khí');
INSERT INTO BangDiemNLTA VALUES('SV0001', 'ENG01', 3, 2, 'P101', 6.5), ('SV0001', 'ENG01', 4, 9, NULL, NULL);
INSERT INTO KHQuiTrinhBieuMau VALUES(5, 'BM02003', 'Mẫu 1b'), (6, 'BM01001', 'Mẫu chung'), (7, 'BM02003', 'Mẫu 1b bản 2');
INSERT INTO QuiDinhFile VALUES(3, 30, 'quydinh.pdf', NULL);
)";
}

// Built by the first call as a function-local static, whose initialization C++ makes thread-safe,
// and then shared. The reference is mutable, so anything a test adds stays for every later test.
catalog::Catalog& testCatalog() {
  static catalog::Catalog c = build();
  return c;
}

}  // namespace qzv::test
