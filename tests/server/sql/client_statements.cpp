/*
 * Supplies a fixed set of client statements for the SQL tests. Most entries pair a statement's
 * text with the SQL it is expected to become, a column list and a number; the rest give only the
 * text. clientStatements builds the list once and returns the same reference on every call.
 * profileUpdateStatement generates the two long profile-update executions from
 * profileParameters(), so their arguments follow that helper's order. In the expected SQL each
 * literal sits in a numbered ?N slot, every name is double-quoted, and sources are labelled t0, t1
 * in the order they appear.
 */
#include "client_statements.h"

#include "test_catalog.h"

namespace qzv::test {

// Builds one USP_HSSV_UpDate_Client call with a named argument for each entry of
// profileParameters() after the first. When declareComplete is true, a trailing @SVXN argument is
// added. The result has no closing semicolon.
std::string profileUpdateStatement(bool declareComplete) {
  // SET DATEFORMAT dmy makes the NgaySinh value below, 15/03/04, read day first. @MaSV is written
  // here, and the loop below starts at index 1, so names[0] never gets an argument of its own.
  std::string s = "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='SV0001'";
  // With fewer than two names the loop adds nothing, and the result is just this opening, plus
  // @SVXN when requested.
  const auto& names = profileParameters();
  // The client writes some openings with a blank before '='.
  for (std::size_t i = 1; i < names.size(); ++i) {
    // n is the bare parameter name; the '@' is added only when the argument is written.
    const std::string& n = names[i];
    // tight chooses the spacing. These three names are written as @Name=N'...' and every other
    // name as @Name =N'...', so both openings reach the parser in the same statement.
    bool tight = n == "HoLot" || n == "Ten" || n == "NgaySinh";
    // NgaySinh gets a day-first date string and HoTenCha gets a name containing an apostrophe.
    // Every other name gets "giá trị " followed by its own name, e.g. n = "HoLot" gives "giá trị
    // HoLot".
    std::string value = n == "NgaySinh" ? "15/03/04" : n == "HoTenCha" ? "Nguyễn Văn O'Neil" : "giá trị " + n;
    // quoted is value with each single quote doubled, the form a quote takes inside an N'...'
    // literal: Nguyễn Văn O'Neil becomes Nguyễn Văn O''Neil.
    std::string quoted;
    // Copies byte by byte, so multibyte letters pass through as they are and only the quote
    // character is touched.
    for (char c : value) {
      quoted += c;
      // The extra quote goes right after the original, so the literal's only lone quote is its
      // closing one.
      if (c == '\'') quoted += '\'';
    }
    // Each argument starts with a comma because @MaSV already opened the list. For example, n =
    // "HoTenCha" appends ,@HoTenCha =N'Nguyễn Văn O''Neil', while n = "Ten" appends ,@Ten=N'giá
    // trị Ten'.
    s += ",@" + n + (tight ? "=N'" : " =N'") + quoted + "'";
  }
  // @SVXN comes last, as an unquoted number with a blank before '='. With false it is left out, so
  // the two generated entries differ only in this tail.
  if (declareComplete) s += ",@SVXN =1";
  // Each call rebuilds the string; the list below calls this twice, once with each flag.
  return s;
}

// The function-local static is built on the first call, and C++ runs that initialization once even
// when callers race. The returned const reference stays valid for the rest of the program.
// Building the list calls profileUpdateStatement, so profileParameters() must be usable at that
// point. Entries for FC_MD5, FC_CheckPass, FC_ResetPass_QuaSL and GetDateSrv expect each call to
// become a single slot, so those values arrive as parameters rather than being computed in the
// emitted SQL.
const std::vector<ClientStatement>& clientStatements() {
  // Entries follow the client's use, grouped under the comments below. Their texts keep the
  // client's spacing, trailing blanks, tabs and mixed keyword case, e.g. ID= 3 beside ID=3 and
  // "select * from GetDateSrv  ". Two-field entries give the text and an empty string and leave
  // the remaining fields to the struct's defaults. In a column list a leading * stands where the
  // select list has *, followed by that object's name, and the names follow select-list order,
  // e.g. "*FC_LLSV,TenLop" for Select *,... as TenLop.
  static const std::vector<ClientStatement> list = {
      // start-up and session
      {"select * from FC_HeThong()",
       R"sql(SELECT "t0"."HocKy", "t0"."NamHoc1", "t0"."ThoiGianToiDa" FROM (SELECT 1 AS "HocKy", 2024 AS "NamHoc1", 90 AS "ThoiGianToiDa") AS "t0")sql",
       "*FC_HeThong", 1},
      {"Select * From HocKy_Namhoc",
       R"sql(SELECT "t0"."HocKy", "t0"."NamHoc", "t0"."TenHocKy" FROM "HocKy_Namhoc" AS "t0")sql",
       "*HocKy_Namhoc", 2},
      {"select * from GetDateSrv  ", R"sql(SELECT "t0"."GetDateSrv" FROM (SELECT (?1) AS "GetDateSrv") AS "t0")sql",
       "*GetDateSrv", 1},
      {"Select * from ThongBao where ID=0 ",
       R"sql(SELECT "t0"."ID", "t0"."ThongBao" FROM "ThongBao" AS "t0" WHERE ("t0"."ID" = ?1))sql",
       "*ThongBao", 1},
      {"Select * from ThongBao where ID=1 ",
       R"sql(SELECT "t0"."ID", "t0"."ThongBao" FROM "ThongBao" AS "t0" WHERE ("t0"."ID" = ?1))sql",
       "*ThongBao", 1},
      {"Exec NewVersion_Client_SVDK N'1.0.1.5 @ Đăng ký thi điểm D (04/01/2023)'", ""},
      {"Exec SP_SVDK_Connect_CSDL ", ""},
      {"Exec SP_SnapClient_Connect_SVDK_LogOut 17", ""},
      // sign-in
      {"Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('SV0001')",
       R"sql(SELECT "t0"."MaSV", "t0"."HoTen", "t0"."NgaySinh", "t0"."MaLop", "t0"."Pass", "t0"."NLTA", "t0"."SVXN", "t0"."EMail1", (SELECT l."TenLop" FROM "Lop" AS l WHERE l."MaLop" = ("t0"."MaLop")) AS "TenLop" FROM (SELECT "MaSV", "HoTen", "NgaySinh", "MaLop", "Pass", "NLTA", "SVXN", "EMail1" FROM "SinhVien" WHERE "MaSV" = (?1)) AS "t0")sql",
       "*FC_LLSV,TenLop", 1},
      {"Exec SP_SVDK_LogOff 42", ""},
      {"Exec SP_MaSV_CTDT 'SV0001'", ""},
      {"Select dbo.FC_MD5('SV0001') as PassNull ", R"sql(SELECT ?1 AS "PassNull")sql",
       "PassNull", 1},
      {"Select dbo.FC_MD5('mat khau') as Pass,dbo.FC_MD5('SV0001') as PassMaSV  ",
       R"sql(SELECT ?1 AS "Pass", ?2 AS "PassMaSV")sql",
       "Pass,PassMaSV", 1},
      {"Select dbo.FC_CheckPass('SV0001' ,' mat khau ',1) as KQ ", R"sql(SELECT ?1 AS "KQ")sql",
       "KQ", 1},
      {"Exec SP_SnapClient_Connect_SVDK_Insert 17,'SV0001'", ""},
      {"Exec SP_SVDK_LogOn 'SV0001'", ""},
      {"Select * From dbo.FC_NganhSinhVien('SV0001') ", ""},
      // password change and recovery
      {"Select dbo.FC_MD5('mat khau') as Pass ", R"sql(SELECT ?1 AS "Pass")sql",
       "Pass", 1},
      {"Select dbo.FC_CheckPass('SV0001' ,'MatKhau#2024',2) as KQ ", R"sql(SELECT ?1 AS "KQ")sql",
       "KQ", 1},
      {"Exec USP_PassSV_Reset @Loai=2,@HostName='PC-01',@MaSV ='SV0001',@EMail ='an@example.edu.vn',"
       "@PassNew='MatKhau#2024'",
       ""},
      {"Select dbo.FC_ResetPass_QuaSL('SV0001' ,1) as KQ ", R"sql(SELECT ?1 AS "KQ")sql",
       "KQ", 1},
      {"Select right(newID(),12) as KQ ", R"sql(SELECT substr(?1, -max(?2, 0), max(?2, 0)) AS "KQ")sql",
       "KQ", 1},
      {"Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = "
       "0A1B2C3D4E5F'+char(13)+char(10)"
       "+N'(Mã OTP có hiệu lực trong 5 phút)'Exec USP_Mail_Send "
       "@Loai=1,@HostName='PC-01',@NguoiNhan='SV0001',"
       "@MailNhan ='an@example.edu.vn',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND",
       ""},
      {"Exec USP_PassSV_Reset @Loai=1,@HostName='PC-01',@MaSV ='SV0001',@EMail ='an@example.edu.vn'", ""},
      // registration
      {"Exec SP_MaSV_CTDT 'SV0001',1", ""},
      {"Exec SP_MaHP_KeHoachDK 'INF101','SV0001',1", ""},
      {"Exec SP_HocPhanDK 'SV0001','INF101.01',1", ""},
      {"SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' "
       "when "
       "TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK ('SV0001')",
       R"sql(SELECT ROW_NUMBER() OVER (ORDER BY "t0"."TenLopHP") AS "TT", CASE WHEN ("t0"."TrangThai" = ?1) THEN ?2 WHEN ("t0"."TrangThai" = ?3) THEN ?4 WHEN ("t0"."TrangThai" = ?5) THEN ?6 END AS "TenTrangThai", "t0"."MaSV", "t0"."TenLopHP", "t0"."TrangThai", "t0"."KeHoachID", "t0"."NgayDK", "t0"."Duyet" FROM (SELECT "MaSV", "TenLopHP", "TrangThai", "KeHoachID", "NgayDK", "Duyet" FROM "DangKyLopHP" WHERE "MaSV" = (?7)) AS "t0")sql",
       "TT:i,TenTrangThai,*FC_KQDK", 3},
      {"Select left(newID(),5) as KQ ", R"sql(SELECT substr(?1, 1, ?2) AS "KQ")sql",
       "KQ", 1},
      {"Exec SP_Insert_LopHP_SV 'SV0001','INF101.01','PC-01'", ""},
      {"Exec SP_Del_LopHP_SV 'SV0001',1234,'PC-01'", ""},
      {"Exec SP_MaSV_CTDT_HocHe 'SV0001',1", ""},
      {"Exec SP_DangKyHocHe 'SV0001', 2024", ""},
      {"Select * From FC_DangKyHocHe_Del( 'SV0001')", ""},
      {"Select * From FC_DangKyHocHe_KT('SV0001','INF101')", ""},
      {"Exec SP_DangKyHocHe_Insert 'SV0001','INF101',1,'PC-01'", ""},
      {"Exec SP_DangKyHocHe_Del 55", ""},
      {"Select * From FC_DangKyThiLai('SV0001',2,2024)", ""},
      {"Exec SP_DangKyThilai_insert 987,'PC-01'", ""},
      {"Exec SP_DangKyThilai_Del 987", ""},
      {"Select * From FC_KeHoachNLTA ()", ""},
      {"Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP,case when BuoiThi=1 then "
       "N'Sáng' when "
       "BuoiThi=2 then N'Chiều' when BuoiThi=3 then N'Tối' else '' end as Buoi,dbo.FC_TenPhong(PhongThi) "
       "as Phong "
       "From BangDiemNLTA where MaSV='SV0001' and KeHoachID=3",
       R"sql(SELECT "t0"."MaSV", "t0"."MaHP", "t0"."KeHoachID", "t0"."BuoiThi", "t0"."PhongThi", "t0"."Diem", (SELECT s."HoTen" FROM "SinhVien" AS s WHERE s."MaSV" = ("t0"."MaSV")) AS "HoTen", (SELECT h."TenHP" FROM "HocPhan" AS h WHERE h."MaHP" = ("t0"."MaHP")) AS "TenHP", CASE WHEN ("t0"."BuoiThi" = ?1) THEN ?2 WHEN ("t0"."BuoiThi" = ?3) THEN ?4 WHEN ("t0"."BuoiThi" = ?5) THEN ?6 ELSE ?7 END AS "Buoi", (SELECT p."TenPhong" FROM "Phong" AS p WHERE p."MaPhong" = ("t0"."PhongThi")) AS "Phong" FROM "BangDiemNLTA" AS "t0" WHERE (("t0"."MaSV" = ?8) AND ("t0"."KeHoachID" = ?5)))sql",
       "*BangDiemNLTA,HoTen,TenHP,Buoi,Phong", 1},
      {"Select * From QuiDoiNLTA", R"sql(SELECT "t0"."Diem", "t0"."DiemQuiDoi" FROM "QuiDoiNLTA" AS "t0")sql",
       "*QuiDoiNLTA", 0},
      {"Select * From FC_BangDiem_NLTA('SV0001')", ""},
      {"Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP From BangDiemNLTA where "
       "MaSV='SV0001'",
       R"sql(SELECT "t0"."MaSV", "t0"."MaHP", "t0"."KeHoachID", "t0"."BuoiThi", "t0"."PhongThi", "t0"."Diem", (SELECT s."HoTen" FROM "SinhVien" AS s WHERE s."MaSV" = ("t0"."MaSV")) AS "HoTen", (SELECT h."TenHP" FROM "HocPhan" AS h WHERE h."MaHP" = ("t0"."MaHP")) AS "TenHP" FROM "BangDiemNLTA" AS "t0" WHERE ("t0"."MaSV" = ?1))sql",
       "*BangDiemNLTA,HoTen,TenHP", 2},
      {"Select * From FC_DangKyNLTA_KT('SV0001',3)", ""},
      {"Exec SP_DangKyNLTA_Insert 'SV0001',3", ""},
      {"Exec SP_DangKyNLTA_Delete 'SV0001',3", ""},
      // records
      {"Select * From FC_SVDK_KetQua('SV0001',1,2024)", ""},
      {"Select * from TKBTuan_Nam (1,2024) order by TuanID", ""},
      {"Select * From FC_TKB_SV('SV0001',1,2024,7)", ""},
      {"Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(2024,1,'GV001') where "
       "KeHoachID=3",
       ""},
      {"Select * From FC_XetTotNghiep_SV ('SV0001')", ""},
      {"Select * From  FC_XetTotNghiep_SV_TuChon ('SV0001',2)", ""},
      // profile
      {"Exec USP_QZV_LoadFile   'SV0001',1", ""},
      {"Exec USP_QZV_UpFile 'SV0001',:para,1", ""},
      {"Exec USP_QZV_UpFile 'SV0001',:para,2", ""},
      {"Exec USP_QZV_LoadFile 'SV0001',2", ""},
      {"SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='SV0001',@DCTamTru =N'12 Lê Lợi, Huế',"
       "@NgayDKTamTru =N'05/09/2023'",
       ""},
      {"Select * From cbDanToc", R"sql(SELECT "t0"."madantoc", "t0"."t_dantoc" FROM "cbDanToc" AS "t0")sql",
       "*cbDanToc", 0},
      {"Select * From cbtgiao", R"sql(SELECT "t0"."matgiao", "t0"."t_tgiao" FROM "cbtgiao" AS "t0")sql",
       "*cbtgiao", 0},
      {"Select * From Tinh", R"sql(SELECT "t0"."MaTinh", "t0"."TenTinh" FROM "Tinh" AS "t0")sql",
       "*Tinh", 0},
      {"Select * From Huyen", R"sql(SELECT "t0"."MaTinh", "t0"."MaHuyen", "t0"."TenHuyen" FROM "Huyen" AS "t0")sql",
       "*Huyen", 0},
      {"Select * From ThongBao where ID=1",
       R"sql(SELECT "t0"."ID", "t0"."ThongBao" FROM "ThongBao" AS "t0" WHERE ("t0"."ID" = ?1))sql",
       "*ThongBao", 1},
      {"Select * From Huyen where MaTinh='46'",
       R"sql(SELECT "t0"."MaTinh", "t0"."MaHuyen", "t0"."TenHuyen" FROM "Huyen" AS "t0" WHERE ("t0"."MaTinh" = ?1))sql",
       "*Huyen", 0},
      {profileUpdateStatement(false), ""},
      {profileUpdateStatement(true), ""},
      // documents and library
      {"Exec USP_QZV_LoadFile 30,6", ""},
      {"Exec USP_HocPhan_DeCuongChiTiet_DownLoadFile   31", ""},
      {"Exec USP_DCCTHP_TaiLieu_DownLoadFile   8", ""},
      {"Exec USP_CTDT_DownLoadFile   4", ""},
      {"Select * From Program where ID=7",
       R"sql(SELECT "t0"."ID", "t0"."FileName", "t0"."NoiDung" FROM "Program" AS "t0" WHERE ("t0"."ID" = ?1))sql",
       "*Program", 1},
      {"Select * From QuiDinhFile where ID=3 ",
       R"sql(SELECT "t0"."ID", "t0"."QuiDinhID", "t0"."TenFile", "t0"."YouTube" FROM "QuiDinhFile" AS "t0" WHERE ("t0"."ID" = ?1))sql",
       "*QuiDinhFile", 1},
      {"Select * From QuiDinhFile where ID= 3",
       R"sql(SELECT "t0"."ID", "t0"."QuiDinhID", "t0"."TenFile", "t0"."YouTube" FROM "QuiDinhFile" AS "t0" WHERE ("t0"."ID" = ?1))sql",
       "*QuiDinhFile", 1},
      {"Select * From QuiDinhFile where ID=1 ",
       R"sql(SELECT "t0"."ID", "t0"."QuiDinhID", "t0"."TenFile", "t0"."YouTube" FROM "QuiDinhFile" AS "t0" WHERE ("t0"."ID" = ?1))sql",
       "*QuiDinhFile", 0},
      {"Select * From FC_DCCTHP_MaHP('INF101') where Duyet=1", ""},
      {"Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=31",
       R"sql(SELECT "t0"."MaHP_ID", "t0"."TaiLieuID", "t0"."LoaiTL", "t0"."TenTaiLieu" FROM "HocPhan_DCCT_TaiLieu" AS "t0" WHERE ("t0"."MaHP_ID" = ?1))sql",
       "*HocPhan_DCCT_TaiLieu", 0},
      {"Select * From FC_DCCTHP_MaHP('INF101') where ID=31", ""},
      {"Select * From HocPhan_DCCT_CauTruc where MaHP_ID=31",
       R"sql(SELECT "t0"."MaHP_ID", "t0"."NoiDung" FROM "HocPhan_DCCT_CauTruc" AS "t0" WHERE ("t0"."MaHP_ID" = ?1))sql",
       "*HocPhan_DCCT_CauTruc", 0},
      {"Select * From HocPhan_DCCT_KHPP where MaHP_ID=31",
       R"sql(SELECT "t0"."MaHP_ID", "t0"."NoiDung" FROM "HocPhan_DCCT_KHPP" AS "t0" WHERE ("t0"."MaHP_ID" = ?1))sql",
       "*HocPhan_DCCT_KHPP", 0},
      {"Select * From HocPhan_DCCT_BoPhan where MaHP_ID=31",
       R"sql(SELECT "t0"."MaHP_ID", "t0"."NoiDung" FROM "HocPhan_DCCT_BoPhan" AS "t0" WHERE ("t0"."MaHP_ID" = ?1))sql",
       "*HocPhan_DCCT_BoPhan", 0},
      {"Select * From HocPhan_DCCT_TaiLieu where LoaiTL=1 and MaHP_ID=31",
       R"sql(SELECT "t0"."MaHP_ID", "t0"."TaiLieuID", "t0"."LoaiTL", "t0"."TenTaiLieu" FROM "HocPhan_DCCT_TaiLieu" AS "t0" WHERE (("t0"."LoaiTL" = ?1) AND ("t0"."MaHP_ID" = ?2)))sql",
       "*HocPhan_DCCT_TaiLieu", 0},
      {"Select * From HocPhan_DCCT_TaiLieu where LoaiTL=2 and MaHP_ID=31", R"sql(SELECT "t0"."MaHP_ID", "t0"."TaiLieuID", "t0"."LoaiTL", "t0"."TenTaiLieu" FROM "HocPhan_DCCT_TaiLieu" AS "t0" WHERE (("t0"."LoaiTL" = ?1) AND ("t0"."MaHP_ID" = ?2)))sql",
       "*HocPhan_DCCT_TaiLieu", 0},
      {"Select * From FC_TV_TraCuu(N'Giải tích',N'Nguyễn',N'',N'Giáo dục') ", ""},
      {"Select * From FC_TV_TaiLieuCuon('D0001')", ""},
      {"Select left(newID(),3) as KQ ", R"sql(SELECT substr(?1, 1, ?2) AS "KQ")sql",
       "KQ", 1},
      {"Select * From FC_TV_MuonTra_Ngay('01/01/2001',1)", ""},
      {"Select * From FC_TV_MuonTra_Ngay('SV0001',0)", ""},
      {"Select * From FC_TV_MuonTra_Ngay('SV0001',0) where NgayGioTra is null", ""},
      // research
      {"Select * From FC_KHThongBao(1)", ""},
      {"Select Phan,TenDM From KHDanhMuc group by Phan,TenDM order by Phan",
       R"sql(SELECT "t0"."Phan" AS "Phan", "t0"."TenDM" AS "TenDM" FROM "KHDanhMuc" AS "t0" GROUP BY "t0"."Phan", "t0"."TenDM" ORDER BY "t0"."Phan")sql",
       "Phan,TenDM", 2},
      {"Select Phan,TenDM From KHDanhMuc group by Phan,TenDM Having Phan='KH00' order by Phan",
       R"sql(SELECT "t0"."Phan" AS "Phan", "t0"."TenDM" AS "TenDM" FROM "KHDanhMuc" AS "t0" GROUP BY "t0"."Phan", "t0"."TenDM" HAVING ("t0"."Phan" = ?1) ORDER BY "t0"."Phan")sql",
       "Phan,TenDM", 1},
      {"Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where Phan='KH01'",
       R"sql(SELECT "t0"."Phan" AS "Phan", "t0"."Muc" AS "Muc", "t0"."DanhMucID" AS "DanhMucID", "t0"."NoiDung" AS "NoiDung", "t0"."GioChuan" AS "GioChuan", "t0"."DVT" AS "DVT" FROM "KHDanhMuc" AS "t0" WHERE ("t0"."Phan" = ?1))sql",
       "Phan,Muc,DanhMucID,NoiDung,GioChuan:f,DVT", 2},
      {"Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where DanhMucID='KH00000' and  "
       "Phan='KH00'",
       R"sql(SELECT "t0"."Phan" AS "Phan", "t0"."Muc" AS "Muc", "t0"."DanhMucID" AS "DanhMucID", "t0"."NoiDung" AS "NoiDung", "t0"."GioChuan" AS "GioChuan", "t0"."DVT" AS "DVT" FROM "KHDanhMuc" AS "t0" WHERE (("t0"."DanhMucID" = ?1) AND ("t0"."Phan" = ?2)))sql",
       "Phan,Muc,DanhMucID,NoiDung,GioChuan:f,DVT", 1},
      {"Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where DanhMucID='KH00000' and "
       "Phan='KH01'",
       R"sql(SELECT "t0"."Phan" AS "Phan", "t0"."Muc" AS "Muc", "t0"."DanhMucID" AS "DanhMucID", "t0"."NoiDung" AS "NoiDung", "t0"."GioChuan" AS "GioChuan", "t0"."DVT" AS "DVT" FROM "KHDanhMuc" AS "t0" WHERE (("t0"."DanhMucID" = ?1) AND ("t0"."Phan" = ?2)))sql",
       "Phan,Muc,DanhMucID,NoiDung,GioChuan:f,DVT", 0},
      {"Select LinhVuc1 From KHLinhVuc group by left(LinhVucID,1) , LinhVuc1 order by left(LinhVucID,1)",
       R"sql(SELECT "t0"."LinhVuc1" AS "LinhVuc1" FROM "KHLinhVuc" AS "t0" GROUP BY substr("t0"."LinhVucID", 1, ?1), "t0"."LinhVuc1" ORDER BY substr("t0"."LinhVucID", 1, ?1))sql",
       "LinhVuc1", 2},
      {"Select * From KHLinhVuc  where LinhVuc1=N'Khoa học tự nhiên'",
       R"sql(SELECT "t0"."LinhVucID", "t0"."LinhVuc1", "t0"."TenLinhVuc" FROM "KHLinhVuc" AS "t0" WHERE ("t0"."LinhVuc1" = ?1))sql",
       "*KHLinhVuc", 2},
      {"Exec SP_TV_TimSV N'Nguyễn Văn',N'An',NULL", ""},
      {"Exec SP_TV_TimSV N'Nguyễn Văn',N'An','SV0002'", ""},
      {"Exec USP_QLKH_UpFile 15,:para,N'de cuong.docx','SV0001',4", ""},
      {"Exec USP_QLKH_LoadFile 15,4", ""},
      {"Select row_number() over(order by ID) as TT, * From KHQuiTrinhBieuMau where LEFT(TBBMID,2)='BM' "
       "and "
       "TBBMID='BM02003'",
       R"sql(SELECT ROW_NUMBER() OVER (ORDER BY "t0"."ID") AS "TT", "t0"."ID", "t0"."TBBMID", "t0"."TenBieuMau" FROM "KHQuiTrinhBieuMau" AS "t0" WHERE ((substr("t0"."TBBMID", 1, ?1) = ?2) AND ("t0"."TBBMID" = ?3)))sql",
       "TT:i,*KHQuiTrinhBieuMau", 2},
      {"Select row_number() over(order by ID) as TT, * From KHQuiTrinhBieuMau where  TBBMID='BM01001'",
       R"sql(SELECT ROW_NUMBER() OVER (ORDER BY "t0"."ID") AS "TT", "t0"."ID", "t0"."TBBMID", "t0"."TenBieuMau" FROM "KHQuiTrinhBieuMau" AS "t0" WHERE ("t0"."TBBMID" = ?1))sql",
       "TT:i,*KHQuiTrinhBieuMau", 1},
      {"Select * From FC_KHDangKy('SV0001')",
       R"sql(SELECT "t0"."ID", "t0"."DangKyID", "t0"."MaSV", "t0"."TenDeTai" FROM (SELECT "ID", "DangKyID", "MaSV", "TenDeTai" FROM "KHDangKy" WHERE "MaSV" = (?1)) AS "t0")sql",
       "*FC_KHDangKy", 3},
      {"Select * From FC_KHDangKy('SV0001') where ID=2",
       R"sql(SELECT "t0"."ID", "t0"."DangKyID", "t0"."MaSV", "t0"."TenDeTai" FROM (SELECT "ID", "DangKyID", "MaSV", "TenDeTai" FROM "KHDangKy" WHERE "MaSV" = (?1)) AS "t0" WHERE ("t0"."ID" = ?2))sql",
       "*FC_KHDangKy", 1},
      {"Select * From FC_KHDangKy('SV0001') where not DangKyID in (Select isnull(DangKyID,char(32))  From "
       "FC_KHThuyetMinh('SV0001'))",
       R"sql(SELECT "t0"."ID", "t0"."DangKyID", "t0"."MaSV", "t0"."TenDeTai" FROM (SELECT "ID", "DangKyID", "MaSV", "TenDeTai" FROM "KHDangKy" WHERE "MaSV" = (?1)) AS "t0" WHERE (NOT ("t0"."DangKyID" IN (SELECT coalesce("t1"."DangKyID", (CASE WHEN ?2 BETWEEN 0 AND 255 THEN char(?2) END)) FROM (SELECT "ID", "ThuyetMinhID", "DangKyID", "MaSV" FROM "KHThuyetMinh" WHERE "MaSV" = (?1)) AS "t1"))))sql",
       "*FC_KHDangKy", 1},
      {"Exec USP_KHDangKy_Upd @ID=9,@DanhMucID ='KH00000',@ThongBaoID ='TB2024',@LinhVucID "
       "='101',@TenDeTai "
       "=N'Nghiên cứu ''mẫu''',@NguoiHD ='GV001',@ThoiGian ='12',@LoaiHinhID =1,@GhiChu =N'',@MucTieu "
       "=N'Mục "
       "tiêu',@NoiDung =N'Nội dung',@SanPhamKhoaHoc =N'Bài báo',@SanPhamDaoTao =N'',@DanhGia "
       "=0,@YKienDieuChinh "
       "=N'',@KinhPhiNN =5000000.5,@KinhPhiKhac =0,@Xong =False,@BatDau ='20240115',@KetThuc =NULL",
       ""},
      {"Exec  USP_KHDangKy_Insert 'TB2024','SV0001',0", ""},
      {"Exec USP_KHDangKy_Del 9", ""},
      {"Select * From FC_KHThuyetMinh('SV0001')",
       R"sql(SELECT "t0"."ID", "t0"."ThuyetMinhID", "t0"."DangKyID", "t0"."MaSV" FROM (SELECT "ID", "ThuyetMinhID", "DangKyID", "MaSV" FROM "KHThuyetMinh" WHERE "MaSV" = (?1)) AS "t0")sql",
       "*FC_KHThuyetMinh", 2},
      {"Select * From FC_KHThuyetMinh('SV0001') where ID=1",
       R"sql(SELECT "t0"."ID", "t0"."ThuyetMinhID", "t0"."DangKyID", "t0"."MaSV" FROM (SELECT "ID", "ThuyetMinhID", "DangKyID", "MaSV" FROM "KHThuyetMinh" WHERE "MaSV" = (?1)) AS "t0" WHERE ("t0"."ID" = ?2))sql",
       "*FC_KHThuyetMinh", 1},
      {"Select * From FC_KHThuyetMinh('SV0001') where not ThuyetMinhID in (Select "
       "isnull(ThuyetMinhID,char(32)) "
       "From FC_KHDeTaiCS('SV0001',1))",
       ""},
      {"Exec USP_KHThuyetMinh_Upd @ID=4,@IDCB ='SV0001',@DanhMucID ='KH00000',@LinhVucID ='101',@TenDeTai "
       "=N'Tên',@NguoiHD ='GV001',@ThoiGian ='12',@LoaiHinhID =1,@GhiChu =N'',@MucTieu =N'',@NoiDung "
       "=N'',@SanPhamKhoaHoc =N'',@SanPhamDaoTao =N'',@DanhGia =0,@YKienDieuChinh =N'',@KinhPhiNN "
       "=0,@KinhPhiKhac "
       "=0,@MaDV =N'K01',@Xong =True,@BatDau =NULL,@KetThuc ='20241231'",
       ""},
      {"Exec  USP_KHThuyetMinh_Insert 'DK0002','SV0001',1", ""},
      {"Exec USP_KHThuyetMinh_Del 4", ""},
      {"Select * From FC_KHDangKy('SV0001') where not DangKyID in (Select DangKyID  From "
       "FC_KHThuyetMinh('SV0001'))",
       R"sql(SELECT "t0"."ID", "t0"."DangKyID", "t0"."MaSV", "t0"."TenDeTai" FROM (SELECT "ID", "DangKyID", "MaSV", "TenDeTai" FROM "KHDangKy" WHERE "MaSV" = (?1)) AS "t0" WHERE (NOT ("t0"."DangKyID" IN (SELECT "t1"."DangKyID" AS "DangKyID" FROM (SELECT "ID", "ThuyetMinhID", "DangKyID", "MaSV" FROM "KHThuyetMinh" WHERE "MaSV" = (?1)) AS "t1"))))sql",
       "*FC_KHDangKy", 0},
      {"Select * From FC_KHDeTaiCS('SV0001',1)", ""},
      {"Select * From FC_KHDeTaiCS('SV0001',1) where ID=2", ""},
      {"Exec USP_KHDeTaiNCKH_Upd @ID=2,@IDCB ='SV0001',@DanhMucID ='KH00000',@LinhVucID ='101',@TenDeTai "
       "=N'Tên',@ThoiGian ='12',@LoaiHinhID =1,@GhiChu =N'',@MucTieu =N'',@NoiDung =N'',@SanPhamKhoaHoc "
       "=N'',@SanPhamDaoTao =N'',@KinhPhiNN =0,@KinhPhiKhac =0,@Xong =False,@BatDau ='20240115',@KetThuc "
       "=NULL,@TienDo ='20240601',@GiaHan =NULL,@NghiemThu =NULL,@TomTat =N'',@Summary =N'',@EnglishTitle "
       "=N'A title',@MaSo =N'CS2024-01',@ChuNhiem =N'Nguyễn Văn An',@ThamGia =N'',@MaDV =N'K01'",
       ""},
      {"Exec  USP_KHDeTaiNCKH_Insert 'TM0001','SV0001',1", ""},
      {"Exec USP_KHDeTaiNCKH_Del 2", ""},
      {"Select * From FC_KHThuyetMinh('SV0001') where not ThuyetMinhID in (Select "
       "isnull(ThuyetMinhID,char(32))  "
       "from FC_KHDeTaiCS('SV0001',1))",
       ""},
      {"Select * From FC_KHThamGia('TM0001')", ""},
      {"Exec  USP_KHThamGia_Insert  'TM0001','SV0002','SV0001'", ""},
      {"Exec USP_KHThamGia_Upd 21 ,1,30,'SV0001'", ""},
      {"Exec USP_KHThamGia_Del 21", ""},
      {"Exec  USP_KHDeTai_UpThanhVien  'DT0002'", ""},
  };
  // A literal repeated in one statement reuses its slot: 3 in both BuoiThi=3 and KeHoachID=3
  // becomes ?5, and 'SV0001' in both function calls becomes ?1. A * expands to every column
  // qualified by its source alias, while named columns get an explicit AS. Table-valued functions
  // become inline selects filtered by their argument, and scalar lookups such as FC_TenLop become
  // correlated subqueries. left(x,n) turns into substr(x, 1, ?), right uses a negative start
  // clamped by max(?, 0), isnull turns into coalesce, and char(n) yields NULL outside 0..255.
  return list;
}

}  // namespace qzv::test
