// When a research form posts what was typed: is it dirty, what the post
// does with a locked row or another student's list, which typed values are
// refused before sending, and which statement posts a row being edited.
// The profile tab's residence typing across a reload.
#include <gtest/gtest.h>

#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/profile/profile_rules.h"
#include "client/research/form_posting.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"
#include "qt_print.h"

using namespace qzv::client;
using namespace qzv::client::research;
using qzv::Value;
using qzv::ValueType;

namespace {

TEST(ResearchFormPosting, DirtyWhenASaveWouldWriteSomethingElse) {
  const QString long500 = QString(500, QLatin1Char('a'));
  struct Case {
    const char* what;
    std::vector<BoxText> boxes;
    bool dirty;
  } cases[] = {
      {"nothing typed", {{"Tiêu đề", "Tiêu đề"}, {"", ""}}, false},
      {"a letter added", {{"Tiêu đề", "Tiêu đề"}, {"", "x"}}, true},
      {"a box emptied", {{"Tiêu đề", ""}}, true},
      {"blanks typed into an empty box", {{"", "   "}}, false},
      {"a leading blank is kept", {{"abc", " abc"}}, true},
      {"typing past a memo's limit", {{long500, long500 + "bbb", 500}}, false},
      {"a change inside the limit", {{long500, "b" + long500, 500}}, true},
      {"no boxes", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(formDirty(c.boxes), c.dirty) << c.what;
}

TEST(ResearchFormPosting, WhatAPostDoes) {
  struct Case {
    bool dirty, force, hasRow, readOnly, sameStudent;
    PostStep step;
  } cases[] = {
      {false, false, true, false, true, PostStep::Nothing},         // moving with nothing typed
      {true, false, true, false, true, PostStep::Send},             // typed, then the row moves
      {false, true, true, false, true, PostStep::Send},             // the save button
      {true, false, false, false, true, PostStep::Nothing},         // no row to post to
      {true, false, true, true, true, PostStep::Locked},            // the row was locked meanwhile
      {false, true, true, true, true, PostStep::Nothing},           // save on a locked row: as before, nothing
      {true, false, true, false, false, PostStep::OtherStudent},    // another student signed in
      {true, true, true, true, false, PostStep::OtherStudent},
  };
  for (const Case& c : cases)
    EXPECT_EQ(postStep(c.dirty, c.force, c.hasRow, c.readOnly, c.sameStudent), c.step)
        << c.dirty << c.force << c.hasRow << c.readOnly << c.sameStudent;
}

TEST(ResearchFormPosting, TypedValuesTheFieldCannotTake) {
  struct Case {
    ValueType type;
    const char* typed;
    std::optional<QString> problem;
  } cases[] = {
      {ValueType::DateTime, "01/12/2026", std::nullopt},
      {ValueType::DateTime, "1/2/2026", std::nullopt},
      {ValueType::DateTime, "", std::nullopt},
      {ValueType::DateTime, "31/02/2026", QStringLiteral("Ngày không hợp lệ: \"31/02/2026\" (nhập dd/mm/yyyy).")},
      {ValueType::DateTime, "mai", QStringLiteral("Ngày không hợp lệ: \"mai\" (nhập dd/mm/yyyy).")},
      {ValueType::Float, "8000000", std::nullopt},
      {ValueType::Float, "8 triệu", QStringLiteral("Số không hợp lệ: \"8 triệu\".")},
      {ValueType::Integer, "abc", QStringLiteral("Số không hợp lệ: \"abc\".")},
      {ValueType::Text, "O'Neil", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(typedValueProblem(c.type, c.typed), c.problem) << c.typed;
}

// A registration row being edited: the post statement carries the typed
// values (it is sent before the row takes them).
TEST(ResearchFormPosting, TheStatementOfARowBeingEditedCarriesTheTyping) {
  ScriptedDataService svc;
  std::vector<std::string> names = {"ID"};
  qzv::Row values = {Value::integer(41)};
  for (const auto& p : sql::registrationUpdateParameters()) {
    names.push_back(p.field.toStdString());
    values.push_back(p.field == "Xong" ? Value::boolean(false) : Value::null());
  }
  svc.answer(QStringLiteral("x"), oneRow(names, values));
  RemoteDataset row(&svc, QStringLiteral("TDangKy"));
  row.setCommandText(QStringLiteral("x"));
  row.Open();
  row.Edit();
  row.FieldByName(QStringLiteral("TenDeTai")).setAsString(QStringLiteral("Đề tài của 'nhóm'"));
  const QString sent = postStatement(WorkKind::Registration, row, QStringLiteral("21000001"));
  EXPECT_EQ(sent, sql::registrationUpdate(row));
  EXPECT_TRUE(sent.startsWith(QStringLiteral("Exec USP_KHDangKy_Upd @ID=41,"))) << sent.toStdString();
  EXPECT_TRUE(sent.contains(QStringLiteral("@TenDeTai =N'Đề tài của ''nhóm''',"))) << sent.toStdString();
  row.Cancel();
  EXPECT_TRUE(postStatement(WorkKind::Registration, row, QStringLiteral("21000001"))
                  .contains(QStringLiteral("@TenDeTai =N'',")));
}

TEST(ProfileResidence, TypingNotYetSavedSurvivesAReload) {
  using profile::Residence;
  const Residence saved{"12 Lê Lợi", "05/09/2025"};
  const Residence server{"12 Lê Lợi, Huế", "05/09/2025"};  // the editor's save changed it
  struct Case {
    const char* what;
    Residence onScreen, expected;
  } cases[] = {
      {"nothing typed: the record's", saved, server},
      {"address typed", {"45 Trần Phú", "05/09/2025"}, {"45 Trần Phú", "05/09/2025"}},
      {"date typed", {"12 Lê Lợi", "01/03/2026"}, {"12 Lê Lợi", "01/03/2026"}},
      {"emptied", {"", ""}, {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(profile::residenceAfterReload(saved, c.onScreen, server), c.expected) << c.what;
}

}  // namespace
