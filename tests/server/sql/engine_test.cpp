// The engine on a real SQLite database: results typed as the catalog
// declares, server-computed values, procedure arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "client_statements.h"
#include "engine_fixture.h"
#include "server/sql/error.h"
#include "server/tools/query_command.h"
#include "server/sql/mutate.h"

namespace qzv::sql {
namespace {

using test::EngineFixture;
using test::procedureCalls;

std::vector<std::string> columnNames(const ResultSet& rs) {
  std::vector<std::string> names;
  for (const auto& c : rs.columns) names.push_back(c.name);
  return names;
}

TEST(Engine, StudentRecordComesTypedWithItsClassName) {
  EngineFixture f;
  ResultSet rs = f.run("Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('SV0001')");
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(columnNames(rs), (std::vector<std::string>{"MaSV", "HoTen", "NgaySinh", "MaLop", "Pass", "NLTA", "SVXN",
                                                       "EMail1", "TenLop"}));
  EXPECT_EQ(rs.columns[2].type, ValueType::DateTime);
  EXPECT_EQ(rs.rows[0][2], Value::dateTime({2004, 3, 15}));
  EXPECT_TRUE(rs.rows[0][4].isNull());
  EXPECT_EQ(rs.rows[0][5], Value::integer(1));
  EXPECT_EQ(rs.rows[0][8], Value::text("Công nghệ thông tin K45"));
  EXPECT_TRUE(f.run("Select * From FC_LLSV('SV9999')").rows.empty());
}

TEST(Engine, RegisteredListIsNumberedBySectionWithStateNames) {
  EngineFixture f;
  ResultSet rs = f.run(
      "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' when "
      "TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK ('SV0001')");
  ASSERT_EQ(rs.rows.size(), 3u);
  EXPECT_EQ(rs.columns[0], (Column{"TT", ValueType::Integer}));
  EXPECT_EQ(rs.columns[1], (Column{"TenTrangThai", ValueType::Text}));
  int tenLopHP = rs.columnIndex("TenLopHP"), duyet = rs.columnIndex("Duyet"), ngay = rs.columnIndex("NgayDK");
  std::vector<std::string> order, states;
  for (const auto& r : rs.rows) {
    order.push_back(r[static_cast<std::size_t>(tenLopHP)].asText());
    states.push_back(r[1].asText());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"INF101.01", "INF101.02", "MAT201.01"}));
  EXPECT_EQ(states, (std::vector<std::string>{"Hủy", "Mở", "Khóa"}));
  EXPECT_EQ(rs.rows[0][0], Value::integer(1));
  EXPECT_EQ(rs.rows[2][0], Value::integer(3));
  EXPECT_EQ(rs.rows[0][static_cast<std::size_t>(duyet)], Value::boolean(false));
  EXPECT_EQ(rs.rows[2][static_cast<std::size_t>(ngay)], Value::dateTime({2024, 8, 21, 9, 15, 0, 250}));
}

TEST(Engine, ConfirmationCodesAreFreshUpperCaseHex) {
  EngineFixture f;
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    ResultSet rs = f.run("Select left(newID(),5) as KQ ");
    ASSERT_EQ(rs.columns, (std::vector<Column>{{"KQ", ValueType::Text}}));
    const std::string& kq = rs.rows.at(0).at(0).asText();
    EXPECT_TRUE(std::regex_match(kq, std::regex("[0-9A-F]{5}"))) << kq;
    seen.insert(kq);
  }
  EXPECT_GT(seen.size(), 15u);
  EXPECT_TRUE(
      std::regex_match(f.run("Select right(newID(),12) as KQ ").rows[0][0].asText(), std::regex("[0-9A-F]{12}")));
  EXPECT_TRUE(std::regex_match(f.run("Select left(newID(),3) as KQ ").rows[0][0].asText(), std::regex("[0-9A-F]{3}")));
}

TEST(Engine, ServerClockComesFromTheContext) {
  EngineFixture f;
  ResultSet rs = f.run("select * from GetDateSrv  ");
  EXPECT_EQ(rs.columns, (std::vector<Column>{{"GetDateSrv", ValueType::DateTime}}));
  EXPECT_EQ(rs.rows.at(0).at(0), Value::dateTime({2024, 9, 2, 14, 30, 5, 120}));
  EXPECT_EQ(f.run("Select GetDate() as KQ").rows.at(0).at(0), Value::dateTime({2024, 9, 2, 14, 30, 5, 120}));
}

