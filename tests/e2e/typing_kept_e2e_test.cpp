// Typing slowly in the real windows against a real server: what a student
// types into a research form is stored when they click another row of the
// list (read back with a fresh query), a refused value stays on screen with
// the row where it was, and the profile tab keeps residence typing across a
// photo upload.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "client/data/gui/data_grid.h"
#include "client/profile/gui/profile_tab.h"
#include "client/profile/profile_rules.h"
#include "client/research/gui/TFNCKHSV.h"
#include "client/research/gui/acceptance_tab.h"
#include "client/research/gui/proposal_tab.h"
#include "client/research/gui/registration_tab.h"
#include "client/research/gui/work_form.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"
#include "client_fixture.h"
#include "demo_server.h"

namespace qzv::client {
namespace {

using research::AcceptanceTab;
using research::ProposalTab;
using research::RegistrationTab;

// One research form as the test drives it.
struct Form {
  const char* name;
  int tab;  // in sPageControl1
  RemoteDataset* rows;
  DataGrid* grid;
  QLineEdit* title;
  QPlainTextEdit* aims;
  QPushButton* load;  // null: the tab's "Load..." is never enabled
  std::function<QString(const QString& id)> readBack;
};

struct TypingE2E : ClientE2E<ScriptedDialogs> {
  QTemporaryDir dir;
  QString oldDir = QDir::currentPath();
  RecordingShell shell;
  research::TFNCKHSV* r = nullptr;

  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);
    QDir::setCurrent(dir.path());
    startClient("typing");
    ASSERT_TRUE(w);
    session->shell = &shell;
  }
  void TearDown() override {
    if (r) r->close();
    QDir::setCurrent(oldDir);
  }
  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }

  void openResearch() {
    typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    w->BNCKH->click();
    r = w->FNCKHSV;
    ASSERT_NE(r, nullptr);
    r->resize(1500, 1000);
    QCoreApplication::processEvents();
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  }

  // The three forms, each with how its row is read back from the server.
  std::vector<Form> forms() {
    auto* reg = r->registration;
    auto* P = static_cast<ProposalTab*>(r->proposal);
    auto* A = static_cast<AcceptanceTab*>(r->acceptance);
    auto fresh = [this](const QString& text, const char* field) {
      RemoteDataset ds(data.get(), QStringLiteral("fresh"));
      ds.setCommandText(text);
      ds.Open();
      return ds.IsEmpty() ? QStringLiteral("<no row>") : ds.FieldByName(QString::fromLatin1(field)).AsString();
    };
    return {{"registration", 0, &reg->TDangKy, reg->DBGrid1, reg->ETenDeTai, reg->EMucTieu, reg->BLoadDK,
             [=](const QString& id) {
               return fresh(research::sql::currentRegistration("21000001", id), "TenDeTai") + "|" +
                      fresh(research::sql::currentRegistration("21000001", id), "MucTieu");
             }},
            {"proposal", 1, &P->TThuyetMinh, P->DBGrid3, P->ETenDeTai, P->EMucTieu, P->BLoadTM,
             [=](const QString& id) {
               return fresh(research::sql::currentProposal("21000001", id), "TenDeTai") + "|" +
                      fresh(research::sql::currentProposal("21000001", id), "MucTieu");
             }},
            {"project", 2, &A->TDeTaiCS, A->DBGrid6, A->ETenDeTai, A->EMucTieu, nullptr, [=](const QString& id) {
               return fresh(research::sql::currentProject("21000001", id), "TenDeTai") + "|" +
                      fresh(research::sql::currentProject("21000001", id), "MucTieu");
             }}};
  }

  // Shows the form's tab and puts its list on an editable row; answers the
  // row's ID.
  QString editableRow(const Form& f) {
    r->sPageControl1->setCurrentIndex(f.tab);
    QCoreApplication::processEvents();
    for (int i = 1; i <= f.rows->RecordCount(); ++i) {
      f.rows->setRecNo(i);
      if (!f.rows->ReadOnly()) return f.rows->FieldByName("ID").AsString();
    }
    return {};
  }

  // A row of the list other than the current one.
  int otherRow(const Form& f) { return f.rows->RecNo() == 1 ? 2 : 1; }

  // The student clicks row `recNo` of the list.
  void clickRow(DataGrid* grid, int recNo) {
    const QRect cell = grid->visualRect(grid->model()->index(recNo - 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
  }

  void typeInto(const Form& f, const QString& title, const QString& aims) {
    // Typed as a student would (key presses), then the whole text set, since
    // the test keyboard knows only ASCII.
    f.title->setFocus();
    QTest::keyClicks(f.title, "x");
    f.title->setText(title);
    f.aims->setPlainText(aims);
  }
};

TEST_F(TypingE2E, TypingInEachResearchFormIsStoredWhenAnotherRowIsClicked) {
  openResearch();
  for (const Form& f : forms()) {
    SCOPED_TRACE(f.name);
    dialogs.clear();
    const QString id = editableRow(f);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_GE(f.rows->RecordCount(), 2);
    const QString title = QStringLiteral("Đề tài gõ chậm của '") + f.name + "'";
    const QString aims = QStringLiteral("Mục tiêu gõ chậm: ") + f.name;
    typeInto(f, title, aims);

    const int other = otherRow(f);
    clickRow(f.grid, other);
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    EXPECT_EQ(f.rows->RecNo(), other);
    EXPECT_EQ(f.readBack(id), title + "|" + aims);
  }
}

TEST_F(TypingE2E, ReloadAndTabSwitchStoreTheTypingFirst) {
  openResearch();
  int n = 0;
  for (const Form& f : forms()) {
    SCOPED_TRACE(f.name);
    const QString id = editableRow(f);
    ASSERT_FALSE(id.isEmpty());
    // "Load..." where the tab has one, else leaving the tab for another.
    const QString title = QStringLiteral("Trước khi tải lại %1").arg(++n);
    typeInto(f, title, QStringLiteral("mục tiêu %1").arg(n));
    dialogs.clear();
    if (f.load && f.load->isEnabled()) {
      f.load->click();
    } else {
      QTabBar* bar = r->sPageControl1->tabBar();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    EXPECT_EQ(f.readBack(id), title + "|" + QStringLiteral("mục tiêu %1").arg(n));
  }
  // The research page left and shown again reloads every list: nothing typed
  // in between is lost either.
  const Form reg = forms()[0];
  const QString id = editableRow(reg);
  typeInto(reg, QStringLiteral("Qua trang hướng dẫn"), QStringLiteral("và trở lại"));
  r->PagaCtrlKhoaHoc->setCurrentIndex(1);
  r->PagaCtrlKhoaHoc->setCurrentIndex(0);
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(reg.readBack(id), QStringLiteral("Qua trang hướng dẫn|và trở lại"));
}

TEST_F(TypingE2E, RefusedTypingStaysOnScreenAndTheRowStays) {
  openResearch();
  auto* reg = r->registration;
  const Form f = forms()[0];
  const QString id = editableRow(f);
  ASSERT_FALSE(id.isEmpty());
  const int row = f.rows->RecNo();
  const QString before = f.readBack(id);
  typeInto(f, QStringLiteral("Kết thúc trước bắt đầu"), QStringLiteral("sẽ bị từ chối"));
  reg->EBatDau->setText("01/06/2026");
  reg->EKetThuc->setText("01/01/2026");
  dialogs.clear();
  clickRow(f.grid, otherRow(f));
  // The server's reason, the row where it was, the typing on screen.
  ASSERT_EQ(errors().size(), 1);
  EXPECT_TRUE(errors()[0].contains(QStringLiteral("Thời gian kết thúc phải sau thời gian bắt đầu"))) << errors()[0].toStdString();
  EXPECT_EQ(f.rows->RecNo(), row);
  EXPECT_EQ(reg->ETenDeTai->text(), QStringLiteral("Kết thúc trước bắt đầu"));
  EXPECT_EQ(reg->EKetThuc->text(), "01/01/2026");
  EXPECT_EQ(f.readBack(id), before);

  // A date that is no date is refused before anything is sent.
  reg->EKetThuc->setText("31/02/2026");
  dialogs.clear();
  clickRow(f.grid, otherRow(f));
  EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("Ngày không hợp lệ: \"31/02/2026\" (nhập dd/mm/yyyy)."));
  EXPECT_EQ(f.rows->RecNo(), row);

  // Corrected, the same click stores it and moves on.
  reg->EKetThuc->setText("01/12/2026");
  dialogs.clear();
  clickRow(f.grid, otherRow(f));
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_NE(f.rows->RecNo(), row);
  EXPECT_EQ(f.readBack(id), QStringLiteral("Kết thúc trước bắt đầu|sẽ bị từ chối"));
}

TEST_F(TypingE2E, PhotoUploadKeepsTheResidenceTyping) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  auto* tab = w->findChild<ProfileTab*>();
  ASSERT_NE(tab, nullptr);
  tab->EDCTamTru->clear();
  QTest::keyClicks(tab->EDCTamTru, "45 Tran Phu, Da Nang");
  tab->ENgayDKTamTru->clear();
  QTest::keyClicks(tab->ENgayDKTamTru, QStringLiteral("01/03/2026"));

  QImage picture(90, 120, QImage::Format_RGB32);
  picture.fill(QColor(30, 140, 60));
  const QString jpg = dir.filePath("hinh.jpg");
  ASSERT_TRUE(picture.save(jpg, "JPEG"));
  dialogs.clear();
  dialogs.answerOpenFile(jpg);
  tab->BLoadHinh->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(tab->photo().isNull());
  EXPECT_EQ(tab->EDCTamTru->text(), QStringLiteral("45 Tran Phu, Da Nang"));
  EXPECT_EQ(tab->ENgayDKTamTru->text(), QStringLiteral("01/03/2026"));
  EXPECT_TRUE(tab->BLuuTamTru->isEnabled());

  // Saved, the boxes show what the server holds.
  tab->BLuuTamTru->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(session->TLLSV.FieldByName(QStringLiteral("DCTamTru")).AsString(), QStringLiteral("45 Tran Phu, Da Nang"));
}

