// The research window against a real qzv-server with the demo university:
// the first demo student opens it, registers a topic under the current
// notice, saves the form, attaches a document, fetches it back and
// withdraws the registration.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "../client/core/qt_print.h"
#include "client/research/gui/TFNCKHSV.h"
#include "client/research/gui/registration_tab.h"
#include "client/research/gui/side_panel.h"
#include "client/research/statements.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

// Types back whatever code an input box shows after its prompt.
struct EchoDialogs : ScriptedDialogs {
  std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial) override {
    ScriptedDialogs::answerInput(prompt.mid(prompt.lastIndexOf(QLatin1Char(' ')) + 1));
    return ScriptedDialogs::inputBox(caption, prompt, initial);
  }
};

struct ResearchE2E : ClientE2E<EchoDialogs> {
  QTemporaryDir dir;
  RecordingShell shell;

  void SetUp() override {
    startClient("research");
    ASSERT_TRUE(w);
    session->shell = &shell;
  }
  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }
};

TEST_F(ResearchE2E, StudentRegistersSavesAttachesFetchesAndWithdraws) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(w->BNCKH->isEnabled());
  w->BNCKH->click();
  ASSERT_TRUE(w->FNCKHSV);
  research::TFNCKHSV& r = *w->FNCKHSV;
  r.files.folder = dir.path();
  research::RegistrationTab& reg = *r.registration;
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(r.windowTitle(), "21000001_Nguyễn Văn An nghiên cứu khoa học");
  // Open, done, approved, expired, and seven carried on into proposals.
  const int seeded = 4 + 7;
  ASSERT_EQ(reg.TDangKy.RecordCount(), seeded);

  // Pick "KH00000" in the catalogue and register under the current notice.
  QTreeWidget* tree = r.side->TVDMKH;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  ASSERT_TRUE(reg.BDangKyIns->isEnabled());
  reg.BDangKyIns->click();
  ASSERT_EQ(reg.TDangKy.RecordCount(), seeded + 1);
  EXPECT_EQ(reg.TDangKy.RecNo(), seeded + 1);
  EXPECT_FALSE(reg.TDangKy.ReadOnly());
  const QString id = reg.TDangKy.FieldByName("ID").AsString();

  // Fill and save the form; the server keeps it.
  reg.ETenDeTai->setText("Ứng dụng của O'Neil");
  reg.EMucTieu->setPlainText("Mục tiêu thử");
  reg.EKinhPhiNN->setText("3000000");
  reg.EKinhPhiKhac->setText("");
  reg.EBatDau->setText("01/03/2026");
  reg.BPostDK->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(reg.TDangKy.RecNo(), seeded + 1);
  EXPECT_EQ(reg.TDangKy.FieldByName("TenDeTai").AsString(), "Ứng dụng của O'Neil");
  EXPECT_DOUBLE_EQ(reg.TDangKy.FieldByName("KinhPhiNN").AsFloat(), 3000000);
  EXPECT_TRUE(reg.TDangKy.FieldByName("KinhPhiKhac").IsNull());
  EXPECT_EQ(reg.TDangKy.FieldByName("BatDau").AsDateTime().date(), QDate(2026, 3, 1));

  // Attach a document and fetch it back, byte for byte.
  const QString doc = dir.filePath("PhieuDangKy.docx");
  QByteArray bytes;
  for (int i = 0; i < 5000; ++i) bytes.append(static_cast<char>(i % 256));
  {
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  dialogs.answerOpenFile(doc);
  reg.BUpfileDK->click();
  ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  ASSERT_TRUE(reg.BLoadFileDK->isEnabled());
  QFile::remove(doc);
  r.state.Mouse = true;  // the pointer is over the guarded button
  reg.BLoadFileDK->click();
  ASSERT_EQ(shell.opened().size(), 1);
  QFile back(shell.opened().front());
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  EXPECT_EQ(back.readAll(), bytes);

  // Withdraw it with the code typed back.
  reg.MXoaDangKy->trigger();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(reg.TDangKy.RecordCount(), seeded);
  EXPECT_FALSE(reg.TDangKy.Locate("ID", id));

  // An approved registration stays locked whatever the client tries.
  ASSERT_TRUE(reg.TDangKy.Locate("ID", 1));
  EXPECT_TRUE(reg.TDangKy.ReadOnly());
  dialogs.clear();
  r.guarded([&] { r.Q.Close(); r.Q.setCommandText("Exec USP_KHDangKy_Del 1"); r.Q.Open(); });
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).size(), 1);

  // A bare value that is not a number reaches the student in Vietnamese.
  dialogs.clear();
  QString bad = research::sql::registrationUpdate(reg.TDangKy);
  bad.replace(QRegularExpression("@KinhPhiNN =[^,]*,"), "@KinhPhiNN =abc,");
  r.guarded([&] { r.Q.Close(); r.Q.setCommandText(bad); r.Q.Open(); });
  ASSERT_EQ(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).size(), 1);
  EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).front().startsWith("Giá trị không hợp lệ"))
      << dialogs.texts(ScriptedDialogs::Kind::ErrorBox).front().toStdString();
  r.close();
}

}  // namespace
}  // namespace qzv::client
