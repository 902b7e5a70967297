// The proposal, project and participant statements the client builds are
// ones the server declares, with ordinary, empty and hostile values; the
// lists name the session's student in their student slots.
#include <gtest/gtest.h>

#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/research/work_statements.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"

namespace qzv {
namespace {

namespace rs = client::research::sql;

// A row with every field of both updates: texts set to `text`, numbers and
// dates filled or empty.
std::unique_ptr<client::RemoteDataset> row(client::ScriptedDataService& svc, const QString& text, bool filled) {
  // `names` and `values` are parallel: each column name at index i pairs with the value at index
  // i, starting with ID = 7.
  std::vector<std::string> names = {"ID"};
  Row values = {Value::integer(7)};
  // A field already in `names` is skipped, so a field listed by both the proposal and project
  // parameters gets one column, typed by its first occurrence.
  auto add = [&](const QString& field, client::research::ValueForm form) {
    for (const auto& n : names)
      if (n == field.toStdString()) return;
    names.push_back(field.toStdString());
    using F = client::research::ValueForm;
    // Xong is always a boolean, whatever its form: true when `filled`, false otherwise; dates and
    // bare numbers become null when not filled.
    if (field == QStringLiteral("Xong"))
      values.push_back(Value::boolean(filled));
    else if (form == F::Date)
      values.push_back(filled ? Value::dateTime(DateTime{2026, 3, 1}) : Value::null());
    else if (form == F::Bare)
      values.push_back(filled ? Value::real(2500000.5) : Value::null());
    else
      values.push_back(Value::text(text.toStdString()));
  };
  // Proposal parameters are added before project parameters, so any field they share takes its
  // form from the proposal list.
  for (const auto& p : rs::proposalUpdateParameters()) add(p.field, p.form);
  for (const auto& p : rs::projectUpdateParameters()) add(p.field, p.form);
  // The scripted service answers the command text "row" with this single row, which the dataset
  // fetches on Open.
  svc.answer(QStringLiteral("row"), client::oneRow(names, values));
  // The dataset is given a pointer to `svc`; the test declares svc in the same loop body as the
  // returned dataset and before it.
  auto ds = std::make_unique<client::RemoteDataset>(&svc, QStringLiteral("T"));
  ds->setCommandText(QStringLiteral("row"));
  ds->Open();
  return ds;
}

TEST(StatementContract, ProposalProjectAndParticipantStatementsAreDeclared) {
  catalog::Catalog catalog;
  catalog::registerServerObjects(catalog);
  sql::Engine engine(catalog);
  // Two student codes, three texts (including a quote injection and the empty string) and filled
  // or empty numbers give twelve combinations of every statement.
  for (const QString& maSV : {QStringLiteral("21000001"), QStringLiteral("O'Brien")})
    for (const QString& text : {QStringLiteral("TM20260001"), QStringLiteral("x' or '1'='1"), QString()})
      for (bool filled : {true, false}) {
        client::ScriptedDataService svc;
        auto r = row(svc, text, filled);
        // With `filled` false the participant numbers are empty strings, covering a save with no
        // values.
        const QString n = filled ? QStringLiteral("12") : QString();
        for (const QString& s :
             {rs::proposals(maSV), rs::currentProposal(maSV, QStringLiteral("5")), rs::proposalsWithoutProject(maSV),
              rs::proposalsWithoutProjectAfterCreate(maSV), rs::openRegistrationsAfterCreate(maSV),
              rs::newProposal(text, maSV), rs::deleteProposal(QStringLiteral("5")), rs::proposalUpdate(*r, maSV),
              rs::projects(maSV), rs::currentProject(maSV, QStringLiteral("5")), rs::newProject(text, maSV),
              rs::deleteProject(QStringLiteral("5")), rs::projectUpdate(*r, maSV), rs::participants(text),
              rs::addParticipant(text, text, maSV), rs::saveParticipant(QStringLiteral("5"), n, n, maSV),
              rs::removeParticipant(QStringLiteral("5")), rs::rebuildMembers(text)}) {
          SCOPED_TRACE(s.toStdString());
          const auto* admitted = engine.admitted(s.toStdString());
          ASSERT_NE(admitted, nullptr);
          // Statements with OwnStudent access must name at least one student slot; other access
          // kinds only need to be admitted.
          if (admitted->def->access == catalog::Access::OwnStudent) {
            EXPECT_FALSE(admitted->studentSlots.empty());
          }
        }
      }
}

}  // namespace
}  // namespace qzv
