// Client text never becomes SQL: quoted values are bound parameters, and
// statements outside the accepted forms are refused before any SQL exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine_fixture.h"
#include "server/sql/error.h"
#include "server/store/connection.h"
#include "server/tools/query_command.h"

namespace qzv::sql {
namespace {

using test::EngineFixture;

const char* kHostile = "x'); DROP TABLE SinhVien;--";

std::string quoted(std::string_view v) {
  std::string out;
  for (char c : v) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

int64_t studentCount(store::Database& db) {
  int64_t n = 0;
  db.read([&](store::Connection& c) { n = c.query("SELECT count(*) FROM SinhVien").rows.at(0).at(0).asInteger(); });
  return n;
}

// A real store file with the test schema.
struct StoreFile {
  std::filesystem::path path;
  std::unique_ptr<store::Database> db;
  StoreFile() {
    path = std::filesystem::temp_directory_path() /
           ("qzv_sql_injection_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    std::filesystem::remove(path);
    db = store::openDatabase("sqlite:" + path.string());
    db->write([](store::Connection& c) { c.executeScript(test::testSchemaSql()); });
  }
  ~StoreFile() {
    db.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  }
};

TEST(Injection, QuotedValuesAreDataOnARealStoreFile) {
  StoreFile f;
  const catalog::Catalog& cat = test::testCatalog();
  std::string q = quoted(kHostile);
  const std::string texts[] = {
      "Select * From FC_KHDangKy('" + q + "')",
      "Select * From ThongBao where ThongBao=N'" + q + "'",
      "Select * From KHDanhMuc  where DanhMucID='KH00000' and  Phan='" + q + "'",
      "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + q + "')",
      "Select * From FC_KHDangKy('SV0001') where not DangKyID in (Select isnull(DangKyID,char(32))  From "
      "FC_KHThuyetMinh('" +
          q + "'))",
      "Select N'" + q + "' as KQ",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    std::ostringstream out, err;
    EXPECT_EQ(tools::runQuery(*f.db, cat, "SV0001", text, out, err, true), 0) << err.str();
    EXPECT_EQ(studentCount(*f.db), 2);
  }
  // The value comes back exactly as typed.
  std::ostringstream out, err;
  tools::runQuery(*f.db, cat, "SV0001", "Select N'" + q + "' as KQ", out, err, true);
  EXPECT_NE(out.str().find(kHostile), std::string::npos) << out.str();
}

TEST(Injection, GeneratedSqlHoldsNoClientText) {
  EngineFixture f;
  std::string q = quoted(kHostile);
  f.run("Select * From FC_KHDangKy('" + q + "') where TenDeTai=N'" + q + "'");
  ASSERT_FALSE(f.db.prepared.empty());
  for (const auto& sql : f.db.prepared) {
    EXPECT_EQ(sql.find("DROP"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("x'"), std::string::npos) << sql;
  }
}

TEST(Injection, ProcedureArgumentsArriveAsTyped) {
  EngineFixture f;
  f.run("Exec SP_Del_LopHP_SV '" + quoted(kHostile) + "',1,N'PC''01'");
  ASSERT_EQ(test::procedureCalls().size(), 1u);
  EXPECT_EQ(test::procedureCalls()[0].values[0], Value::text(kHostile));
  EXPECT_EQ(test::procedureCalls()[0].values[2], Value::text("PC'01"));
}

TEST(Injection, FormsOutsideTheSubsetAreRefused) {
  EngineFixture f;
  struct Case {
    const char* text;
    ErrorKind kind;
  } cases[] = {
      {"DROP TABLE SinhVien", ErrorKind::Refused},
      {"UPDATE SinhVien SET Pass = NULL", ErrorKind::Refused},
      {"DELETE FROM ThongBao", ErrorKind::Refused},
      {"INSERT INTO ThongBao VALUES(5, 'x')", ErrorKind::Refused},
      {"Select * from ThongBao where ID=0; DROP TABLE SinhVien", ErrorKind::Refused},
      {"Select * from ThongBao where ID=0 DROP TABLE SinhVien", ErrorKind::Refused},
      {"Select * from ThongBao where ID=0 -- hidden", ErrorKind::Refused},
      {"Select * from ThongBao where ID=0 /* x */", ErrorKind::Refused},
      {"Select * from ThongBao where ID=0; Select * from ThongBao", ErrorKind::Refused},
      {"Select * from ThongBao Select * from HocKy_Namhoc", ErrorKind::Refused},
      {"Exec SP_Del_LopHP_SV 'SV0001',1,'PC'; Select * from ThongBao", ErrorKind::Refused},
      {"Select * from ThongBao; Exec SP_Del_LopHP_SV 'SV0001',1,'PC'", ErrorKind::Refused},
      {"Select * from ThongBao where ID=0 union Select * from ThongBao", ErrorKind::Refused},
      {"Select * from ThongBao, HocKy_Namhoc", ErrorKind::Refused},
      {"Select * from ThongBao t join HocKy_Namhoc h on 1=1", ErrorKind::Refused},
      {"Select top 1 * from ThongBao", ErrorKind::Refused},
      {"Select * into X from ThongBao", ErrorKind::Refused},
      {"Select * from ThongBao where ThongBao like '%a%'", ErrorKind::Refused},
      {"Declare @A int", ErrorKind::Refused},
      {"SET NOCOUNT ON; Select * from ThongBao", ErrorKind::Refused},
      {"", ErrorKind::Refused},
      {"Select * from SinhVien", ErrorKind::InvalidObject},
      {"Select * from sqlite_master", ErrorKind::InvalidObject},
      {"Select * from sys.tables", ErrorKind::InvalidObject},
      {"Select * from main.ThongBao", ErrorKind::InvalidObject},
      {"Select * from \"ThongBao\"", ErrorKind::Syntax},
      {"Select * from [ThongBao]", ErrorKind::Syntax},
      {"Select load_extension('x') as KQ", ErrorKind::InvalidObject},
      {"Select sqlite_version() as KQ", ErrorKind::InvalidObject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      f.run(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
    }
  }
  EXPECT_TRUE(f.db.prepared.empty());
  EXPECT_TRUE(test::procedureCalls().empty());
}

}  // namespace
}  // namespace qzv::sql

namespace qzv::sql {
namespace {

TEST(Injection, RefusedFormsReachTheAuditHook) {
  test::EngineFixture f;
  std::vector<std::string> audit;
  f.ctx.auditRefusal = [&](std::string_view kind, std::string_view detail) {
    audit.push_back(std::string(kind) + ": " + std::string(detail));
  };
  EXPECT_THROW(f.run("DROP TABLE SinhVien"), SqlError);
  EXPECT_THROW(f.run("Select * fro ThongBao"), SqlError);  // a slip, not audited
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0], "statement: Statement refused: 'DROP' statements are not accepted.");
}

}  // namespace
}  // namespace qzv::sql
