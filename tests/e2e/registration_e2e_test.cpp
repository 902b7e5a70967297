// The registration tab against a real qzv-server with the demo university:
// the demo student adds a planned section, sees it registered with the
// credits counted, and drops it again.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "client/app/gui/TFDangKy.h"
#include "client/app/seams_doubles.h"
#include "client/app/session.h"
#include "client/data/grpc_data_service.h"
#include "client/identity/identity.h"
#include "client/identity/settings.h"
#include "client/registration/gui/registration_tab.h"
#include "client_fixture.h"
#include "demo_server.h"
#include "../client/core/qt_print.h"
#include "../client/gui/gui_app.h"

namespace qzv::client {
namespace {

// Fixture for the registration tab test: after startClient it looks up the window's
// RegistrationTab once, so the test body can use `tab` without checking it again.
struct RegistrationE2E : ClientE2E<EchoCodeDialogs> {
  RegistrationTab* tab = nullptr;

  void SetUp() override {
    startClient("registration");
    ASSERT_TRUE(w);
    // SetUp asserts that the tab was found, so every later use of `tab` in the test can
    // dereference it without a null check.
    tab = w->findChild<RegistrationTab*>();
    ASSERT_NE(tab, nullptr);
  }

  // Only error boxes are collected here; the test reads other message texts through
  // dialogs.messages() on its own.
  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }

  // Walks the programme and its sections until the server offers "Thêm".
  bool findAddableSection() {
    // Programme rows are 1-based via setRecNo; on success both the programme and the tab's section
    // dataset stay positioned on the addable row, which the test then reads as the current
    // section.
    RemoteDataset& programme = session->TChuongTrinh;
    for (int p = 1; p <= programme.RecordCount(); ++p) {
      programme.setRecNo(p);
      if (p == 1) w->Load->click();  // the first row was judged before the registered list opened
      // The inner walk runs over the sections shown for the current programme row; the first one
      // that enables Add ends the search, and false means no row and section pair enabled it.
      for (int s = 1; s <= tab->TLopHocPhan.RecordCount(); ++s) {
        tab->TLopHocPhan.setRecNo(s);
        if (w->Add->isEnabled()) return true;
      }
    }
    return false;
  }
};

TEST_F(RegistrationE2E, TheDemoStudentAddsASectionAndDropsIt) {
  w->EMaSV->setText("21000001");
  w->ENgaySinh->setText("05/09/2004");
  w->EPass->setText("HocTap@2026");
  w->BOK->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(session->ReadOnly);
  ASSERT_TRUE(session->ThoiGian) << "the demo's registration window is open today";
  w->PageControl2->setCurrentWidget(w->TabSheet3);
  holdForALook();

  // Row count and registered credits are taken before adding, so the add can be checked as +1 and
  // the drop as an exact return to both values.
  const int before = session->TKQDK.RecordCount();
  const double credits = session->TLLSV.FieldByName("TCDK").AsFloat();
  ASSERT_TRUE(findAddableSection()) << errors().join("\n").toStdString();
  const QString section = tab->TLopHocPhan.FieldByName("TenLopHP").AsString();

  dialogs.clear();
  w->Add->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_FALSE(w->Add->isEnabled());
  ASSERT_EQ(session->TKQDK.RecordCount(), before + 1);
  ASSERT_TRUE(session->TKQDK.Locate("TenLopHP", section));
  EXPECT_GT(session->TLLSV.FieldByName("TCDK").AsFloat(), credits);
  EXPECT_EQ(tab->LTCDK->text(), session->TLLSV.FieldByName("TCDK").AsString());
  EXPECT_TRUE(w->Del->isEnabled());

  dialogs.clear();
  w->Del->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_EQ(session->TKQDK.RecordCount(), before);
  EXPECT_FALSE(session->TKQDK.Locate("TenLopHP", section));
  // An exact double comparison: dropping the section must restore the credit total the student had
  // before the add.
  EXPECT_DOUBLE_EQ(session->TLLSV.FieldByName("TCDK").AsFloat(), credits);

  // The window is closed before the data session, in that order, at the end of the test.
  w->close();
  data->closeSession();
}

}  // namespace
}  // namespace qzv::client
