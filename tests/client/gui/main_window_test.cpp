// The main window's run: create, show, session tick and run limit, close.
#include <QApplication>
#include <QProgressBar>

#include "client/app/gui/TFMsgBox.h"
#include "client/app/session_rules.h"
#include "main_window_fixture.h"
#include "../core/qt_print.h"

namespace qzv::client::testing {
namespace {

// Start-up is pinned by the exact call sequence: the session opens, the machine is registered and
// connected, and then the settings, terms, weeks, server clock, version, two notices and database
// check are loaded, with nothing shown in a dialog.
TEST_F(MainWindowTest, StartRegistersTheMachineThenLoadsSettingsTermsClockAndChecks) {
  start();
  // Two week queries are expected, one for each term the list passes through while being
  // positioned: term 2 of 2022 first, then the current term 1 of 2023.
  EXPECT_EQ(sent(), (QStringList{
                        "OpenSession()",
                        "SendIPHostname(MAC:0A1B2C3D4E5F IP:10.0.0.5 | pc-01UserName:sinhvien)",
                        "Connect(BOARD-1 | 0A1B2C3D4E5F | pc-01 | 10.0.0.5)",
                        "Open: select * from FC_HeThong()",
                        "Open: Select * From HocKy_Namhoc",
                        // Positioning the term list is a term change: the week list follows.
                        "Open: Select * from TKBTuan_Nam (2,2022) order by TuanID",
                        "Open: Select * from TKBTuan_Nam (1,2023) order by TuanID",
                        "Open: select * from GetDateSrv  ",
                        "Open: " + kVersion,
                        "Open: Select * from ThongBao where ID=0 ",
                        "Open: Select * from ThongBao where ID=1 ",
                        "Open: Exec SP_SVDK_Connect_CSDL ",
                    }));
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(session.IDConnect, 5);
  EXPECT_EQ(session.HostName, "0A1B2C3D4E5F");
  EXPECT_EQ(w->windowTitle(), mainWindowCaption("0A1B2C3D4E5F"));
  // The fixture's default system row gives a limit of 30 ticks; the library-terminal test below
  // expects 1800 = 30 × 60 from the same row.
  EXPECT_EQ(session.ThoiGianToiDa, 30);
  EXPECT_TRUE(session.ReadOnly);
  EXPECT_EQ(session.IDLogOn, "0");
  // The term list rests on the current term.
  EXPECT_EQ(session.THocKy.RecNo(), 2);
  EXPECT_EQ(session.HocKys, "1");
  EXPECT_EQ(session.NamHocs, "2023");
  EXPECT_EQ(session.ThiHK, "2");
  EXPECT_EQ(w->LHocKy->text(), "Học kỳ: 1 15/01/2024  Năm học: 2023-2024");
  EXPECT_EQ(w->LGetDateSrv->text(), "10/08/2023 09:00:00");
  EXPECT_EQ(w->PageControl2->currentWidget(), w->TabSheet3);
  EXPECT_TRUE(w->Timer1.isActive());
  // One tick per minute, so the run-limit tests below advance the scripted clock in whole minutes
  // to count ticks.
  EXPECT_EQ(w->Timer1.interval(), std::chrono::minutes(1));
  EXPECT_FALSE(w->tabShown(w->TabNLTA));
  EXPECT_FALSE(w->tabShown(w->TabThongTinSinhVien));
  EXPECT_TRUE(w->isEnabled());
}

TEST_F(MainWindowTest, LibraryTerminalOpensOnTheLibraryTabWithSixtyTimesTheLimit) {
  // With TraCuu set to "111", the window opens on the library tab and the limit is multiplied by
  // 60, so 30 becomes 1800.
  Write_Registry_Key(settings, "TraCuu", "111");
  start();
  EXPECT_EQ(w->PageControl2->currentWidget(), w->TabThuVien);
  EXPECT_EQ(session.ThoiGianToiDa, 1800);
}

TEST_F(MainWindowTest, ADamagedLookupSettingStartsNormally) {
  // The value is written straight into the settings map instead of through Write_Registry_Key, so
  // it is not a number; start-up then behaves as on an ordinary terminal.
  settings.values["TraCuu"] = "not numbers";
  start();
  EXPECT_EQ(w->PageControl2->currentWidget(), w->TabSheet3);
  EXPECT_EQ(session.ThoiGianToiDa, 30);
}

TEST_F(MainWindowTest, NoSessionShowsTheOpenErrorAndRegistersNothing) {
  // When OpenSession fails, its text is shown with the "ADO.Open: " prefix, no machine
  // registration is sent, and IDConnect stays 0.
  svc.failMethod("OpenSession", "Không kết nối được máy chủ");
  start();
  EXPECT_EQ(errors(), QStringList{"ADO.Open: Không kết nối được máy chủ"});
  EXPECT_EQ(svc.count("SendIPHostname"), 0);
  EXPECT_EQ(session.IDConnect, 0);
}

TEST_F(MainWindowTest, AFailedRegistrationShowsTheNoticeThenTheConnectedError) {
  svc.failMethod("Connect", "refused");
  start();
  // ASSERT_GE guards the two indexed reads below: the notice comes first, then the error box
  // carrying the application's display name.
  ASSERT_GE(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::Message);
  EXPECT_EQ(dialogs.shown()[0].text, connectNoticeAtCreate());
  EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::ErrorBox);
  EXPECT_EQ(dialogs.shown()[1].text, "ADO.Connected: refused");
  EXPECT_EQ(dialogs.shown()[1].caption, QApplication::applicationDisplayName());
  EXPECT_EQ(session.IDConnect, 0);
  // The window is still made and shown.
  EXPECT_TRUE(w->isVisible());
}

TEST_F(MainWindowTest, AFailedShowStepShowsTheNoticeWithoutTelephoneOnce) {
  // Failing the term query during show gives only the show-time notice and no error box, and the
  // later server-clock query is never sent, so the show steps stop at the first failure.
  svc.failOn("Select * From HocKy_Namhoc", "Invalid object name 'HocKy_Namhoc'.");
  start();
  EXPECT_EQ(dialogs.messages(), QStringList{connectNoticeAtShow()});
  EXPECT_TRUE(errors().isEmpty());
  EXPECT_EQ(svc.countStatement("select * from GetDateSrv  "), 0);
}

// dk is the DK column of the scripted version answer, messages are the texts expected in dialogs,
// and blocked says whether the window and timer end up off.
struct VersionCase {
  int dk;
  QStringList messages;
  bool blocked;
};

TEST_F(MainWindowTest, VersionCheckWarnsOnTwoAndRetiresOnZero) {
  // DK 2 shows only the KQ text; DK 0 shows it, then "1", disables the window and stops the timer,
  // and calls the new-version hook once; DK 1 shows nothing.
  const VersionCase cases[] = {
      {2, {"Có phiên bản mới V1.0.2"}, false},
      {0, {"Có phiên bản mới V1.0.2", "1"}, true},
      {1, {}, false},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.dk);
    svc.answer(kVersion, oneRow({"DK", "KQ"}, {num(c.dk), txt("Có phiên bản mới V1.0.2")}));
    // The fixture keeps dialogs, calls and the counter across start() calls, so each case clears
    // them; w.reset() below destroys the window so the next start() builds a new one.
    dialogs.clear();
    svc.clearCalls();
    newVersionCalls = 0;
    start();
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(w->isEnabled(), !c.blocked);
    EXPECT_EQ(w->Timer1.isActive(), !c.blocked);
    EXPECT_EQ(newVersionCalls, c.blocked ? 1 : 0);
    // A retired version goes no further; the others run the database check.
    EXPECT_EQ(svc.countStatement("Exec SP_SVDK_Connect_CSDL "), c.blocked ? 0 : 1);
    w.reset();
  }
}

