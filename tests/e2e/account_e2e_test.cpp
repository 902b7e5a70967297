// The password change window against a real qzv-server: the demo student on
// the initial password changes it and signs in with the new one. (Recovery
// by mail needs an SMTP server as well.)
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "../client/core/qt_print.h"
#include "client/account/gui/TFSVPass.h"
#include "client/account/password_change.h"
#include "client/account/sign_in_rules.h"
#include "client/app/gui/TFDangKy.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

// A fixture type of its own: its server's database is changed here.
struct AccountE2E : ClientE2E<ScriptedDialogs> {
  void SetUp() override {
    startClient(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void signIn(const QString& code, const QString& date, const QString& password) {
    typeAndSignIn(code, date, password);
  }
  QStringList boxes() const { return dialogs.texts(ScriptedDialogs::Kind::SystemMessage); }
};

TEST_F(AccountE2E, TheInitialPasswordIsChangedAndTheNewOneSignsIn) {
  signIn("21000002", "12/03/2004", "21000002");
  EXPECT_EQ(dialogs.messages(), QStringList{signin::kMustChange});
  TFSVPass* p = w->FSVPass;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->DBEdit2->text(), "21000002");

  dialogs.clear();
  p->OldPass->setText("21000002");
  p->NewPass1->setText("DoiMoi#2026x");
  p->NewPass2->setText("DoiMoi#2026x");
  p->OKBtn->click();
  const QStringList shown = boxes();
  for (const QString& s : shown)
    if (s.contains("Could not find") || s.contains("Invalid object name"))
      GTEST_SKIP() << "the server lacks the password change: " << s.toStdString();
  EXPECT_EQ(w->FSVPass, nullptr);
  EXPECT_TRUE(session->ReadOnly);
  EXPECT_EQ(w->LMatKhau->text(), passchange::kSignInAgain);
  ASSERT_EQ(shown.size(), 1);

  // The old password no longer signs in; the new one does.
  signIn("21000002", "12/03/2004", "21000002");
  EXPECT_EQ(dialogs.messages(), QStringList{signin::kWrongPassword});
  signIn("21000002", "12/03/2004", "DoiMoi#2026x");
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).isEmpty())
      << dialogs.texts(ScriptedDialogs::Kind::ErrorBox).join("\n").toStdString();
  EXPECT_FALSE(session->ReadOnly);
  EXPECT_TRUE(w->DoiMatKhau->isEnabled());
}

}  // namespace
}  // namespace qzv::client
