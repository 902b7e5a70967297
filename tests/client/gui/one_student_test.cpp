// The main window at a shared desk, over scripted seams: the sign-in keys,
// what a sign-in attempt does to the previous student's state, buttons that
// need a signed-in student, the editor's look-up boxes under the wheel, the
// scratch query's deadline after a file, and the single-instance lock.
#include <QComboBox>
#include <QFile>
#include <QLockFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "client/app/single_instance.h"
#include "client/extra_registration/gui/english_tab.h"
#include "client/files/file_transfer.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/records/gui/records_tabs.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

// Reuses the main-window fixture unchanged; the separate name only groups these tests.
struct OneStudentTest : MainWindowTest {};

TEST_F(OneStudentTest, EnterInAnySignInBoxSignsIn) {
  start();
  // Before each key press the three boxes are refilled with valid entries; Return in any one of
  // them must send the logon statement and clear ReadOnly.
  for (QLineEdit* box : {w->EMaSV, w->ENgaySinh, w->EPass}) {
    w->EMaSV->setText(kCode);
    w->ENgaySinh->setText("05/09/2004");
    w->EPass->setText("Abc@12345");
    svc.clearCalls();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(svc.statements().contains(kLogOn)) << box->objectName().toStdString();
    EXPECT_FALSE(session.ReadOnly);
  }
  // Enter with the date typed in part still asks (and is told why).
  w->ENgaySinh->setText("05/09");
  svc.clearCalls();
  QTest::keyClick(w->EPass, Qt::Key_Enter);
  // Even the keypad Enter with a partial date sends the record lookup, while the session stays
  // read-only.
  EXPECT_TRUE(svc.statements().contains(kRecord));
  EXPECT_TRUE(session.ReadOnly);
}

TEST_F(OneStudentTest, ThePictureButtonOfTheResultsTabWantsAVerifiedSignIn) {
  start();
  // The empty password skips signIn and keeps the start-up state, and "wrong" signs in unverified;
  // both show the sign-in message, with no error and no statement sent.
  for (const char* password : {"", "wrong"}) {
    if (*password) signIn(kCode, "05/09/2004", password);
    dialogs.clear();
    svc.clearCalls();
    w->records->BitBtn4->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Bạn cần đăng nhập (đúng mật khẩu) trước khi thay đổi hình."})
        << password;
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    EXPECT_TRUE(svc.statements().isEmpty());
  }
  // Signed in: the photo change runs (its rule first, then the file box).
  signIn(kCode, "05/09/2004", "Abc@12345");
  dialogs.clear();
  // The scripted file box is cancelled; the test only checks that exactly one open-file dialog was
  // shown.
  dialogs.answerOpenFile(std::nullopt);
  w->records->BitBtn4->click();
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::OpenFile).size(), 1);
}

TEST_F(OneStudentTest, AnUnverifiedSignInAfterAVerifiedOneLeavesTheEnglishTestClosed) {
  svc.answer("Select * From FC_KeHoachNLTA ()",
             makeResult({"KeHoachID", "NamHoc", "HocKy", "DK", "SL", "ThongBao"},
                        {{num(7), num(2023), num(1), num(0), num(12), txt("")}}));
  svc.answerPrefix("Select *,dbo.FC_HoTenSV(MaSV)", makeResult({"KeHoachID", "MaSV", "Buoi", "CaThi"}));
  svc.answer("Select * From QuiDoiNLTA", makeResult({"ID", "MaxDoc"}));
  // The stored hash matches "Abc@12345", so the first sign-in is verified and enables AddNLTA;
  // each later sign-in with an empty or wrong password must disable both buttons again.
  setStudent(txt("HASH(Abc@12345)"), 1);
  start();
  auto* english = w->findChild<EnglishTab*>();
  ASSERT_NE(english, nullptr);
  signIn(kCode, "05/09/2004", "Abc@12345");
  w->PageControl2->setCurrentWidget(w->TabNLTA);
  ASSERT_TRUE(english->AddNLTA->isEnabled());
  for (const char* password : {"", "wrong"}) {
    signIn(kCode, "05/09/2004", password);
    EXPECT_TRUE(session.ReadOnly);
    EXPECT_FALSE(english->AddNLTA->isEnabled()) << password;
    EXPECT_FALSE(english->DelNLTA->isEnabled()) << password;
  }
}

TEST_F(OneStudentTest, SectionTimetableOfAWeekWithoutClassesIsEmpty) {
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  RecordsTabs& tab = *w->records;
  // The answer keys are arbitrary statements that Session::reopen loads into TTKBSV; the one-class
  // week must give one teacher row, and the empty week zero rows rather than the previous row.
  svc.answer("week with one class",
             makeResult({"TT", "KeHoachID", "IDCB"}, {{num(1), num(1020), txt("GV07")}}));
  svc.answer("week without classes", makeResult({"TT", "KeHoachID", "IDCB"}));
  svc.answerPrefix("Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(",
                   makeResult({"TT", "TenHP"}, {{num(1), txt("Giải tích")}}));
  Session::reopen(tab.TTKBSV, "week with one class");
  tab.BitBtn32->click();
  ASSERT_TRUE(tab.TTKBGV.Active());
  ASSERT_EQ(tab.TTKBGV.RecordCount(), 1);

  Session::reopen(tab.TTKBSV, "week without classes");
  tab.BitBtn32->click();
  EXPECT_EQ(tab.TTKBGV.RecordCount(), 0);
  EXPECT_TRUE(errors().isEmpty());
}

