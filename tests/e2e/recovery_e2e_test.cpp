// The password recovery window against a real qzv-server and SMTP server:
// a student who forgot the password asks for the mailed code, types it with
// one character wrong, is told so and types it again while the countdown
// runs; the new password arrives by mail and signs in.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "../client/core/qt_print.h"
#include "client/account/gui/TFSVResetPass.h"
#include "client/app/gui/TFDangKy.h"
#include "client_fixture.h"
#include "server/mail/support/smtp_sink.h"

namespace qzv::client {
namespace {

const QString kInvalidText = QStringLiteral("Không hợp lệ!!!");

struct RecoveryE2E : MailingClientE2E<ScriptedDialogs> {
  void SetUp() override { startClient(QStringLiteral("recovery")); }
  QStringList boxes() const { return dialogs.texts(ScriptedDialogs::Kind::SystemMessage); }
  // The one-time code, or the new password, in the newest of `n` mails.
  static QString fromMail(size_t n, const std::string& before, size_t length) {
    auto got = sink->waitFor(n);
    if (got.size() < n) return {};
    const std::string& body = got[n - 1].body;
    const size_t at = body.find(before);
    if (at == std::string::npos) return {};
    std::string rest = body.substr(at + before.size());
    rest = rest.substr(0, std::min(rest.find_first_of("\r\n"), length));
    return QString::fromStdString(rest);
  }
};

TEST_F(RecoveryE2E, AMistypedCodeIsTypedAgainWhileTheCountdownRuns) {
  typeAndSignIn("21000003", "23/11/2003", "quen-mat-roi");
  ASSERT_TRUE(w->BResetPass->isVisible());
  w->BResetPass->click();
  TFSVResetPass* r = w->FSVResetPass;
  ASSERT_NE(r, nullptr);

  dialogs.clear();
  r->EMaXacNhan->setText(r->SLMaXacNhan->text());
  ASSERT_TRUE(r->BSendMail->isEnabled());
  dialogs.answerQuestion(true);
  r->BSendMail->click();
  ASSERT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
  const QString code = fromMail(1, "Mã số OTP để thay đổi mật khẩu  = ", 12);
  ASSERT_EQ(code.size(), 12);

  // One character wrong: "Không hợp lệ!!!", and everything stays as it was.
  QString typo = code;
  typo[7] = typo[7] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  r->EMaOTP->setText(typo);
  ASSERT_TRUE(r->BOK->isEnabled());
  dialogs.answerQuestion(true);
  r->BOK->click();
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].startsWith(kInvalidText + QLatin1Char('\r'))) << boxes()[0].toStdString();
  EXPECT_TRUE(boxes()[0].contains(QStringLiteral("còn 4 lần"), Qt::CaseInsensitive)) << boxes()[0].toStdString();
  ASSERT_EQ(w->FSVResetPass, r);
  EXPECT_EQ(r->BCancel->text(), "Cancel");
  EXPECT_TRUE(r->BOK->isEnabled());
  EXPECT_TRUE(r->Timer1.isActive());
  const QString before = r->LBCon->text();
  clock.advance(std::chrono::seconds(2));
  EXPECT_NE(r->LBCon->text(), before);

  // The right code: the new password goes to the mailbox.
  dialogs.clear();
  r->EMaOTP->setText(code);
  dialogs.answerQuestion(true);
  r->BOK->click();
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].contains("2***@st.kelvora.edu.vn")) << boxes()[0].toStdString();
  EXPECT_TRUE(r->MPassNew->isVisible());
  EXPECT_EQ(r->BCancel->text(), "Close");
  const QString fresh = fromMail(2, "Mật khẩu mới của sinh viên 21000003 là: ", 64);
  ASSERT_FALSE(fresh.isEmpty());
  r->close();

  typeAndSignIn("21000003", "23/11/2003", fresh);
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_FALSE(session->ReadOnly);
}

}  // namespace
}  // namespace qzv::client