// What the server holds for a registration, read from its database (the
// client may be gone, or signed out).
QString storedRegistration(e2e::DemoServer& server, const QString& id, const char* second = "NoiDung") {
  return server
      .query(QStringLiteral("SELECT TenDeTai || '|' || %1 FROM KHDangKy WHERE ID = %2").arg(QLatin1String(second), id))
      .join("");
}

// Closing the research window stores what was typed; so does closing the
// main window with the research window open, before the run's end.
TEST_F(TypingE2E, ClosingTheResearchWindowOrTheMainWindowStoresTheTyping) {
  openResearch();
  Form f = forms()[0];
  const QString id = editableRow(f);
  ASSERT_FALSE(id.isEmpty());
  typeInto(f, QStringLiteral("Gõ rồi đóng cửa sổ"), QStringLiteral("đóng"));
  EXPECT_TRUE(r->close());
  r = nullptr;
  QCoreApplication::processEvents();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(f.readBack(id), QStringLiteral("Gõ rồi đóng cửa sổ|đóng"));

  openResearch();
  f = forms()[0];
  ASSERT_EQ(editableRow(f), id);
  auto* reg = r->registration;
  reg->ENoiDung->setFocus();
  QTest::keyClicks(reg->ENoiDung, " them");
  reg->ENoiDung->setPlainText(QStringLiteral("7. Nội dung gõ rồi đóng chương trình"));
  r = nullptr;
  w->BClose->click();
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(storedRegistration(*server, id), QStringLiteral("Gõ rồi đóng cửa sổ|7. Nội dung gõ rồi đóng chương trình"));
}