TEST_F(OneStudentTest, TheWheelScrollsTheEditorAndTurnsOnlyAFocusedLookUpBox) {
  TFHSSV_ChiTiet editor(session, [] {});
  editor.resize(900, 500);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  // Three items with equal text and data, with index 1 selected, so a turn of the box shows up as
  // a change of index.
  for (const char* key : {"01", "02", "03"}) editor.ETinh->addItem(QString::fromLatin1(key), QString::fromLatin1(key));
  editor.ETinh->setCurrentIndex(1);
  editor.Scroll->ensureWidgetVisible(editor.ETinh);
  QScrollBar* bar = editor.Scroll->verticalScrollBar();
  const int before = bar->value();
  auto wheel = [&](int delta) {
    const QPointF at(editor.ETinh->width() / 2.0, editor.ETinh->height() / 2.0);
    QWheelEvent e(at, editor.ETinh->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.ETinh, &e);
  };
  // A delta of -120 is one notch downward; the unfocused box keeps index 1 and the scroll area
  // moves instead.
  wheel(-120);
  EXPECT_EQ(editor.ETinh->currentIndex(), 1);
  EXPECT_NE(bar->value(), before);
  editor.ETinh->setFocus();
  // Focus may not be granted, for example without a real display, so the focused case only runs
  // when hasFocus() holds; it expects one notch to move to index 2.
  if (editor.ETinh->hasFocus()) {
    wheel(-120);
    EXPECT_EQ(editor.ETinh->currentIndex(), 2);
  }
}

TEST_F(OneStudentTest, TheScratchQueryGoesBackToTheOrdinaryDeadlineAfterAFile) {
  QTemporaryDir dir;
  svc.answer("Exec USP_Doc 1", oneRow({"Err", "ErrorMessage", "TenFile", "Data"},
                                      {num(0), txt(""), txt("a.txt"), Value::blob("x")}));
  svc.answer("Select 1 as KQ", oneRow({"KQ"}, {num(1)}));
  svc.answerPrefix("Exec USP_QZV_UpFile ", oneRow({"Err"}, {num(0)}));
  files::DocumentFetch how;
  how.statement = "Exec USP_Doc 1";
  how.nameColumn = "TenFile";
  how.packed = false;
  ASSERT_TRUE(files::fetchDocument(session.Q, dialogs, how, dir.path()));
  session.run("Select 1 as KQ");
  const QString upload = dir.filePath("u.jpg");
  QFile f(upload);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("JPEG");
  f.close();
  files::uploadStudentFile(session.Q, dialogs, kCode, files::kPhoto, upload);
  session.run("Select 1 as KQ");

  std::vector<std::pair<QString, bool>> deadlines;
  // For each Open call the test records its first 14 characters and whether it ran with the
  // file-transfer deadline; the fetch, statement, upload and statement give exactly four calls.
  for (const auto& c : svc.calls())
    if (c.method == "Open") deadlines.emplace_back(c.text.left(14), c.options.fileTransfer);
  ASSERT_EQ(deadlines.size(), 4u);
  EXPECT_TRUE(deadlines[0].second);   // the fetch: the file deadline
  EXPECT_FALSE(deadlines[1].second);  // then an ordinary statement: the ordinary one
  EXPECT_TRUE(deadlines[2].second);   // the upload
  EXPECT_FALSE(deadlines[3].second);
}

TEST(SingleInstanceLock, AHolderThatIsGoneNeverKeepsTheNextStartOut) {
  QTemporaryDir dir;
  const QString path = instanceLockPath(dir.path());
  auto leave = [&](const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
  };
  const QByteArray host = QSysInfo::machineHostName().toUtf8();
  struct Case {
    const char* what;
    QByteArray content;
  } cases[] = {
      {"empty (killed while writing)", ""},
      {"damaged", "\x01\x02garbage"},
      {"dead process of this computer", "999999999\nqzv-client\n" + host + "\n"},
      {"dead process under the computer's old name", "999999999\nqzv-client\nold-name\n"},
  };
  for (const Case& c : cases) {
    leave(c.content);
    QLockFile lock(path);
    EXPECT_EQ(takeInstanceLock(lock), InstanceLock::Taken) << c.what;
  }
  // A running copy (here: this process) keeps it.
  QLockFile running(path);
  // This process holds the lock, so a second lock reports HeldByCopy until the first one is
  // released.
  ASSERT_EQ(takeInstanceLock(running), InstanceLock::Taken);
  QLockFile second(path);
  EXPECT_EQ(takeInstanceLock(second), InstanceLock::HeldByCopy);
  running.unlock();
  EXPECT_EQ(takeInstanceLock(second), InstanceLock::Taken);
}

}  // namespace
}  // namespace qzv::client::testing