TEST_F(MainWindowTest, DatabaseCheckBlocksOnlyOnExactlyZero) {
  // "00" does not block: the test expects a text match with "0", not a numeric one, and session.ID
  // keeps the raw text in every case.
  for (const char* id : {"0", "00", "1"}) {
    SCOPED_TRACE(id);
    svc.answer("Exec SP_SVDK_Connect_CSDL ", oneRow({"ID"}, {txt(id)}));
    dialogs.clear();
    newVersionCalls = 0;
    start();
    const bool blocked = QString(id) == "0";
    EXPECT_EQ(dialogs.messages(), blocked ? QStringList{"2"} : QStringList{});
    EXPECT_EQ(w->isEnabled(), !blocked);
    EXPECT_EQ(w->Timer1.isActive(), !blocked);
    EXPECT_EQ(newVersionCalls, blocked ? 1 : 0);
    EXPECT_EQ(session.ID, id);
    w.reset();
  }
}

TEST_F(MainWindowTest, TheRealNewVersionStubEndsTheClient) {
  svc.answer(kVersion, oneRow({"DK", "KQ"}, {num(0), txt("Hết hạn")}));
  // The window is built and shown here without start(); with DK 0 it is hidden once events are
  // processed, and exactly one DisConnect is sent.
  w = std::make_unique<TFDangKy>(session);
  w->show();
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(svc.count("DisConnect"), 1);
}