TEST(Engine, OpenRegistrationsFollowNotInSemantics) {
  EngineFixture f;
  // With the empty-code substitution a registration without a code never
  // matches and one without a proposal is listed.
  ResultSet rs = f.run(
      "Select * From FC_KHDangKy('SV0001') where not DangKyID in (Select isnull(DangKyID,char(32))  From "
      "FC_KHThuyetMinh('SV0001'))");
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][0], Value::integer(2));
  // Without it a NULL in the list makes NOT IN unknown for every row.
  EXPECT_TRUE(f.run("Select * From FC_KHDangKy('SV0001') where not DangKyID in (Select DangKyID  From "
                    "FC_KHThuyetMinh('SV0001'))")
                  .rows.empty());
}

TEST(Engine, GroupingHavingAndOrderingByExpression) {
  EngineFixture f;
  ResultSet groups =
      f.run("Select LinhVuc1 From KHLinhVuc group by left(LinhVucID,1) , LinhVuc1 order by left(LinhVucID,1)");
  ASSERT_EQ(groups.rows.size(), 2u);
  EXPECT_EQ(groups.rows[0][0], Value::text("Khoa học tự nhiên"));
  EXPECT_EQ(groups.rows[1][0], Value::text("Kỹ thuật"));
  ResultSet sections = f.run("Select Phan,TenDM From KHDanhMuc group by Phan,TenDM Having Phan='KH00' order by Phan");
  ASSERT_EQ(sections.rows.size(), 1u);
  EXPECT_EQ(sections.rows[0][1], Value::text("Đề tài"));
  ResultSet forms = f.run(
      "Select row_number() over(order by ID) as TT, * From KHQuiTrinhBieuMau where LEFT(TBBMID,2)='BM' and "
      "TBBMID='BM02003'");
  ASSERT_EQ(forms.rows.size(), 2u);
  EXPECT_EQ(forms.rows[1][0], Value::integer(2));
  EXPECT_EQ(forms.rows[1][1], Value::integer(7));
  EXPECT_EQ(f.run("Select count(*) as SL From KHDanhMuc where Phan <> 'KH00'").rows[0][0], Value::integer(2));
}

TEST(Engine, EnglishTestListCombinesTemplatesAndCase) {
  EngineFixture f;
  ResultSet rs = f.run(
      "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP,case when BuoiThi=1 then N'Sáng' when "
      "BuoiThi=2 then N'Chiều' when BuoiThi=3 then N'Tối' else '' end as Buoi,dbo.FC_TenPhong(PhongThi) as Phong "
      "From BangDiemNLTA where MaSV='SV0001' and KeHoachID=3");
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][static_cast<std::size_t>(rs.columnIndex("HoTen"))], Value::text("Nguyễn Văn An"));
  EXPECT_EQ(rs.rows[0][static_cast<std::size_t>(rs.columnIndex("TenHP"))], Value::text("Tiếng Anh 1"));
  EXPECT_EQ(rs.rows[0][static_cast<std::size_t>(rs.columnIndex("Buoi"))], Value::text("Chiều"));
  EXPECT_EQ(rs.rows[0][static_cast<std::size_t>(rs.columnIndex("Phong"))], Value::text("Phòng 101"));
  EXPECT_EQ(rs.rows[0][static_cast<std::size_t>(rs.columnIndex("Diem"))], Value::real(6.5));
}

TEST(Engine, BlobColumnsComeBackAsBlobs) {
  EngineFixture f;
  ResultSet rs = f.run("Select * From Program where ID=7");
  EXPECT_EQ(rs.columns[2], (Column{"NoiDung", ValueType::Blob}));
  EXPECT_EQ(rs.rows.at(0)[2], Value::blob(std::string("\x78\x9c\x03\x00\x00\x00\x01", 7)));
}

