// The password change window: opened by sign-in and by "Đổi mật khẩu", its
// checks, the statements it sends and what the main window shows after.
#include <QCoreApplication>
#include <QEvent>

#include "../core/qt_print.h"
#include "client/account/gui/TFSVPass.h"
#include "client/account/password_change.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

// What the student reads, written out here: a changed text fails.
const QString kNewDifferText = QStringLiteral("Mật khẩu mới chưa đúng!");
const QString kNewEmptyText = QStringLiteral("Mật khẩu mới phải khác null!");
const QString kNewSameAsOldText = QStringLiteral("Mật khẩu mới phải khác Mật khẩu cũ!");
const QString kOldWrongText = QStringLiteral("Mật khẩu cũ không đúng!");

const QString kStore = QStringLiteral(
    "Exec USP_PassSV_Reset @Loai=2,@HostName='0A1B2C3D4E5F',@MaSV ='21001234',@EMail ='an@example.vn',"
    "@PassNew='%1'");
const QString kCheckNew = QStringLiteral("Select dbo.FC_CheckPass('21001234' ,'%1',2) as KQ ");

struct PasswordChangeTest : MainWindowTest {
  PasswordChangeTest() {
    svc.answerPrefix("Exec USP_PassSV_Reset @Loai=2,",
                     oneRow({"Err", "NoiDung"}, {num(0), txt("Đổi mật khẩu thành công!")}));
  }

  TFSVPass* signInAndOpen() {
    start();
    signIn(kCode, "05/09/2004", "Abc@12345");
    EXPECT_TRUE(w->DoiMatKhau->isEnabled());
    w->DoiMatKhau->click();
    svc.clearCalls();
    dialogs.clear();
    return w->FSVPass;
  }
  static void type(TFSVPass* p, const QString& old, const QString& n1, const QString& n2) {
    p->OldPass->setText(old);
    p->NewPass1->setText(n1);
    p->NewPass2->setText(n2);
    p->OKBtn->click();
  }
  QStringList boxes() const { return dialogs.texts(ScriptedDialogs::Kind::SystemMessage); }
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(PasswordChangeTest, TheWindowShowsTheStudentAndEmptyEntries) {
  TFSVPass* p = signInAndOpen();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->windowTitle(), "Thay đổi mật khẩu sinh viên");
  EXPECT_TRUE(p->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(p->isModal());
  EXPECT_EQ(p->DBEdit2->text(), "21001234");
  EXPECT_EQ(p->DBEdit1->text(), "Nguyễn Văn An");
  EXPECT_TRUE(p->DBEdit2->isReadOnly());
  for (QLineEdit* e : {p->OldPass, p->NewPass1, p->NewPass2}) {
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e->text(), "");
  }
  EXPECT_TRUE(p->OKBtn->isDefault());
  EXPECT_EQ(p->OKBtn->text(), "OK");
  EXPECT_EQ(p->CancelBtn->text(), "Cancel");

  // One window at a time: the button shows the same one, typed values kept.
  p->OldPass->setText("x");
  w->DoiMatKhau->click();
  EXPECT_EQ(w->FSVPass, p);
  EXPECT_EQ(p->OldPass->text(), "x");
  EXPECT_EQ(w->findChildren<TFSVPass*>().size(), 1);

  // Cancel closes and destroys it; the next opening is a fresh, empty one.
  p->CancelBtn->click();
  EXPECT_EQ(w->FSVPass, nullptr);
  settle();
  EXPECT_TRUE(w->findChildren<TFSVPass*>().isEmpty());
  w->DoiMatKhau->click();
  ASSERT_NE(w->FSVPass, nullptr);
  EXPECT_EQ(w->FSVPass->OldPass->text(), "");
  EXPECT_TRUE(svc.statements().isEmpty());
}

