// The summer, re-examination and English test tabs against a real
// qzv-server with the demo university: a demo student registers and cancels
// in each, and the lists show it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "../client/core/qt_print.h"
#include "client/app/gui/radio_group.h"
#include "client/extra_registration/gui/english_tab.h"
#include "client/extra_registration/gui/summer_tab.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

// Types back whatever code the box shows (the last word of its prompt).
class EchoCodes : public ScriptedDialogs {
 public:
  // Queues the last space-separated word of the prompt as the answer before the scripted base
  // class shows the box. A prompt ending in "CNTT201" is answered "CNTT201".
  std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial) override {
    answerInput(prompt.section(QLatin1Char(' '), -1));
    return ScriptedDialogs::inputBox(caption, prompt, initial);
  }
};

struct ExtraRegistrationE2E : ClientE2E<EchoCodes> {
  void SetUp() override {
    startClient("extra-registration");
    // SetUp fails here when no main window came up, so no test runs without one.
    ASSERT_TRUE(w);
  }
  // Error boxes and plain messages both count as problems. Each test asserts that this combined
  // list is empty after every click, and prints the list when it is not.
  QStringList problems() const {
    return dialogs.texts(ScriptedDialogs::Kind::ErrorBox) + dialogs.texts(ScriptedDialogs::Kind::Message);
  }
  // Moves to the first row whose field has this text; false when none has.
  static bool moveTo(RemoteDataset& ds, const char* field, const QString& value) {
    // Rows are numbered from 1 to RecordCount. When no row matches, the dataset is left on its
    // last row, or unmoved if it is empty.
    for (int i = 1; i <= ds.RecordCount(); ++i) {
      ds.setRecNo(i);
      if (ds.FieldByName(field).AsString() == value) return true;
    }
    return false;
  }
};

TEST_F(ExtraRegistrationE2E, TheDemoStudentRegistersAndCancelsASummerCourse) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_FALSE(session->ReadOnly);
  auto* tab = w->findChild<SummerTab*>();
  w->PageControl2->setCurrentWidget(w->TabHocHe);
  // The summer lists are loaded before AddHe is checked, because the button's state is read from
  // them.
  w->LoadHocHe->click();
  ASSERT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
  ASSERT_TRUE(tab->AddHe->isEnabled()) << "the demo's summer window is open today";
  ASSERT_TRUE(moveTo(tab->TChuongTrinhHe, "MaHP", "CNTT201"));
  const int before = tab->TKQDKHe.RecordCount();
  // Index 1 of Buoi is the session that the registered row later shows as "(Chiều)".
  tab->Buoi->setCurrentIndex(1);
  tab->AddHe->click();
  ASSERT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
  ASSERT_EQ(tab->TKQDKHe.RecordCount(), before + 1);
  // The new row's MaHP_SL is "CNTT201 (1)". The program row must show the same text, so the
  // registration shows in both lists.
  ASSERT_TRUE(moveTo(tab->TKQDKHe, "MaHP_SL", "CNTT201 (1)"));
  EXPECT_TRUE(tab->TKQDKHe.FieldByName("TenBuoi").AsString().endsWith("(Chiều)"));
  EXPECT_EQ(tab->TKQDKHe.FieldByName("TrangThai").AsInteger(), 1);
  EXPECT_EQ(tab->TChuongTrinhHe.FieldByName("MaHP_SL").AsString(), "CNTT201 (1)");
  holdForALook();

  // TDKHeDel may be inactive before anything is cancelled. It then counts as 0, so the check below
  // expects exactly one cancelled row.
  const int cancelled = tab->TDKHeDel.Active() ? tab->TDKHeDel.RecordCount() : 0;
  tab->DelHe->click();
  ASSERT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
  EXPECT_EQ(tab->TKQDKHe.RecordCount(), before);
  EXPECT_EQ(tab->TDKHeDel.RecordCount(), cancelled + 1);
}

TEST_F(ExtraRegistrationE2E, TheDemoStudentRegistersAndCancelsARetakeOfAD) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  w->PageControl2->setCurrentWidget(w->TabSheet1);
  RemoteDataset& list = session->TDKThiLai;
  // The D+ row starts with Loai 1. Registering keeps the cursor on that row, marks DangKy "X" and
  // turns Loai to 2. Cancelling clears DangKy again.
  ASSERT_TRUE(moveTo(list, "DiemChu", "D+"));
  ASSERT_EQ(list.FieldByName("Loai").AsInteger(), 1);
  const int row = list.RecNo();
  ASSERT_TRUE(w->BThiLai_Ins->isEnabled());
  w->BThiLai_Ins->click();
  ASSERT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
  EXPECT_EQ(list.RecNo(), row);
  EXPECT_EQ(list.FieldByName("DangKy").AsString(), "X");
  EXPECT_EQ(list.FieldByName("Loai").AsInteger(), 2);
  EXPECT_TRUE(w->BThiLai_Del->isEnabled());
  w->BThiLai_Del->click();
  ASSERT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
  EXPECT_EQ(list.FieldByName("DangKy").AsString(), "");
  // The "P" row is offered nothing.
  ASSERT_TRUE(moveTo(list, "DiemChu", "P"));
  EXPECT_FALSE(w->BThiLai_Ins->isEnabled());
  EXPECT_FALSE(w->BThiLai_Del->isEnabled());
}

TEST_F(ExtraRegistrationE2E, TheEnglishTestStudentRegistersIntoASlotAndCancels) {
  // The English tab is checked with a different demo account, 21000005, which TabNLTA must be
  // shown for.
  typeAndSignIn("21000005", "15/07/2005", "TiengAnh#2026");
  ASSERT_FALSE(session->ReadOnly);
  ASSERT_TRUE(w->tabShown(w->TabNLTA));
  auto* tab = w->findChild<EnglishTab*>();
  w->PageControl2->setCurrentWidget(w->TabNLTA);
  // Plan 2 is open for registration, so Add starts enabled and Del disabled. Registering yields
  // one result row: morning, shift 1, with a room.
  ASSERT_TRUE(moveTo(tab->TKeHoachNLTA, "KeHoachID", "2"));
  ASSERT_GE(tab->TKeHoachNLTA.FieldByName("DK").AsInteger(), 0);
  ASSERT_TRUE(tab->AddNLTA->isEnabled());
  EXPECT_FALSE(tab->DelNLTA->isEnabled());
  tab->AddNLTA->click();
  ASSERT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
  ASSERT_EQ(tab->TBangDiemNLTA.RecordCount(), 1);
  EXPECT_EQ(tab->TBangDiemNLTA.FieldByName("Buoi").AsString(), "Sáng");
  EXPECT_EQ(tab->TBangDiemNLTA.FieldByName("CaThi").AsInteger(), 1);
  EXPECT_FALSE(tab->TBangDiemNLTA.FieldByName("Phong").AsString().isEmpty());
  EXPECT_FALSE(tab->AddNLTA->isEnabled());
  ASSERT_TRUE(tab->DelNLTA->isEnabled());
  tab->DelNLTA->click();
  ASSERT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
  EXPECT_TRUE(tab->TBangDiemNLTA.IsEmpty());
  EXPECT_TRUE(tab->AddNLTA->isEnabled());
  // The plan whose registration closed offers neither button.
  ASSERT_TRUE(moveTo(tab->TKeHoachNLTA, "KeHoachID", "3"));
  EXPECT_FALSE(tab->AddNLTA->isEnabled());
  EXPECT_FALSE(tab->DelNLTA->isEnabled());
}

}  // namespace
}  // namespace qzv::client