TEST(Engine, AppFunctionsAreComputedInTheServer) {
  EngineFixture f;
  ResultSet rs = f.run("Select dbo.FC_MD5('mat khau') as Pass,dbo.FC_MD5('SV0001') as PassMaSV  ");
  EXPECT_EQ(rs.rows.at(0), (Row{Value::text("md5(tok,mat khau)"), Value::text("md5(tok,SV0001)")}));
  EXPECT_EQ(f.run("Select dbo.FC_CheckPass('SV0001' ,'MatKhau#2024',2) as KQ ").rows[0][0], Value::text("99 OK"));
  // Columns cannot reach an app-level function: it never runs in the database.
  try {
    f.run("Select dbo.FC_MD5(Pass) as KQ From FC_LLSV('SV0001')");
    FAIL();
  } catch (const SqlError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::BadArgument);
  }
}

TEST(Engine, MailBatchComputesTheBodyAndPassesIt) {
  EngineFixture f;
  ResultSet rs = f.run(
      "Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = 0A1B2C3D4E5F'+char(13)+char(10)"
      "+N'(Mã OTP có hiệu lực trong 5 phút)'Exec USP_Mail_Send @Loai=1,@HostName='PC-01',@NguoiNhan='SV0001',"
      "@MailNhan ='an@example.edu.vn',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND");
  EXPECT_EQ(rs.rows.at(0).at(0), Value::integer(0));
  ASSERT_EQ(procedureCalls().size(), 1u);
  const auto& v = procedureCalls()[0].values;
  EXPECT_EQ(v[0], Value::integer(1));
  EXPECT_EQ(v[4], Value::text("Mã số thay đổi mật khẩu"));
  EXPECT_EQ(v[5], Value::text("Mã số OTP để thay đổi mật khẩu  = 0A1B2C3D4E5F\r\n(Mã OTP có hiệu lực trong 5 phút)"));
}

TEST(Engine, VariablesKeepTheirDeclaredLength) {
  EngineFixture f;
  f.run("Declare @ND nvarchar(4) Select @ND=N'Mẫu mới' Exec USP_Mail_Send @NoiDung = @ND");
  EXPECT_EQ(procedureCalls().at(0).values[5], Value::text("Mẫu "));
  procedureCalls().clear();
  f.run("Declare @ND nvarchar(10) Exec USP_Mail_Send @NoiDung = @ND");
  EXPECT_TRUE(procedureCalls().at(0).values[5].isNull());
}

TEST(Engine, ProfileUpdateReadsDatesDayFirstAfterSetDateFormat) {
  EngineFixture f;
  f.run(
      "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='SV0001',@DCTamTru =N'12 Lê Lợi, Huế',"
      "@NgayDKTamTru =N'05/09/2023'");
  const auto& v = procedureCalls().at(0).values;
  const auto& names = test::profileParameters();
  EXPECT_EQ(v[names.size()], Value::dateTime({2023, 9, 5}));
  procedureCalls().clear();
  // Without the setting the reference dialect reads month first.
  f.run("Exec USP_HSSV_UpDate_Client @MaSV='SV0001',@NgayDKTamTru =N'05/09/2023'");
  EXPECT_EQ(procedureCalls().at(0).values[names.size()], Value::dateTime({2023, 5, 9}));
}

TEST(Engine, ProfileUpdateTakesAll66NamedParameters) {
  EngineFixture f;
  const auto& names = test::profileParameters();
  ASSERT_EQ(names.size(), 66u);
  f.run(test::profileUpdateStatement(true));
  const auto& v = procedureCalls().at(0).values;
  auto at = [&](const std::string& n) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return v[i];
    return Value();
  };
  EXPECT_EQ(at("MaSV"), Value::text("SV0001"));
  EXPECT_EQ(at("NgaySinh"), Value::dateTime({2004, 3, 15}));
  EXPECT_EQ(at("HoTenCha"), Value::text("Nguyễn Văn O'Neil"));
  EXPECT_EQ(at("ACE"), Value::text("giá trị ACE"));
  EXPECT_EQ(v.back(), Value::integer(1));  // @SVXN =1
  procedureCalls().clear();
  f.run(test::profileUpdateStatement(false));
  EXPECT_TRUE(procedureCalls().at(0).values.back().isNull());
}

