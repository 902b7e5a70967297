// The PostgreSQL generator beside the SQLite one: same walk, its own
// markers and function mappings.
#include <gtest/gtest.h>

#include "server/sql/binder.h"
#include "server/sql/error.h"
#include "server/sql/evaluate.h"
#include "server/sql/generator.h"
#include "server/sql/parser.h"
#include "sqlite_test_db.h"
#include "test_catalog.h"

namespace qzv::sql {
namespace {

// Runs four steps in order. It parses the text and binds the last statement's SELECT against the
// shared test catalog. It folds constants in place with an evaluator over a fresh in-memory SQLite
// database and no variables. Finally it generates with the DateTime 2024-01-02 and the text SV0001
// as context.
GeneratedSql generate(const Generator& g, const std::string& text) {
  Batch b = parseBatch(text);
  SelectQuery& q = std::get<Query>(b.statements.back()).select;
  Binding binding = bindQuery(q, test::testCatalog());
  test::SqliteTestDb db;
  catalog::SessionState s;
  catalog::ExecContext ctx(db, s);
  Variables vars;
  Evaluator(test::testCatalog(), ctx, vars, std::nullopt).fold(q, binding);
  return g.generate(q, binding, {DateTime{2024, 1, 2}, "SV0001"});
}

// Constants become numbered markers, $n on PostgreSQL and ?n on SQLite, and a repeated constant
// reuses its marker. For example, left(LinhVucID,1) puts $1 in both GROUP BY and ORDER BY, while
// the nvarchar(3) length stays a literal 3.
TEST(Generators, DialectsDifferOnlyInTheirTables) {
  auto pg = makePostgresGenerator();
  auto lite = makeSqliteGenerator();
  struct Case {
    const char* text;
    const char* postgres;
    const char* sqlite;
  } cases[] = {
      {"Select LinhVuc1 From KHLinhVuc group by left(LinhVucID,1) , LinhVuc1 order by left(LinhVucID,1)",
       R"(SELECT "t0"."LinhVuc1" AS "LinhVuc1" FROM "KHLinhVuc" AS "t0" GROUP BY left(CAST("t0"."LinhVucID" AS text), CAST(greatest($1, 0) AS integer)), "t0"."LinhVuc1" ORDER BY left(CAST("t0"."LinhVucID" AS text), CAST(greatest($1, 0) AS integer)))",
       R"(SELECT "t0"."LinhVuc1" AS "LinhVuc1" FROM "KHLinhVuc" AS "t0" GROUP BY substr("t0"."LinhVucID", 1, ?1), "t0"."LinhVuc1" ORDER BY substr("t0"."LinhVucID", 1, ?1))"},
      {"Select isnull(TenDM, char(32)) + N'x' as K, cast(GioChuan as nvarchar(3)) as G From KHDanhMuc",
       R"(SELECT (coalesce("t0"."TenDM", (CASE WHEN $1 BETWEEN 1 AND 255 THEN chr(CAST($1 AS integer)) END)) || $2) AS "K", left(CAST(CAST("t0"."GioChuan" AS text) AS text), CAST(greatest(3, 0) AS integer)) AS "G" FROM "KHDanhMuc" AS "t0")",
       R"(SELECT (coalesce("t0"."TenDM", (CASE WHEN ?1 BETWEEN 0 AND 255 THEN char(?1) END)) || ?2) AS "K", substr(CAST("t0"."GioChuan" AS TEXT), 1, 3) AS "G" FROM "KHDanhMuc" AS "t0")"},
      {"select * from GetDateSrv  ", R"(SELECT "t0"."GetDateSrv" FROM (SELECT ($1) AS "GetDateSrv") AS "t0")",
       R"(SELECT "t0"."GetDateSrv" FROM (SELECT (?1) AS "GetDateSrv") AS "t0")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(generate(*pg, c.text).sql, c.postgres);
    EXPECT_EQ(generate(*lite, c.text).sql, c.sqlite);
  }
  // Dates travel as values on PostgreSQL and as the store's text on SQLite.
  EXPECT_EQ(generate(*pg, "select * from GetDateSrv").params, std::vector<Value>{Value::dateTime({2024, 1, 2})});
  EXPECT_EQ(generate(*lite, "select * from GetDateSrv").params,
            std::vector<Value>{Value::text("2024-01-02 00:00:00.000")});
}

// ORDER BY 1 and GROUP BY 'a' must throw SqlError instead of reaching the generated SQL.
TEST(Generators, ConstantsInGroupingAreRefusedNotPrintedWrong) {
  auto lite = makeSqliteGenerator();
  EXPECT_THROW(generate(*lite, "Select ID From ThongBao order by 1"), SqlError);
  EXPECT_THROW(generate(*lite, "Select ID From ThongBao group by 'a', ID"), SqlError);
}

}  // namespace
}  // namespace qzv::sql

namespace qzv::sql {
namespace {

TEST(Generators, FlagsBindBooleansAndIntegerCastsTruncate) {
  auto pg = makePostgresGenerator();
  auto lite = makeSqliteGenerator();
  // PostgreSQL truncates explicitly with trunc before casting to bigint, while SQLite uses a plain
  // INTEGER cast.
  EXPECT_EQ(generate(*pg, "Select cast(GioChuan as int) as I From KHDanhMuc").sql,
            R"(SELECT CAST(trunc("t0"."GioChuan") AS bigint) AS "I" FROM "KHDanhMuc" AS "t0")");
  EXPECT_EQ(generate(*lite, "Select cast(GioChuan as int) as I From KHDanhMuc").sql,
            R"(SELECT CAST("t0"."GioChuan" AS INTEGER) AS "I" FROM "KHDanhMuc" AS "t0")");
  // Duyet is a boolean column, so the 1 compared with it binds as boolean true on PostgreSQL and
  // integer 1 on SQLite. The function argument SV0001 comes first.
  const char* text = "Select * From FC_KQDK('SV0001') where Duyet=1";
  EXPECT_EQ(generate(*pg, text).params, (std::vector<Value>{Value::text("SV0001"), Value::boolean(true)}));
  EXPECT_EQ(generate(*lite, text).params, (std::vector<Value>{Value::text("SV0001"), Value::integer(1)}));
}

}  // namespace
}  // namespace qzv::sql