TEST_F(PasswordChangeTest, RefusalsKeepTheWindowOpenAndStoreNothing) {
  struct Case {
    const char* name;
    QString old, new1, new2;
    QString kq;  // strength answer
    QStringList sent;
    QString shown;
  } cases[] = {
      {"old wrong",
       "abc",
       "Moi@20261",
       "Moi@20261",
       "99",
       {"Open: Select dbo.FC_MD5('abc') as Pass "},
       kOldWrongText},
      {"entries differ",
       "Abc@12345",
       "Moi@20261",
       "Moi@20262",
       "99",
       {"Open: Select dbo.FC_MD5('Abc@12345') as Pass "},
       kNewDifferText},
      {"new empty",
       "Abc@12345",
       "  ",
       " ",
       "99",
       {"Open: Select dbo.FC_MD5('Abc@12345') as Pass "},
       kNewEmptyText},
      // The old one is compared trimmed too: hashed as "Abc@12345".
      {"equal after trimming",
       " Abc@12345",
       "Abc@12345 ",
       " Abc@12345",
       "99",
       {"Open: Select dbo.FC_MD5('Abc@12345') as Pass "},
       kNewSameAsOldText},
      {"weak",
       "Abc@12345",
       "abcdefgh",
       "abcdefgh",
       "2 Dễ đoán",
       {"Open: Select dbo.FC_MD5('Abc@12345') as Pass ", "Open: " + kCheckNew.arg("abcdefgh")},
       passchange::weakNewPassNotice("2 Dễ đoán")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svc.answer(kCheckNew.arg(c.new1), oneRow({"KQ"}, {Value::text(c.kq.toStdString())}));
    TFSVPass* p = signInAndOpen();
    ASSERT_NE(p, nullptr);
    type(p, c.old, c.new1, c.new2);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(boxes(), QStringList{c.shown});
    EXPECT_EQ(dialogs.shown().at(0).caption, "Phần mềm Quản lý đào tạo");
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(w->FSVPass, p);
    EXPECT_EQ(p->NewPass1->text(), c.new1);  // typed values stay
    EXPECT_FALSE(session.ReadOnly);
    w.reset();
  }
}

TEST_F(PasswordChangeTest, ALeadingBlankInTheFirstEntryIsKeptForTheServer) {
  TFSVPass* p = signInAndOpen();
  w->Add->setEnabled(true);
  type(p, "Abc@12345", " Moi@2026x", "Moi@2026x");
  EXPECT_EQ(sent(), (QStringList{"Open: Select dbo.FC_MD5('Abc@12345') as Pass ",
                                 "Open: " + kCheckNew.arg(" Moi@2026x"), "Open: " + kStore.arg(" Moi@2026x")}));
  EXPECT_EQ(boxes(), QStringList{"Đổi mật khẩu thành công!"});
  // Back to read-only: the student signs in again with the new password.
  EXPECT_TRUE(session.ReadOnly);
  EXPECT_EQ(w->LMatKhau->text(), "Nhập lại mật khẩu mới");
  EXPECT_EQ(w->LThem->text(), "Nhập lại mật khẩu mới");
  EXPECT_FALSE(w->DoiMatKhau->isEnabled());
  EXPECT_EQ(w->EPass->text(), "");
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_FALSE(w->Del->isEnabled());
  EXPECT_EQ(w->FSVPass, nullptr);
  EXPECT_FALSE(p->isVisible());
  // The lists stay on screen.
  EXPECT_TRUE(session.TKQDK.Active());
}

// The server refusing the store says why, and the window keeps what was
// typed; a failure of the statements themselves is shown and closes it.
// The main window changes in neither case.
TEST_F(PasswordChangeTest, ARefusedStoreShowsTheServersReasonAndKeepsTheTyping) {
  struct Case {
    const char* name;
    bool fail;
    QStringList shown;
    bool open;
  } cases[] = {{"refused", false, {"Mật khẩu mới không được chứa ngày sinh."}, true},
               {"hash failed", true, {"Select dbo.FC_MD5: mất kết nối"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svc.clearFailures();
    svc.answerPrefix("Exec USP_PassSV_Reset @Loai=2,",
                     oneRow({"Err", "NoiDung"}, {num(1), txt("Mật khẩu mới không được chứa ngày sinh.")}));
    TFSVPass* p = signInAndOpen();
    if (c.fail) svc.failOnPrefix("Select dbo.FC_MD5('Abc@12345') as Pass ", "mất kết nối");
    type(p, "Abc@12345", "Moi@2026x", "Moi@2026x");
    EXPECT_EQ(boxes(), c.shown);
    EXPECT_EQ(bool(w->FSVPass), c.open);
    if (c.open) {
      EXPECT_TRUE(p->isVisible());
      EXPECT_EQ(p->OldPass->text(), "Abc@12345");
      EXPECT_EQ(p->NewPass1->text(), "Moi@2026x");
      EXPECT_EQ(p->NewPass2->text(), "Moi@2026x");
    }
    EXPECT_FALSE(session.ReadOnly);
    EXPECT_TRUE(w->DoiMatKhau->isEnabled());
    EXPECT_EQ(w->LMatKhau->text(), "Mật khẩu:");
    w.reset();
  }
}

TEST_F(PasswordChangeTest, SignInOpensItForTheInitialPasswordWhichIsTheOldOne) {
  setStudent(Value::null());
  start();
  signIn(kCode, "05/09/2004", "21001234");
  TFSVPass* p = w->FSVPass;
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->DBEdit2->text(), "21001234");
  // "Đổi mật khẩu" stays off: only this window offers the change.
  EXPECT_FALSE(w->DoiMatKhau->isEnabled());
  // The first change needs a code from the mailbox or the faculty.
  ASSERT_TRUE(p->GMaXacNhan->isVisible());
  svc.clearCalls();
  dialogs.clear();
  type(p, "21001234", "Moi@2026x", "Moi@2026x");
  EXPECT_EQ(boxes(), QStringList{passchange::kCodeMissing});
  ASSERT_EQ(w->FSVPass, p);

  // "Gửi mã" asks the server to mail its code to the address on record.
  svc.answer("Select right(newID(),12) as KQ ", oneRow({"KQ"}, {txt("0A1B2C3D4E5F")}));
  svc.answerPrefix("Declare @ND nvarchar(1000)",
                   oneRow({"Err", "NoiDung"}, {num(0), txt("Mã OTP đã được gửi đến email a***@example.vn.")}));
  svc.clearCalls();
  dialogs.clear();
  p->BGuiMa->click();
  ASSERT_EQ(sent().size(), 2);
  EXPECT_TRUE(sent()[1].contains("Exec USP_Mail_Send @Loai=1,") && sent()[1].contains("@NguoiNhan='21001234'"))
      << sent()[1].toStdString();
  EXPECT_EQ(boxes(), QStringList{"Mã OTP đã được gửi đến email a***@example.vn."});

  // A refused code says why and keeps the window with the passwords typed.
  svc.answerPrefix("Exec USP_PassSV_Reset @Loai=2,", oneRow({"Err", "NoiDung"}, {num(6), txt("Mã không đúng")}));
  dialogs.clear();
  p->EMaXacNhan->setText("FFFFFFFFFFFF");
  p->OKBtn->click();
  EXPECT_EQ(boxes(), QStringList{"Mã không đúng"});
  ASSERT_EQ(w->FSVPass, p);
  EXPECT_EQ(p->NewPass1->text(), "Moi@2026x");

  svc.answerPrefix("Exec USP_PassSV_Reset @Loai=2,",
                   oneRow({"Err", "NoiDung"}, {num(0), txt("Đổi mật khẩu thành công!")}));
  svc.clearCalls();
  p->EMaXacNhan->setText(" 0F1E2D3C4B5A ");
  p->OKBtn->click();
  EXPECT_EQ(sent(), (QStringList{"Open: Select dbo.FC_MD5('21001234') as Pass ", "Open: " + kCheckNew.arg("Moi@2026x"),
                                 "Open: " + kStore.arg("Moi@2026x") + ",@MaOTP='0F1E2D3C4B5A'"}));
  EXPECT_EQ(w->LMatKhau->text(), "Nhập lại mật khẩu mới");
  EXPECT_EQ(w->FSVPass, nullptr);
}

TEST_F(PasswordChangeTest, SignInOpensItForAWeakPasswordAndOnlyOnce) {
  svc.answerPrefix("Select dbo.FC_CheckPass('21001234' ,'Abc@12345',1)", oneRow({"KQ"}, {txt("1 Quá ngắn")}));
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  TFSVPass* p = w->FSVPass;
  ASSERT_NE(p, nullptr);
  p->OldPass->setText("typed");
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_EQ(w->FSVPass, p);
  EXPECT_EQ(w->findChildren<TFSVPass*>().size(), 1);
}

}  // namespace
}  // namespace qzv::client::testing