// Another student's sign-in stores the typing as its student first; one
// that fails leaves the window on screen as it was, one that succeeds
// closes it.
TEST_F(TypingE2E, AnotherStudentsSignInStoresTheTypingFirst) {
  openResearch();
  Form f = forms()[0];
  const QString id = editableRow(f);
  ASSERT_FALSE(id.isEmpty());
  typeInto(f, QStringLiteral("Trước một mã sai"), QStringLiteral("mã sai"));
  typeAndSignIn("21009999", "01/01/2004", "x");
  QCoreApplication::processEvents();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_TRUE(w->FNCKHSV);
  EXPECT_TRUE(r->isVisible());
  EXPECT_EQ(r->registration->ETenDeTai->text(), QStringLiteral("Trước một mã sai"));
  EXPECT_EQ(storedRegistration(*server, id, "MucTieu"), QStringLiteral("Trước một mã sai|mã sai"));

  // The same student again: the window stays theirs and takes more typing.
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(w->FNCKHSV);
  typeInto(f, QStringLiteral("Trước sinh viên sau"), QStringLiteral("sau"));
  typeAndSignIn("21000004", "01/01/2004", "HaiNganh#2026");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  r = nullptr;
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_FALSE(session->ReadOnly);
  EXPECT_TRUE(!w->FNCKHSV || !w->FNCKHSV->isVisible());
  EXPECT_EQ(storedRegistration(*server, id, "MucTieu"), QStringLiteral("Trước sinh viên sau|sau"));
}

}  // namespace
}  // namespace qzv::client
