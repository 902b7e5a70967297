// The records tabs against a real qzv-server with the demo university: a
// demo student browses back through the terms and sees each term's marks,
// opens the timetable of the week and one section's whole term, exports the
// term's calendar, and the graduating account meets every requirement.
// With QZV_E2E_SHOTS set to a folder, each tab is saved there as a picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <set>

#include "../client/core/qt_print.h"
#include "client/data/gui/data_grid.h"
#include "client/records/gui/records_tabs.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

struct RecordsE2E : ClientE2E<ScriptedDialogs> {
  RecordsTabs* tab = nullptr;

  void SetUp() override {
    startClient("records");
    ASSERT_TRUE(w);
    tab = w->records;
    w->resize(1500, 850);
  }
  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }

  void shot(QWidget* page, const QString& name) {
    w->PageControl2->setCurrentWidget(page);
    const QString dir = qEnvironmentVariable("QZV_E2E_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name + ".png")));
  }
};

TEST_F(RecordsE2E, ADemoStudentBrowsesTermsTimetableAndExams) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(session->ReadOnly);

  // The week of the term in progress (or the coming one at a weekend).
  w->PageControl2->setCurrentWidget(w->TabSheet6);
  ASSERT_TRUE(tab->TTKBSV.Active());
  // In the exam period or the summer the week shown has no classes: choose
  // the first week that has.
  for (int i = 0; i < tab->TTKBTuan.RecordCount() && tab->TTKBSV.RecordCount() == 0; ++i)
    emit tab->DBLookupComboBox4->activated(i);
  EXPECT_GE(tab->TTKBSV.RecordCount(), 5);
  EXPECT_FALSE(tab->LThu2->text().isEmpty());
  tab->BitBtn32->click();
  EXPECT_GE(tab->TTKBGV.RecordCount(), 10);
  shot(w->TabSheet6, "thoi-khoa-bieu");

  // Fees and exams of the term in progress, and its calendar.
  ASSERT_TRUE(session->TKetQua.Active());
  ASSERT_GT(session->TKetQua.RecordCount(), 0);
  EXPECT_FALSE(session->TKetQua.FieldByName("Ngay1").IsNull());
  shot(w->TabSheet5, "hoc-phi-lich-thi");
  QTemporaryDir dir;
  const QString ics = dir.filePath("tkb.ics");
  dialogs.answerSaveFile(ics);
  tab->BXuatLichThi->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  QFile f(ics);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_GE(text.count("BEGIN:VEVENT"), 15 * 5);
  EXPECT_TRUE(text.contains("TZID:Asia/Ho_Chi_Minh"));

  // Back through the terms: two with marks, each its own sections.
  std::vector<std::set<QString>> marked;
  for (int step = 0; step < 6 && marked.size() < 2; ++step) {
    w->HocKyPrior->click();
    RemoteDataset& r = session->TKetQua;
    ASSERT_TRUE(r.Active());
    std::set<QString> sections;
    for (int i = 1; i <= r.RecordCount(); ++i)
      if (!r.record(i).FieldByName("DiemMax").IsNull()) sections.insert(r.record(i).FieldByName("TenLopHP").AsString());
    if (sections.empty()) continue;
    EXPECT_EQ(static_cast<int>(sections.size()), r.RecordCount()) << session->HocKys.toStdString();
    if (marked.empty()) shot(w->TabSheet4, "ket-qua-hoc-tap");
    marked.push_back(sections);
  }
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_NE(marked[0], marked[1]);

  // The graduation check of a student still studying: requirements unmet.
  w->XetTotNghiep->click();
  ASSERT_EQ(tab->TKQSV.RecordCount(), 3);
  EXPECT_EQ(tab->TKQSV.FieldByName("KQ").AsInteger(), 0);
  tab->TKQSV.setRecNo(2);
  EXPECT_GE(tab->TKQSVHPTC.RecordCount(), 2);
  shot(w->TabSheet2, "tot-nghiep");
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
}

TEST_F(RecordsE2E, TheGraduatingAccountMeetsEveryRequirement) {
  typeAndSignIn("21000008", "20/10/2003", "TotNghiep#2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_TRUE(w->XetTotNghiep->isEnabled());
  w->XetTotNghiep->click();
  ASSERT_EQ(tab->TKQSV.RecordCount(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(tab->TKQSV.record(i).FieldByName("KQ").AsInteger(), 1);
  tab->TKQSV.setRecNo(3);
  EXPECT_FALSE(tab->GHPTC->isHidden());
  EXPECT_EQ(tab->TKQSVHPTC.RecordCount(), 2);
  shot(w->TabSheet2, "tot-nghiep-du-dieu-kien");
  // Someone else signs in at the same computer: nothing of it stays.
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  EXPECT_FALSE(tab->TKQSV.Active());
  EXPECT_TRUE(tab->GHPTC->isHidden());
}

}  // namespace
}  // namespace qzv::client
