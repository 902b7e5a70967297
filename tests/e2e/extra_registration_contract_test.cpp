// The summer, re-examination and English test statements the client builds
// are ones the server declares, with ordinary and hostile values.
#include <gtest/gtest.h>

#include "client/extra_registration/statements.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"

namespace qzv {
namespace {

namespace xs = client::extra::sql;

// Builds every extra-registration statement for one combination of student code, text and number:
// 17 in all, with summerAdd built twice so both 1 and 2 reach its third argument. Only
// summerCourses takes n narrowed to int; the other numeric builders get the full 64-bit value, and
// the two English constants take no input.
std::vector<QString> extraStatements(const QString& maSV, const QString& text, qint64 n) {
  return {xs::summerCourses(maSV, static_cast<int>(n)),
          xs::summerRegistrations(maSV, n),
          xs::summerCancelled(maSV),
          xs::summerCheck(maSV, text),
          xs::summerAdd(maSV, text, 1, text),
          xs::summerAdd(maSV, text, 2, text),
          xs::summerCancel(n),
          xs::retakeRegister(n, text),
          xs::retakeCancel(n),
          xs::kEnglishPlans,
          xs::kEnglishConversion,
          xs::englishRegistration(maSV, n),
          xs::englishRegistrations(maSV),
          xs::englishResults(maSV),
          xs::englishCheck(maSV, n),
          xs::englishRegister(maSV, n),
          xs::englishCancel(maSV, n)};
}

TEST(StatementContract, SummerRetakeAndEnglishStatementsAreDeclared) {
  catalog::Catalog catalog;
  catalog::registerServerObjects(catalog);
  sql::Engine engine(catalog);
  // 2 codes × 3 texts × 3 numbers gives 18 combinations, so 306 statements are checked. The
  // apostrophes, the quote-breaking text, the empty QString and 9000000000 (beyond 32 bits) are
  // the hostile values.
  for (const QString& maSV : {QStringLiteral("21000001"), QStringLiteral("O'Brien")})
    for (const QString& text : {QStringLiteral("MAT201"), QStringLiteral("x' or '1'='1"), QString()})
      for (qint64 n : {qint64{0}, qint64{7}, qint64{9000000000}})
        for (const QString& s : extraStatements(maSV, text, n)) {
          // Each failure message carries the text of the statement that caused it.
          SCOPED_TRACE(s.toStdString());
          const auto* admitted = engine.admitted(s.toStdString());
          // A null result means the engine did not admit the text as a declared statement; ASSERT
          // stops the test at the first one.
          ASSERT_NE(admitted, nullptr);
          // Statements declared with OwnStudent access must come back with at least one entry in
          // studentSlots.
          if (admitted->def->access == catalog::Access::OwnStudent) {
            EXPECT_FALSE(admitted->studentSlots.empty());
          }
        }
}

}  // namespace
}  // namespace qzv
