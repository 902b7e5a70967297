// Every statement the client sends: parses, prints back to the same AST,
// binds against a catalog holding its objects, and fails with the proper
// not-found error (never a syntax error) when its object is missing.
#include <gtest/gtest.h>

#include <sstream>

#include "client_statements.h"
#include "server/sql/binder.h"
#include "server/sql/engine.h"
#include "server/sql/error.h"
#include "server/sql/parser.h"
#include "server/sql/printer.h"
#include "sqlite_test_db.h"
#include "test_catalog.h"

namespace qzv::sql {
namespace {

using test::clientStatements;

const Statement& resultStatement(const Batch& b) { return b.statements.back(); }

TEST(ClientStatements, EveryOneParsesAndPrintsBackToTheSameAst) {
  for (const auto& s : clientStatements()) {
    SCOPED_TRACE(s.text);
    Batch b = parseBatch(s.text);
    std::string printed = print(b);
    EXPECT_EQ(parseBatch(printed), b) << printed;
  }
}

TEST(ClientStatements, EveryOneBindsAgainstTheCatalogHoldingItsObjects) {
  const catalog::Catalog& cat = test::testCatalog();
  for (const auto& s : clientStatements()) {
    SCOPED_TRACE(s.text);
    Batch b = parseBatch(s.text);
    const Statement& last = resultStatement(b);
    if (auto* e = std::get_if<Exec>(&last)) {
      EXPECT_NO_THROW(bindProcedure(*e, cat));
    } else {
      VariableTypes vars;
      EXPECT_NO_THROW(bindQuery(std::get<Query>(last).select, cat, vars));
    }
  }
}

TEST(ClientStatements, MissingObjectsGiveTheirNotFoundError) {
  catalog::Catalog bare;
  catalog::registerBuiltins(bare);
  for (const auto& s : clientStatements()) {
    SCOPED_TRACE(s.text);
    Batch b = parseBatch(s.text);
    const Statement& last = resultStatement(b);
    bool isExec = std::holds_alternative<Exec>(last);
    bool usesCatalog = s.text.find("newID") == std::string::npos;
    if (!usesCatalog) continue;  // only builtins: nothing can be missing
    try {
      if (isExec)
        bindProcedure(std::get<Exec>(last), bare);
      else
        bindQuery(std::get<Query>(last).select, bare);
      ADD_FAILURE() << "bound without its objects";
    } catch (const SqlError& e) {
      if (isExec) {
        EXPECT_EQ(e.kind(), ErrorKind::ProcedureNotFound);
        EXPECT_EQ(std::string(e.what()), "Could not find stored procedure '" + std::get<Exec>(last).procedure + "'.");
      } else {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidObject) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind("Invalid object name '", 0), 0u) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace qzv::sql

namespace qzv::sql {
namespace {

struct Fixture {
  test::SqliteTestDb db;
  catalog::SessionState session;
  catalog::ExecContext ctx{db, session};
  Engine engine{test::testCatalog()};
  Fixture() {
    db.exec(test::testSchemaSql());
    session.token = "tok";
    session.studentCode = "SV0001";
    ctx.now = [] { return DateTime{2024, 9, 2, 14, 30, 5, 120}; };
    ctx.anyStatement = true;
  }
};

std::string typeLetter(ValueType t) {
  switch (t) {
    case ValueType::Integer: return "i";
    case ValueType::Float: return "f";
    case ValueType::Boolean: return "b";
    case ValueType::DateTime: return "d";
    case ValueType::Blob: return "x";
    case ValueType::Text: return "t";
    default: return "?";
  }
}

std::vector<std::string> named(const std::vector<catalog::ColumnDef>& columns) {
  std::vector<std::string> out;
  for (const auto& c : columns) out.push_back(c.name + ":" + typeLetter(c.type));
  return out;
}

// "TT:i,*FC_KQDK,HoTen" as "Name:t" items, the starred object's columns
// taken from what the catalog declares for it.
std::vector<std::string> expectedColumns(const std::string& spec) {
  const catalog::Catalog& cat = test::testCatalog();
  std::vector<std::string> out;
  std::stringstream in(spec);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.front() == '*') {
      const std::string object = item.substr(1);
      std::vector<std::string> declared;
      if (const auto* t = cat.table(object)) declared = named(t->columns);
      else if (const auto* v = cat.view(object)) declared = named(v->columns);
      else if (const auto* f = cat.tableFunction(object)) declared = named(f->columns);
      else ADD_FAILURE() << "no relation " << object << " in the catalog";
      out.insert(out.end(), declared.begin(), declared.end());
    } else {
      out.push_back(item.find(':') == std::string::npos ? item + ":t" : item);
    }
  }
  return out;
}

TEST(ClientStatements, ImplementedOnesGenerateTheExpectedSqliteTextAndRun) {
  Fixture f;
  int checked = 0;
  for (const auto& s : clientStatements()) {
    if (s.sqlite.empty()) continue;
    SCOPED_TRACE(s.text);
    EXPECT_EQ(f.engine.explain(s.text, f.ctx).sql, s.sqlite);
    ResultSet rs;
    ASSERT_NO_THROW(rs = f.engine.run(s.text, std::nullopt, f.ctx));
    ASSERT_FALSE(s.columns.empty()) << "no expected columns";
    std::vector<std::string> got;
    for (const auto& c : rs.columns) got.push_back(c.name + ":" + typeLetter(c.type));
    EXPECT_EQ(got, expectedColumns(s.columns));
    EXPECT_EQ(static_cast<int>(rs.rows.size()), s.rows);
    // Every value is of its column's type (or null).
    for (const Row& row : rs.rows)
      for (size_t i = 0; i < row.size() && i < rs.columns.size(); ++i)
        if (!row[i].isNull()) {
          EXPECT_EQ(typeLetter(row[i].type()), typeLetter(rs.columns[i].type)) << rs.columns[i].name;
        }
    ++checked;
  }
  EXPECT_GE(checked, 40);
}

}  // namespace
}  // namespace qzv::sql
