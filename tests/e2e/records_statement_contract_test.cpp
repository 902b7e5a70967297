// The records tabs' statements are declared on the server, with ordinary
// and hostile values: the graduation statements' code box text is the
// student slot the server checks.
#include <gtest/gtest.h>

#include "client/records/statements.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"

namespace qzv {
namespace {

namespace rsql = client::records::sql;

TEST(StatementContract, EveryRecordsStatementIsDeclared) {
  catalog::Catalog catalog;
  catalog::registerServerObjects(catalog);
  sql::Engine engine(catalog);
  for (const QString& maSV : {QStringLiteral("21000001"), QStringLiteral("O'Brien"), QString()})
    for (const QString& text : {QStringLiteral("GV0001"), QStringLiteral("x' or '1'='1"), QString()}) {
      const struct {
        QString statement;
        bool ownStudent;
      } cases[] = {
          {rsql::weeks(QStringLiteral("1"), QStringLiteral("2025")), false},
          {rsql::weekTimetable(maSV, QStringLiteral("2"), QStringLiteral("2025"), 17), true},
          {rsql::sectionTimetable(QStringLiteral("2025"), QStringLiteral("1"), text, 412), false},
          {rsql::graduation(maSV), true},
          {rsql::graduationElectives(maSV, 3), true},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const auto* admitted = engine.admitted(c.statement.toStdString());
        ASSERT_NE(admitted, nullptr);
        EXPECT_EQ(admitted->def->access == catalog::Access::OwnStudent, c.ownStudent);
        if (c.ownStudent) {
          EXPECT_EQ(admitted->studentSlots.size(), 1u);
        }
      }
    }
}

}  // namespace
}  // namespace qzv
