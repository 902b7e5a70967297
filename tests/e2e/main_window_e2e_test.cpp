// The real main window against a real qzv-server with the demo university:
// start, the demo accounts' sign-ins, close; then the server's bookkeeping.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>

#include "client/account/gui/TFSVPass.h"
#include "client/account/sign_in_rules.h"
#include "client/app/gui/radio_group.h"
#include "client/app/gui/TFDangKy.h"
#include "client/app/seams_doubles.h"
#include "client/app/session.h"
#include "client/data/data_error.h"
#include "client/data/grpc_data_service.h"
#include "client/identity/identity.h"
#include "client/identity/settings.h"
#include "client_fixture.h"
#include "demo_server.h"
#include "../client/core/qt_print.h"
#include "../client/gui/gui_app.h"

namespace qzv::client {
namespace {

// What the student reads, written out here: a changed text fails.
const QString kWrongDateText = QStringLiteral("Không đúng ngày tháng năm sinh!");
const QString kWrongPasswordText = QStringLiteral("Sai mật khẩu!");
const QString kMustChangeText = QStringLiteral("Bạn cần phải đổi mật khẩu trước khi sử dụng!");
const QString kShouldChangeText = QStringLiteral("Bạn cần nên đổi mật khẩu trước khi sử dụng!");

struct MainWindowE2E : ClientE2E<ScriptedDialogs> {
  void SetUp() override {
    // One machine per test: its reports are counted apart.
    startClient(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }

  void signIn(const QString& code, const QString& date, const QString& password) {
    typeAndSignIn(code, date, password);
    EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).isEmpty())
        << dialogs.texts(ScriptedDialogs::Kind::ErrorBox).join("\n").toStdString();
  }
};

TEST_F(MainWindowE2E, StartRegistersTheRunAndCloseEndsIt) {
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_TRUE(w->isEnabled());
  EXPECT_GT(session->IDConnect, 0);
  EXPECT_GT(session->ThoiGianToiDa, 0);
  EXPECT_EQ(session->HocKys, QString::number(session->HocKy));
  EXPECT_EQ(session->NamHocs, QString::number(session->NamHoc));
  EXPECT_FALSE(w->LGetDateSrv->text().isEmpty());
  EXPECT_TRUE(w->windowTitle().endsWith("MAC:" + identity.mac));
  const qint64 run = session->IDConnect;

  signIn("29999999", "05/09/2004", "x");
  EXPECT_EQ(dialogs.messages(), QStringList{signin::unknownCode("29999999")});
  signIn("21000001", "06/09/2004", "HocTap@2026");
  EXPECT_EQ(dialogs.messages(), QStringList{kWrongDateText});
  EXPECT_TRUE(session->ReadOnly);

  w->close();
  data->closeSession();
  EXPECT_EQ(server->query(QStringLiteral("SELECT KetThuc IS NOT NULL FROM SnapClient_Connect WHERE ID=%1").arg(run)),
            QStringList{"1"});
  // Start and close each reported the machine.
  EXPECT_EQ(server->query(QStringLiteral("SELECT COUNT(*) FROM MachineReport WHERE HostName='%1UserName:%2'")
                              .arg(identity.host, identity.user)),
            QStringList{"2"});
  EXPECT_EQ(server->query(QStringLiteral("SELECT COUNT(*) FROM Machine WHERE BoardID='%1'").arg(identity.board)),
            QStringList{"1"});
}

// The registration and records lists the sign-ins open, missing on the server.
QString missingLists(DataService& data) {
  QStringList missing;
  for (const char* text : {"Exec SP_MaSV_CTDT '21000001'", "Select * From dbo.FC_NganhSinhVien('21000001') ",
                           "Select * From FC_KQDK ('21000001')", "Select * From FC_SVDK_KetQua('21000001',1,2026)",
                           "Select * From FC_DangKyThiLai('21000001',1,2026)"}) {
    try {
      data.open(QString::fromUtf8(text));
    } catch (const DataError& e) {
      if (e.text().startsWith("Could not find stored procedure") || e.text().startsWith("Invalid object name"))
        missing << e.text();
    }
  }
  return missing.join(' ');
}

TEST_F(MainWindowE2E, TheDemoAccountsSignInAsDocumented) {
  // A missing one is a server regression: named here, never skipped.
  EXPECT_EQ(missingLists(*data), QString());
  const qint64 run = session->IDConnect;

  signIn("21000001", "05/09/2004", "sai-mat-khau");
  EXPECT_EQ(dialogs.messages(), QStringList{kWrongPasswordText});
  EXPECT_TRUE(session->ReadOnly);
  EXPECT_TRUE(w->BResetPass->isVisible());

  // Initial password: a change is demanded.
  signIn("21000002", "12/03/2004", "21000002");
  EXPECT_EQ(dialogs.messages(), QStringList{kMustChangeText});
  EXPECT_TRUE(session->ReadOnly);
  EXPECT_NE(w->FSVPass, nullptr);

  // Weak password: named, and signed in all the same.
  signIn("21000003", "23/11/2003", "abc123");
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].endsWith(kShouldChangeText));
  EXPECT_FALSE(session->ReadOnly);

  // Two majors; the English test.
  signIn("21000004", "01/01/2004", "HaiNganh#2026");
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_EQ(w->Nganh->count(), 2);
  EXPECT_FALSE(w->Load->isHidden());
  signIn("21000005", "15/07/2005", "TiengAnh#2026");
  EXPECT_TRUE(w->tabShown(w->TabNLTA));

  // The strong password, last: its logon stays open after close.
  signIn("21000001", "05/09/2004", "HocTap@2026");
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_FALSE(session->ReadOnly);
  EXPECT_TRUE(w->tabShown(w->TabThongTinSinhVien));
  EXPECT_TRUE(w->DoiMatKhau->isEnabled());
  EXPECT_TRUE(session->TKQDK.Active());
  EXPECT_TRUE(session->TKetQua.Active());
  EXPECT_TRUE(session->TDKThiLai.Active());
  EXPECT_EQ(w->HoTen->text().left(13), "Nguyễn Văn An");
  const QString logon = session->IDLogOn;
  const qint64 row = session->IDConnect_SVDK;
  EXPECT_GT(logon.toLongLong(), 0);
  EXPECT_GT(row, 0);
  holdForALook();

  w->close();
  EXPECT_EQ(session->IDConnect_SVDK, 0);
  data->closeSession();

  // Every session row of the run closed (the last one at close), one per
  // verified sign-in; only the last logon is still open.
  EXPECT_EQ(server->query(QStringLiteral("SELECT COUNT(*) FROM SnapClient_Connect_SVDK WHERE ConnectID=%1 AND "
                                         "KetThuc IS NULL")
                              .arg(run)),
            QStringList{"0"});
  EXPECT_EQ(server->query(QStringLiteral("SELECT COUNT(*) FROM SnapClient_Connect_SVDK WHERE ConnectID=%1").arg(run)),
            QStringList{"4"});
  EXPECT_EQ(server->query(QStringLiteral("SELECT MaSV FROM SnapClient_Connect_SVDK WHERE ID=%1").arg(row)),
            QStringList{"21000001"});
  EXPECT_EQ(server->query("SELECT ID FROM SVDK_LogOn WHERE KetThuc IS NULL"), QStringList{logon});
}

}  // namespace
}  // namespace qzv::client
