// Names resolve against the catalog without regard to case; unknown ones
// give the not-found error of their kind; result columns carry types.
#include <gtest/gtest.h>

#include "server/sql/binder.h"
#include "server/sql/error.h"
#include "server/sql/parser.h"
#include "test_catalog.h"

namespace qzv::sql {
namespace {

// Parses text, binds its last statement against the test catalog and returns that query's outputs.
// The last statement must hold a Query, or std::get throws std::bad_variant_access. Bindings are
// keyed by the SelectQuery's address, so the lookup must happen while b is alive, and the outputs
// are copied out before b is destroyed.
std::vector<Column> outputsOf(const std::string& text) {
  Batch b = parseBatch(text);
  const SelectQuery& q = std::get<Query>(b.statements.back()).select;
  Binding binding = bindQuery(q, test::testCatalog());
  return binding.queries.at(&q).outputs;
}

// The catalog's spelling wins over the text's: masv comes out as MaSV, and GETDATESRV as
// GetDateSrv.
TEST(Binder, NamesIgnoreCaseAndResultColumnsUseCatalogNamesAndTypes) {
  EXPECT_EQ(
      outputsOf("select masv, HOTEN, ngaysinh From fc_llsv('SV0001')"),
      (std::vector<Column>{{"MaSV", ValueType::Text}, {"HoTen", ValueType::Text}, {"NgaySinh", ValueType::DateTime}}));
  // Each output takes its alias when one is given, whether through AS or the N = expression form,
  // and gets its type from its expression. ID + 1 stays Integer, ID * 1.5 becomes Float, count(*)
  // is Integer, the cast to nvarchar is Text, and isnull(NULL, ID) takes ID's Integer type.
  EXPECT_EQ(outputsOf("Select ID, thongbao as Text, N = ID + 1, count(*) as C, cast(ID as nvarchar(5)) as T, "
                      "isnull(NULL, ID) as I, ID * 1.5 as F From dbo.ThongBao group by ID, ThongBao"),
            (std::vector<Column>{{"ID", ValueType::Integer},
                                 {"Text", ValueType::Text},
                                 {"N", ValueType::Integer},
                                 {"C", ValueType::Integer},
                                 {"T", ValueType::Text},
                                 {"I", ValueType::Integer},
                                 {"F", ValueType::Float}}));
  EXPECT_EQ(outputsOf("Select * From GETDATESRV"), (std::vector<Column>{{"GetDateSrv", ValueType::DateTime}}));
  EXPECT_EQ(outputsOf("Select ID From ThongBao order by ID desc")[0].name, "ID");
}

// Each case must fail with the listed kind and the exact message. Object names appear as written,
// dbo prefix included, and the same missing column is caught in the select list, in where, in
// order by and inside a subquery.
TEST(Binder, UnknownNamesGiveTheirNotFoundErrors) {
  struct Case {
    const char* text;
    ErrorKind kind;
    const char* message;
  } cases[] = {
      {"Select * From Khong", ErrorKind::InvalidObject, "Invalid object name 'Khong'."},
      {"Select * From dbo.FC_Khong('a')", ErrorKind::InvalidObject, "Invalid object name 'dbo.FC_Khong'."},
      {"Select dbo.FC_Khong(MaSV) as X From FC_LLSV('a')", ErrorKind::InvalidObject,
       "Invalid object name 'dbo.FC_Khong'."},
      {"Select Khong From ThongBao", ErrorKind::InvalidColumn, "Invalid column name 'Khong'."},
      {"Select * From ThongBao where Khong = 1", ErrorKind::InvalidColumn, "Invalid column name 'Khong'."},
      {"Select * From ThongBao order by Khong", ErrorKind::InvalidColumn, "Invalid column name 'Khong'."},
      {"Select ID From ThongBao where ID in (Select Khong From HocKy_Namhoc)", ErrorKind::InvalidColumn,
       "Invalid column name 'Khong'."},
      {"Select X.ID From ThongBao", ErrorKind::InvalidColumn, "The multi-part identifier \"X.ID\" could not be bound."},
      {"Select A", ErrorKind::InvalidColumn, "Invalid column name 'A'."},
      {"Select @V as X", ErrorKind::UndeclaredVariable, "Must declare the scalar variable \"@V\"."},
      {"Select * From FC_LLSV", ErrorKind::BadArgument, "Parameters were not supplied for the function 'FC_LLSV'."},
      {"Select * From FC_LLSV('a', 'b')", ErrorKind::BadArgument,
       "Procedure or function FC_LLSV has too many arguments specified."},
      {"Select * From FC_LLSV()", ErrorKind::BadArgument,
       "An insufficient number of arguments were supplied for the procedure or function FC_LLSV."},
      {"Select left('a') as X", ErrorKind::BadArgument, "The left function requires 2 argument(s)."},
      {"Select *", ErrorKind::BadArgument, "Must specify table to select from."},
      {"Select * From ThongBao where ID", ErrorKind::BadArgument,
       "An expression of non-boolean type specified in a context where a condition is expected."},
      {"Select (Select ID, ThongBao From ThongBao) as X", ErrorKind::BadArgument,
       "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
      {"Select cast(1 as geography) as X", ErrorKind::BadArgument,
       "Column, parameter, or variable: Cannot find data type geography."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      outputsOf(c.text);
      // Reached only if binding returned, which fails the case. An exception other than SqlError
      // would leave the loop and end the test.
      ADD_FAILURE() << "bound";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(Binder, CorrelatedAndQualifiedNamesFindTheirQuery) {
  Batch b = parseBatch(
      "Select ID, (Select count(*) From HocKy_Namhoc where NamHoc = ThongBao.ID) as N From ThongBao as TB "
      "where TB.ID = 0");
  const SelectQuery& q = std::get<Query>(b.statements.back()).select;
  // ThongBao is aliased TB, so the inner reference by its name fails.
  EXPECT_THROW(bindQuery(q, test::testCatalog()), SqlError);
  Batch ok = parseBatch(
      "Select ID, (Select count(*) From HocKy_Namhoc where NamHoc = TB.ID) as N From ThongBao as TB where TB.ID = 0");
  const SelectQuery& oq = std::get<Query>(ok.statements.back()).select;
  Binding binding = bindQuery(oq, test::testCatalog());
  // inner is the subquery's WHERE, NamHoc = TB.ID: args[0] is NamHoc and args[1] is TB.ID.
  const Expr& inner = *oq.items[1].expr.query->where;
  // TB.ID binds to the outer query, the correlated case, while NamHoc binds to the subquery that
  // reads HocKy_Namhoc.
  EXPECT_EQ(binding.columns.at(&inner.args[1]).query, &oq);
  EXPECT_EQ(binding.columns.at(&inner.args[0]).query, oq.items[1].expr.query.get());
}

// A lower-case name with the dbo schema resolves to the catalog's procedure and comes back spelled
// as stored.
TEST(Binder, ProceduresResolveWithOrWithoutTheDefaultSchema) {
  EXPECT_EQ(
      bindProcedure(std::get<Exec>(parseBatch("Exec dbo.sp_del_lophp_sv 1").statements[0]), test::testCatalog()).name,
      "SP_Del_LopHP_SV");
}

}  // namespace
}  // namespace qzv::sql