TEST(Engine, ResearchUpdateConvertsBareWordsNumbersAndDates) {
  EngineFixture f;
  f.run(
      "Exec USP_KHDangKy_Upd @ID=9,@DanhMucID ='KH00000',@TenDeTai =N'Nghiên cứu ''mẫu''',@LoaiHinhID =1,"
      "@KinhPhiNN =5000000.5,@Xong =False,@BatDau ='20240115',@KetThuc =NULL");
  const auto& v = procedureCalls().at(0).values;
  EXPECT_EQ(v[0], Value::integer(9));
  EXPECT_EQ(v[4], Value::text("Nghiên cứu 'mẫu'"));
  EXPECT_EQ(v[15], Value::real(5000000.5));
  EXPECT_EQ(v[17], Value::boolean(false));
  EXPECT_EQ(v[18], Value::dateTime({2024, 1, 15}));
  EXPECT_TRUE(v[19].isNull());
  procedureCalls().clear();
  f.run("Exec USP_KHDangKy_Upd @ID=9,@Xong =True");
  EXPECT_EQ(procedureCalls().at(0).values[17], Value::boolean(true));
}

TEST(Engine, BlobParameterReachesTheProcedure) {
  EngineFixture f;
  std::string bytes("\x78\x9c\x00\xff", 4);
  f.run("Exec USP_QZV_UpFile 'SV0001',:para,1", bytes);
  const auto& v = procedureCalls().at(0).values;
  EXPECT_EQ(v, (std::vector<Value>{Value::text("SV0001"), Value::blob(bytes), Value::integer(1)}));
  EXPECT_THROW(f.run("Exec USP_QZV_UpFile 'SV0001',:para,1"), SqlError);
}

TEST(Engine, ProcedureArgumentErrorsUseTheReferenceTexts) {
  EngineFixture f;
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"Exec SP_Del_LopHP_SV 'SV0001',12",
       "Procedure or function 'SP_Del_LopHP_SV' expects parameter '@HostName', which was not supplied."},
      {"Exec SP_Del_LopHP_SV 'SV0001',12,'PC',4",
       "Procedure or function SP_Del_LopHP_SV has too many arguments specified."},
      {"Exec SP_Del_LopHP_SV @MaSV='SV0001',12,'PC'",
       "Must pass parameter number 2 and subsequent parameters as '@name = value'. After the form '@name = value' has "
       "been used, all subsequent parameters must be passed in the form '@name = value'."},
      {"Exec SP_Del_LopHP_SV 'SV0001',12,'PC',@Khac=1", "@Khac is not a parameter for procedure SP_Del_LopHP_SV."},
      {"Exec SP_Del_LopHP_SV 'SV0001','abc','PC'", "Error converting data type nvarchar to int (@KeHoachID)."},
      {"Exec SP_Del_LopHP_SV 'SV0001',88888888888888888888888.5,'PC'",
       "Error converting data type float to int (@KeHoachID)."},
      {"Exec USP_Mail_Send @NoiDung = @ND", "Must declare the scalar variable \"@ND\"."},
      {"Exec SP_Khong 1", "Could not find stored procedure 'SP_Khong'."},
      {"Exec sys.SP_Del_LopHP_SV 1", "Could not find stored procedure 'sys.SP_Del_LopHP_SV'."},
      {"Declare @A int Declare @a int Exec SP_SVDK_Connect_CSDL",
       "The variable name '@a' has already been declared. Variable names must be unique within a query batch or "
       "stored procedure."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      f.run(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const SqlError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_TRUE(procedureCalls().empty());
}

}  // namespace
}  // namespace qzv::sql

