// The password change window against a real qzv-server and SMTP server:
// the demo student on the initial password asks for the code, changes the
// password with it and signs in with the new one.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "../client/core/qt_print.h"
#include "client/account/gui/TFSVPass.h"
#include "client/account/password_change.h"
#include "client/account/sign_in_rules.h"
#include "client/app/gui/TFDangKy.h"
#include "client_fixture.h"
#include "server/mail/support/smtp_sink.h"

namespace qzv::client {
namespace {

// What the student reads, written out here: a changed text fails.
const QString kMustChangeText = QStringLiteral("Bạn cần phải đổi mật khẩu trước khi sử dụng!");
const QString kSignInAgainText = QStringLiteral("Nhập lại mật khẩu mới");
const QString kWrongPasswordText = QStringLiteral("Sai mật khẩu!");

// A fixture type of its own: its server's database is changed here, and
// its server mails to an SMTP server of the test's.
struct AccountE2E : MailingClientE2E<ScriptedDialogs> {
  void SetUp() override {
    startClient(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void signIn(const QString& code, const QString& date, const QString& password) {
    typeAndSignIn(code, date, password);
  }
  QStringList boxes() const { return dialogs.texts(ScriptedDialogs::Kind::SystemMessage); }
  // The code in the newest of `n` mails the SMTP server received.
  static QString mailedCode(size_t n) {
    auto got = sink->waitFor(n);
    if (got.size() < n) return {};
    const std::string line = "Mã số OTP để thay đổi mật khẩu  = ";
    const std::string& body = got[n - 1].body;
    const size_t at = body.find(line);
    return at == std::string::npos ? QString() : QString::fromStdString(body.substr(at + line.size(), 12));
  }
};

TEST_F(AccountE2E, TheInitialPasswordIsChangedWithTheMailedCodeAndTheNewOneSignsIn) {
  signIn("21000002", "12/03/2004", "21000002");
  EXPECT_EQ(dialogs.messages(), QStringList{kMustChangeText});
  TFSVPass* p = w->FSVPass;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->DBEdit2->text(), "21000002");
  // The first change asks for a code.
  EXPECT_TRUE(p->GMaXacNhan->isVisible());

  dialogs.clear();
  p->OldPass->setText("21000002");
  p->NewPass1->setText("DoiMoi#2026x");
  p->NewPass2->setText("DoiMoi#2026x");
  p->OKBtn->click();
  EXPECT_EQ(boxes(), QStringList{passchange::kCodeMissing});
  ASSERT_EQ(w->FSVPass, p);

  // A guess is refused with the reason; the window and the typing stay.
  dialogs.clear();
  p->EMaXacNhan->setText("0A1B2C3D4E5F");
  p->OKBtn->click();
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].contains("Mã xác nhận")) << boxes()[0].toStdString();
  ASSERT_EQ(w->FSVPass, p);
  EXPECT_EQ(p->NewPass1->text(), "DoiMoi#2026x");

  // "Gửi mã": the code arrives at the address on record.
  dialogs.clear();
  p->BGuiMa->click();
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].contains("2***@st.kelvora.edu.vn")) << boxes()[0].toStdString();
  const QString code = mailedCode(1);
  ASSERT_EQ(code.size(), 12);
  EXPECT_EQ(sink->waitFor(1)[0].header("X-RcptTo"), "21000002@st.kelvora.edu.vn");

  // One mistyped character: the reason, and the code may be typed again.
  dialogs.clear();
  QString typo = code;
  typo[3] = typo[3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  p->EMaXacNhan->setText(typo);
  p->OKBtn->click();
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].contains("nhập lại")) << boxes()[0].toStdString();
  ASSERT_EQ(w->FSVPass, p);

  dialogs.clear();
  p->EMaXacNhan->setText(code);
  p->OKBtn->click();
  EXPECT_EQ(w->FSVPass, nullptr);
  EXPECT_TRUE(session->ReadOnly);
  EXPECT_EQ(w->LMatKhau->text(), kSignInAgainText);
  ASSERT_EQ(boxes().size(), 1);

  // The old password no longer signs in; the new one does.
  signIn("21000002", "12/03/2004", "21000002");
  EXPECT_EQ(dialogs.messages(), QStringList{kWrongPasswordText});
  signIn("21000002", "12/03/2004", "DoiMoi#2026x");
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).isEmpty())
      << dialogs.texts(ScriptedDialogs::Kind::ErrorBox).join("\n").toStdString();
  EXPECT_FALSE(session->ReadOnly);
  EXPECT_TRUE(w->DoiMatKhau->isEnabled());
  // A normal change asks for no code.
  w->DoiMatKhau->click();
  ASSERT_NE(w->FSVPass, nullptr);
  EXPECT_FALSE(w->FSVPass->GMaXacNhan->isVisible());
}

}  // namespace
}  // namespace qzv::client