TEST_F(MainWindowTest, TheRunLimitDisablesTheWindowThenTheGaugeEndsTheClient) {
  // systemRow(3) sets a limit of 3 ticks: after 2 minutes there are two clock queries,
  // ThoiGianKetNoi is 2 and there is no box yet; the third minute disables the window, stops the
  // timer and shows the expiry box.
  svc.answer("select * from FC_HeThong()", systemRow(3));
  start();
  svc.clearCalls();
  clock.advance(std::chrono::minutes(2));
  EXPECT_EQ(svc.countStatement("select * from GetDateSrv  "), 2);
  EXPECT_EQ(session.ThoiGianKetNoi, 2);
  EXPECT_TRUE(w->isEnabled());
  ASSERT_FALSE(w->FMsgBox);

  clock.advance(std::chrono::minutes(1));
  EXPECT_FALSE(w->isEnabled());
  EXPECT_FALSE(w->Timer1.isActive());
  ASSERT_TRUE(w->FMsgBox);
  EXPECT_TRUE(w->FMsgBox->isVisible());
  EXPECT_TRUE(w->FMsgBox->isEnabled());
  EXPECT_EQ(w->FMsgBox->MSG->text(), screenLines(expiryText(3)));

  // 500 steps of 5 ms: the last one closes the box and the main window.
  clock.advance(std::chrono::milliseconds(499 * 5));
  // The gauge's value is the number of 5 ms steps so far: after 499 steps it reads 499 and the
  // main window is still visible; step 500 closes both windows and sends one DisConnect.
  EXPECT_EQ(w->FMsgBox->G->value(), 499);
  EXPECT_TRUE(w->isVisible());
  clock.advance(std::chrono::milliseconds(5));
  EXPECT_FALSE(w->FMsgBox->isVisible());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(svc.count("DisConnect"), 1);
}

TEST_F(MainWindowTest, TheLimitCountsTicksEvenWhenTheServerClockFails) {
  // With a limit of 2 and both clock queries failing, each tick shows one error and the box still
  // appears, so a tick counts toward the limit whatever the clock query returns.
  svc.answer("select * from FC_HeThong()", systemRow(2));
  start();
  svc.failOn("select * from GetDateSrv  ", "mất kết nối");
  clock.advance(std::chrono::minutes(2));
  EXPECT_EQ(errors().size(), 2);
  ASSERT_TRUE(w->FMsgBox);
  EXPECT_TRUE(w->FMsgBox->isVisible());
}

TEST_F(MainWindowTest, LibraryTerminalRunLastsSixtyTimesLonger) {
  Write_Registry_Key(settings, "TraCuu", "111");
  svc.answer("select * from FC_HeThong()", systemRow(30));
  start();
  // Limit 30 × 60 = 1800 ticks: no box after 1799 minutes, and the box appears on the 1800th.
  clock.advance(std::chrono::minutes(1799));
  EXPECT_FALSE(w->FMsgBox);
  clock.advance(std::chrono::minutes(1));
  ASSERT_TRUE(w->FMsgBox);
  EXPECT_EQ(w->FMsgBox->MSG->text(), screenLines(expiryText(1800)));
}

