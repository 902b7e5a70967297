#pragma once
#include "server/sql/engine.h"
#include "sqlite_test_db.h"
#include "test_catalog.h"

namespace qzv::test {

// The test catalog over a filled SQLite database, a session of SV0001 and
// a fixed clock.
struct EngineFixture {
  SqliteTestDb db;
  catalog::SessionState session;
  catalog::ExecContext ctx{db, session};
  sql::Engine engine{testCatalog()};

  EngineFixture() {
    db.exec(testSchemaSql());
    session.token = "tok";
    session.studentCode = "SV0001";
    session.passwordVerified = true;
    ctx.now = [] { return DateTime{2024, 9, 2, 14, 30, 5, 120}; };
    // The whole grammar: the test catalog declares no client statements.
    ctx.anyStatement = true;
    procedureCalls().clear();
  }

  ResultSet run(const std::string& text, const std::optional<std::string>& para = std::nullopt) {
    return engine.run(text, para, ctx);
  }
};

}  // namespace qzv::test
