// Every statement the client sends: parses, prints back to the same AST,
// binds against a catalog holding its objects, and fails with the proper
// not-found error (never a syntax error) when its object is missing.
#include <gtest/gtest.h>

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

TEST(ClientStatements, ImplementedOnesGenerateTheExpectedSqliteTextAndRun) {
  Fixture f;
  int checked = 0;
  for (const auto& s : clientStatements()) {
    if (s.sqlite.empty()) continue;
    SCOPED_TRACE(s.text);
    EXPECT_EQ(f.engine.explain(s.text, f.ctx).sql, s.sqlite);
    ResultSet rs;
    EXPECT_NO_THROW(rs = f.engine.run(s.text, std::nullopt, f.ctx));
    ++checked;
  }
  EXPECT_GE(checked, 40);
}

}  // namespace
}  // namespace qzv::sql
