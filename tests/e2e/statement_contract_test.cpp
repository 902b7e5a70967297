// Every statement the client's builders make is one the server declares:
// client and server cannot drift apart. Hostile values (quotes, the other
// slot kinds) still give the same shape.
#include <gtest/gtest.h>

#include "client/account/password_change.h"
#include "client/account/password_recovery.h"
#include "client/account/sign_in_rules.h"
#include "client/app/statements.h"
#include "client/registration/confirmation.h"
#include "client/registration/statements.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"

namespace qzv {
namespace {

namespace csql = client::sql;
namespace signin = client::signin;
namespace reg = client::registration;

// Builds one statement with every client builder, putting maSV in each student-code argument and
// text in each free-text argument; other arguments are fixed. sections runs with both 1 and -1,
// programme with and without its second argument, and codeStatement with 5 and 3, so each form is
// checked.
std::vector<QString> clientStatements(const QString& maSV, const QString& text) {
  return {
      csql::kHeThong,
      csql::kHocKyNamHoc,
      csql::kGetDateSrv,
      csql::kThongBao,
      csql::kThongBao2,
      csql::kConnectCSDL,
      csql::newVersionCheck(QStringLiteral("1.0.1.5")),
      csql::connectLogOut(17),
      csql::majors(maSV),
      csql::programme(maSV),
      csql::programme(maSV, 2),
      csql::registeredList(maSV),
      csql::results(maSV, QStringLiteral("1"), QStringLiteral("2025")),
      csql::reExaminations(maSV, QStringLiteral("2"), QStringLiteral("2025")),
      signin::studentRecord(maSV),
      signin::logOff(42),
      signin::passNull(maSV),
      signin::passwordHashes(text, maSV),
      signin::checkPass(maSV, text),
      signin::sessionRowInsert(17, maSV),
      signin::logOn(maSV),
      reg::sql::sections(text, maSV, 1),
      reg::sql::sections(text, maSV, -1),
      reg::sql::addCheck(maSV, text, 1),
      reg::sql::insertSection(maSV, text, text),
      reg::sql::deleteSection(maSV, 1234, text),
      reg::sql::waitCheck(maSV, text),
      reg::sql::joinWait(maSV, text, text),
      reg::sql::leaveWait(maSV, 1234, text),
      reg::sql::waitingList(maSV),
      reg::codeStatement(5),
      reg::codeStatement(3),
      client::passchange::oldPassHash(text),
      client::passchange::checkNewPass(maSV, text),
      client::passchange::storeNewPass(text, maSV, text, text),
      client::passchange::storeFirstPass(text, maSV, text, text, text),
      client::recovery::quotaCheck(maSV),
      client::recovery::kNewCode,
      client::recovery::mailOneTimeCode(QStringLiteral("0A1B2C3D4E5F"), 10, text, maSV, text),
      client::recovery::resetPass(text, maSV, text, text),
  };
}

TEST(StatementContract, EveryClientStatementIsDeclaredWithItsStudentSlot) {
  catalog::Catalog catalog;
  // The catalog gets the server's declarations before the engine is built over it, so admission is
  // judged against what the server declares.
  catalog::registerServerObjects(catalog);
  sql::Engine engine(catalog);
  // Two student codes times three texts gives six passes over the whole list. They cover an
  // apostrophe in the code, an injection-shaped text and an empty QString, all of which must still
  // match a declared shape.
  for (const QString& maSV : {QStringLiteral("21000001"), QStringLiteral("O'Brien")})
    for (const QString& text : {QStringLiteral("HocTap@2026"), QStringLiteral("x' or '1'='1"), QString()})
      for (const QString& s : clientStatements(maSV, text)) {
        // On failure, gtest prints the statement text, so the failing builder output is visible.
        SCOPED_TRACE(s.toStdString());
        const auto* admitted = engine.admitted(s.toStdString());
        // ASSERT returns from the whole test, so the first undeclared statement ends it; later
        // statements in that pass and later inputs go unchecked.
        ASSERT_NE(admitted, nullptr);
        // A statement that reads a student's data names where the code is.
        if (admitted->def->access == catalog::Access::OwnStudent) {
          // For OwnStudent access, the engine must have found at least one slot holding the
          // student code.
          EXPECT_FALSE(admitted->studentSlots.empty());
        }
      }
}

}  // namespace
}  // namespace qzv
