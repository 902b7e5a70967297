// The research window's statements (frame, side panel, attachments,
// registration) are declared on the server, with ordinary and hostile
// values; a bad bare value is refused whole.
#include <gtest/gtest.h>

#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/research/attachments.h"
#include "client/research/statements.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"

namespace qzv {
namespace {

namespace research = client::research;
namespace rsql = client::research::sql;

// The update built from a row whose every field holds `text` (the bare and
// date fields as the form can hold them).
QString update(const QString& text, const Value& number, const Value& date) {
  // Builds a one-row dataset from the registration update parameters and returns the update
  // statement registrationUpdate makes from it.
  client::ScriptedDataService svc;
  std::vector<std::string> names;
  Row row;
  for (const auto& p : rsql::registrationUpdateParameters()) {
    names.push_back(p.field.toStdString());
    // Bare fields take `number`, except Xong which is always boolean true; date fields take
    // `date`; every other form takes `text`.
    switch (p.form) {
      case research::ValueForm::Bare:
        row.push_back(p.field == "Xong" ? Value::boolean(true) : number);
        break;
      case research::ValueForm::Date:
        row.push_back(date);
        break;
      default:
        row.push_back(Value::text(text.toStdString()));
    }
  }
  // ID is appended after the parameter columns with the value 12, so it is not part of the
  // parameter loop.
  names.push_back("ID");
  row.push_back(Value::integer(12));
  svc.answer("row", client::makeResult(names, {row}));
  // The dataset and service are local, and the statement text is produced before either goes out
  // of scope.
  client::RemoteDataset ds(&svc, "T");
  ds.setCommandText("row");
  ds.Open();
  return rsql::registrationUpdate(ds);
}

// The statement list covers catalogue sections 0 and 1, searches with and without the third term,
// a current registration with and without an id, and three updates: a fractional amount with a
// date, both null, and a negative integer.
std::vector<QString> statements(const QString& maSV, const QString& text) {
  return {
      rsql::kThongBao,
      rsql::catalogueSections(0),
      rsql::catalogueSections(1),
      rsql::catalogueItems(0, text, false),
      rsql::catalogueItems(1, text, false),
      rsql::catalogueItems(1, text, true),
      rsql::kFieldGroups,
      rsql::fieldsOfGroup(text),
      rsql::peopleSearch(text, text, QString()),
      rsql::peopleSearch(text, text, text),
      rsql::registrations(maSV),
      rsql::currentRegistration(maSV, QStringLiteral("7")),
      rsql::currentRegistration(maSV, QString()),
      rsql::openRegistrations(maSV),
      rsql::newRegistration(text, maSV),
      rsql::withdrawRegistration(QStringLiteral("7")),
      rsql::kDeleteCode,
      update(text, Value::real(8000000.5), Value::dateTime({2026, 3, 1})),
      update(text, Value::null(), Value::null()),
      update(text, Value::integer(-3), Value::null()),
      research::upFileStatement(QStringLiteral("7"), text, maSV, research::kRegistrationFile),
      research::loadFileStatement(QStringLiteral("7"), research::kBudgetFile),
      research::loadFileStatement(QString(), research::kTemplateFile),
      research::templateLookup(text),
      research::templateLookupAll(text),
      research::regulationLookup(16),
      research::regulationLoadFile(QStringLiteral("16")),
      QStringLiteral("Select * From QuiDinhFile where ID= 12"),
  };
}

// Two student codes times three texts (ordinary, a quote injection, empty) run through every
// research statement.
TEST(StatementContract, ResearchStatementsAreDeclared) {
  catalog::Catalog catalog;
  catalog::registerServerObjects(catalog);
  sql::Engine engine(catalog);
  for (const QString& maSV : {QStringLiteral("21000001"), QStringLiteral("O'Brien")})
    for (const QString& text : {QStringLiteral("Khoa học tự nhiên"), QStringLiteral("x' or '1'='1"), QString()})
      for (const QString& s : statements(maSV, text)) {
        SCOPED_TRACE(s.toStdString());
        const auto* admitted = engine.admitted(s.toStdString());
        ASSERT_NE(admitted, nullptr);
        // An OwnStudent statement that was admitted must still carry at least one student slot.
        if (admitted->def->access == catalog::Access::OwnStudent) {
          EXPECT_FALSE(admitted->studentSlots.empty());
        }
      }
  // A bare value the form holds as a word is not a declared statement.
  EXPECT_EQ(engine.admitted(update("x", Value::text("abc"), Value::null()).toStdString()), nullptr);
}

}  // namespace
}  // namespace qzv