TEST_F(MainWindowTest, CloseReportsTheMachineEndsTheRunAndTheSessionRow) {
  start();
  // After sign-in IDConnect_SVDK is 77; close then sends three calls in order: a new report with
  // ID:5, the DisConnect, and the logout with 77, and afterwards IDConnect_SVDK is 0.
  signIn(kCode, "05/09/2004", " Abc@12345");
  ASSERT_EQ(session.IDConnect_SVDK, 77);
  svc.clearCalls();
  dialogs.clear();
  w->close();
  EXPECT_EQ(sent(), (QStringList{
                        "SendIPHostname(ID:5 MAC:0A1B2C3D4E5F IP:10.0.0.5 | pc-01UserName:sinhvien)",
                        "DisConnect(5 | BOARD-1 | 0A1B2C3D4E5F)",
                        "Open: Exec SP_SnapClient_Connect_SVDK_LogOut 77",
                    }));
  EXPECT_EQ(session.IDConnect_SVDK, 0);
  // The logon is not logged off at close.
  EXPECT_EQ(session.IDLogOn, "501");
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MainWindowTest, CloseSwallowsEveryError) {
  start();
  signIn(kCode, "05/09/2004", " Abc@12345");
  // A failing DisConnect shows no dialog and the window still closes, but the logout statement
  // after it is never sent.
  svc.failMethod("DisConnect", "gone");
  dialogs.clear();
  w->close();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_FALSE(w->isVisible());
  // The failure ended the guarded steps: the session row stays.
  EXPECT_EQ(svc.countStatement("Exec SP_SnapClient_Connect_SVDK_LogOut 77"), 0);
}

TEST_F(MainWindowTest, CloseWithoutARegisteredRunSendsNothing) {
  // A refused Connect leaves IDConnect at 0, and closing then sends no call at all.
  svc.failMethod("Connect", "refused");
  start();
  svc.clearCalls();
  w->close();
  EXPECT_TRUE(svc.calls().empty());
}

TEST_F(MainWindowTest, ClickOnTheTimeLabelShowsTheMachineIdentifiers) {
  start();
  dialogs.clear();
  // The text is two identifiers joined by four spaces; the first is the HostName that start-up
  // stored.
  w->Label11Click();
  EXPECT_EQ(dialogs.messages(), QStringList{"0A1B2C3D4E5F    FFEEDDCCBBAA"});
}

TEST_F(MainWindowTest, TheTermNavigatorReloadsTheResultsOfTheBrowsedTerm) {
  start();
  signIn(kCode, "05/09/2004", "");
  // HocKyNext moves from term 1 to term 2 of 2023 and sends the week query before the results
  // query, both for the new term.
  svc.answer("Select * From FC_SVDK_KetQua('21001234',2,2023)", makeResult({"TenLopHP"}));
  svc.clearCalls();
  w->HocKyNext->click();
  EXPECT_EQ(session.HocKys, "2");
  EXPECT_EQ(sent(), (QStringList{"Open: Select * from TKBTuan_Nam (2,2023) order by TuanID",
                                 "Open: Select * From FC_SVDK_KetQua('21001234',2,2023)"}));
  // A failing reload says nothing.
  w->HocKyPrior->click();
  // The prefix failure is set only after HocKyPrior, so only the next forward move's results query
  // fails; it shows nothing and leaves TKetQua inactive.
  svc.failOnPrefix("Select * From FC_SVDK_KetQua", "lỗi");
  dialogs.clear();
  w->HocKyNext->click();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_FALSE(session.TKetQua.Active());
}

TEST_F(MainWindowTest, TheTermNavigatorWalksInTimeOrderWhateverTheServersOrder) {
  // The server lists the terms newest first. Navigating from 1/2023-2024, Prior gives 2/2022 and
  // then 1/2022, and three Next clicks walk 2/2022, 1/2023 and 2/2023, so the navigator follows
  // time order.
  svc.answer(QStringLiteral("Select * From HocKy_Namhoc"),
             makeResult({"HocKy", "NamHoc", "NamHoc2", "KetThuc"},
                        {{num(2), num(2023), num(2024), txt("30/06/2024")},
                         {num(1), num(2023), num(2024), txt("15/01/2024")},
                         {num(2), num(2022), num(2023), txt("31/07/2023")},
                         {num(1), num(2022), num(2023), txt("15/01/2023")}}));
  start();
  // Start-up still finds the current term, 1 of 2023.
  EXPECT_EQ(w->LHocKy->text(), "Học kỳ: 1 15/01/2024  Năm học: 2023-2024");
  w->HocKyPrior->click();
  EXPECT_EQ(w->LHocKy->text(), "Học kỳ: 2 31/07/2023  Năm học: 2022-2023");
  w->HocKyPrior->click();
  EXPECT_EQ(w->LHocKy->text(), "Học kỳ: 1 15/01/2023  Năm học: 2022-2023");
  for (int i = 0; i < 3; ++i) w->HocKyNext->click();
  EXPECT_EQ(w->LHocKy->text(), "Học kỳ: 2 30/06/2024  Năm học: 2023-2024");
}

}  // namespace
}  // namespace qzv::client::testing