namespace qzv::sql {
namespace {

TEST(Engine, AssignmentsTakeConstantsOnly) {
  EngineFixture f;
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"Declare @A nvarchar(10) Select @A = MaSV Exec SP_SVDK_Connect_CSDL", "Invalid column name 'MaSV'."},
      {"Declare @A nvarchar(10) Select @A = dbo.FC_TenLop('L01') Exec SP_SVDK_Connect_CSDL",
       "Statement refused: dbo.FC_TenLop cannot be computed outside a query."},
      {"Declare @A int Select @A = 'abc' Exec SP_SVDK_Connect_CSDL",
       "Error converting data type nvarchar to int (@A)."},
      {"Declare @A int Select @A = 1 / 0 Exec SP_SVDK_Connect_CSDL", "Divide by zero error encountered."},
      {"Declare @A nvarchar(5) Select @A = N'x' + 1 Exec SP_SVDK_Connect_CSDL",
       "Error converting data type nvarchar to int (+)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      f.run(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const SqlError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  f.run(
      "Declare @A nvarchar(20) Select @A = N'Còn ' + cast(3 as nvarchar(2)) + N' phút' + left(N'ABCDEF', 2) + "
      "right(N'ABCDEF', 2) + isnull(NULL, N'!') Exec USP_Mail_Send @NoiDung = @A");
  EXPECT_EQ(test::procedureCalls().at(0).values[5], Value::text("Còn 3 phútABEF!"));
}

TEST(QueryCommand, PrintsColumnsThenRowsOrTheErrorText) {
  EngineFixture f;
  std::ostringstream out, err;
  EXPECT_EQ(
      tools::runQuery(f.db, test::testCatalog(), "SV0001", "Select ID, ThongBao From ThongBao where ID=0 ", out, err, true),
      0);
  EXPECT_EQ(out.str(),
            "ID | ThongBao\n"
            "---+----------------\n"
            "0  | Thông báo chung\n"
            "(1 row)\n");
  std::ostringstream out2, err2;
  EXPECT_EQ(tools::runQuery(f.db, test::testCatalog(), "SV0001", "Exec SP_Khong", out2, err2, true), 1);
  EXPECT_EQ(err2.str(), "Could not find stored procedure 'SP_Khong'.\n");
  EXPECT_EQ(out2.str(), "");
}

}  // namespace
}  // namespace qzv::sql

namespace qzv::sql {
namespace {

// Mutations of the statements that run on SQLite: the engine answers rows
// or a statement error, never invalid SQL (a store error) or anything else.
TEST(Engine, MutatedStatementsGiveRowsOrStatementErrors) {
  EngineFixture f;
  std::vector<std::string> seeds;
  for (const auto& s : test::clientStatements())
    if (!s.sqlite.empty()) seeds.push_back(s.text);
  test::Mutator m(777, "'(),=<>+-*1N \tabxIDMaSV");
  int ran = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string t = m.mutate(seeds[m.next() % seeds.size()], 2);
    try {
      f.run(t);
      ++ran;
    } catch (const SqlError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << t << "\n  -> " << e.what()
                    << "\n  last SQL: " << (f.db.prepared.empty() ? "" : f.db.prepared.back());
    }
  }
  EXPECT_GT(ran, 200);
}

}  // namespace
}  // namespace qzv::sql

namespace qzv::sql {
namespace {

TEST(Engine, ConstantsTakeTheTypeOfTheirParameterOrDateColumn) {
  EngineFixture f;
  EXPECT_EQ(f.run("SET DATEFORMAT dmy; Select * From FC_DangKyTu('21/08/2024')").rows.size(), 2u);
  EXPECT_EQ(f.run("Select * From FC_DangKyTu('08/21/2024')").rows.size(), 2u);
  EXPECT_EQ(f.run("SET DATEFORMAT dmy; Select * From FC_KQDK('SV0001') where NgayDK >= '20/08/2024 08:30'").rows.size(),
            2u);
  try {
    f.run("Select * From FC_DangKyTu('21/08/2024')");
    FAIL() << "month 21 accepted";
  } catch (const SqlError& e) {
    EXPECT_EQ(std::string(e.what()), "Conversion failed when converting date and/or time from character string (@Tu).");
  }
  EXPECT_THROW(f.run("Select * From TKBTuan_Nam ('x',2024)"), SqlError);
}

}  // namespace
}  // namespace qzv::sql

namespace qzv::sql {
namespace {

// Integer literals beyond a bigint reach SQLite, which answers a float: it
// comes back as stored, never cast into a wrapped integer.
TEST(Engine, NumbersBeyondABigintComeBackAsTheStoreHoldsThem) {
  EngineFixture f;
  for (const char* text : {"Select 34922337203685477580 as x", "Select -9223372036854779294 as x",
                           "Select x=310000000000000000000000000000000000000000000000000000000000000000000000"}) {
    SCOPED_TRACE(text);
    ResultSet rs = f.run(text);
    ASSERT_EQ(rs.rows.size(), 1u);
    ASSERT_EQ(rs.rows[0][0].type(), ValueType::Float);
    EXPECT_GT(std::abs(rs.rows[0][0].asFloat()), 9.2e18);
  }
}

}  // namespace
}  // namespace qzv::sql
