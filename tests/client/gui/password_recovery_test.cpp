// The password recovery window: the server's permission, the two codes and
// their key filters, the countdown, the mail and the reset, and what the
// main window shows after.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTest>

#include "../core/qt_print.h"
#include "client/account/gui/TFSVResetPass.h"
#include "client/account/gui/arc_gauge.h"
#include "client/account/password_recovery.h"
#include "client/build_settings.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

using namespace std::chrono_literals;

// The permission check for this student; the window opens only when its single KQ cell reads
// exactly OK.
const QString kQuota = QStringLiteral("Select dbo.FC_ResetPass_QuaSL('21001234' ,1) as KQ ");
// Every run of this statement is answered with the next code, code(1), code(2) and so on, in call
// order.
const QString kCode = QStringLiteral("Select right(newID(),12) as KQ ");
// The mail statement with %1 standing for the one-time code; tests fill it with arg() and compare
// it with what was sent character for character, tab and double blanks included.
const QString kMail = QStringLiteral(
    "Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = %1'+char(13)+char(10)+N'(Mã OTP có "
    "hiệu lực trong 10 phút)'Exec USP_Mail_Send @Loai=1,@HostName='0A1B2C3D4E5F',@NguoiNhan='21001234',"
    "@MailNhan ='an@example.vn',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND");
// The reset statement; %1 takes the text typed in the one-time-code box, not the code the client
// generated.
const QString kReset = QStringLiteral(
    "Exec USP_PassSV_Reset @Loai=1,@HostName='0A1B2C3D4E5F',@MaSV ='21001234',@EMail ='an@example.vn',"
    "@MaOTP='%1'");
// The code the server mailed: its own, not the one the client asked for.
const QString kMailed = QStringLiteral("0123456789AB");
const QString kGuide = QStringLiteral("Nhập mã trên màn hình, bấm Send To Email, rồi nhập mã OTP nhận được.");

// The n-th code the server makes: 12 upper-case hexadecimal digits.
QString code(int n) { return QStringLiteral("ABCDEF%1").arg(n, 6, 10, QLatin1Char('0')); }

// Each test starts with permission granted, codes counted from one, the mail accepted and the
// reset answered with success; a test overrides one of these answers before opening the window.
struct RecoveryTest : MainWindowTest {
  // The count lives behind a shared pointer so the answering lambda holds its own reference and
  // keeps it alive as long as the service keeps the answer.
  std::shared_ptr<int> made = std::make_shared<int>(0);
  RecordingShell shell;

  RecoveryTest() {
    session.shell = &shell;
    // ReSetPassTG of 10 becomes the window's TimerResetPassSV: the label reads 10 minutes and the
    // countdown runs 10 × 60 = 600 one-second ticks.
    svc.answer(QStringLiteral("select * from FC_HeThong()"),
               oneRow({"HocKy", "NamHoc1", "ThoiGianToiDa", "ThiHocKy", "ThiNamHoc", "BatDauDangKy", "KetThucDangKy",
                       "BatDauDKThiLai", "KetThucDKThiLai", "ReSetPassTG", "ResetPassHD"},
                      {num(1), num(2023), num(30), txt("2"), txt("2022"), dt(2023, 8, 1), dt(2023, 8, 20),
                       dt(2023, 9, 1), dt(2023, 9, 10), num(10), Value::text(kGuide.toStdString())}));
    svc.answer(kQuota, oneRow({"KQ"}, {txt("OK")}));
    auto made_ = made;
    // The counter is incremented before formatting, so the first code asked for is code(1).
    svc.answer(kCode, [made_](const QString&) { return oneRow({"KQ"}, {Value::text(code(++*made_).toStdString())}); });
    // Matched by prefix because the statement embeds whatever code was generated; Err 0 means the
    // mail was accepted.
    svc.answerPrefix("Declare @ND nvarchar(1000)", oneRow({"Err", "NoiDung"}, {num(0), txt("")}));
    svc.answerPrefix("Exec USP_PassSV_Reset @Loai=1,",
                     oneRow({"Err", "NoiDung"}, {num(0), txt("Mật khẩu mới đã gửi đến an@example.vn")}));
  }

  // Signs in with a wrong password and asks for a recovery.
  TFSVResetPass* open() {
    // start() comes first so tests that reset the main window can call open() again.
    start();
    // The wrong password is what makes the recovery button appear, checked right after.
    signIn(kCode_(), "05/09/2004", "sai");
    EXPECT_TRUE(w->BResetPass->isVisible());
    // Sign-in traffic and dialogs are cleared so assertions see only what the recovery click
    // causes.
    svc.clearCalls();
    dialogs.clear();
    w->BResetPass->click();
    return w->FSVResetPass;
  }
  static QString kCode_() { return QStringLiteral("21001234"); }

  // Types the code on screen and sends the one-time code.
  void send(TFSVResetPass* r) {
    QTest::keyClicks(r->EMaXacNhan, r->MaXacNhan);
    // Queued before the click: the send asks for confirmation and takes this yes.
    dialogs.answerQuestion(true);
    r->BSendMail->click();
  }
  QStringList boxes() const { return dialogs.texts(ScriptedDialogs::Kind::SystemMessage); }
  QStringList questions() const { return dialogs.texts(ScriptedDialogs::Kind::Question); }
  // Closing only schedules deletion; flushing deferred deletes lets findChildren confirm the
  // window is gone.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(RecoveryTest, TheServerAllowsItAndTheWindowShowsAFreshCode) {
  TFSVResetPass* r = open();
  ASSERT_NE(r, nullptr);
  // Opening costs exactly two queries, permission then the first code, and no mail.
  EXPECT_EQ(sent(), (QStringList{"Open: " + kQuota, "Open: " + kCode}));
  EXPECT_TRUE(r->isVisible());
  EXPECT_EQ(r->windowTitle(), "Khôi phục Mật khẩu!!!");
  EXPECT_TRUE(r->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(r->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(r->isModal());
  EXPECT_EQ(r->LMaSV->text(), "21001234");
  EXPECT_EQ(r->LHoTen->text(), "Nguyễn Văn An");
  EXPECT_EQ(r->LEMail->text(), "an@example.vn");
  EXPECT_EQ(r->LHuongDan->text(), kGuide);
  EXPECT_EQ(r->EMail, "an@example.vn");
  EXPECT_EQ(r->TimerResetPassSV, 10);
  EXPECT_EQ(r->MaXacNhan, code(1));
  EXPECT_EQ(r->SLMaXacNhan->text(), code(1));
  EXPECT_EQ(r->LBCon->text(), "Có 10 phút");
  // Send waits for the typed code and OK for a mailed one, so only regenerating the code is
  // available at first.
  EXPECT_FALSE(r->BSendMail->isEnabled());
  EXPECT_FALSE(r->BOK->isEnabled());
  EXPECT_TRUE(r->ReMaXN->isEnabled());
  EXPECT_TRUE(r->MPassNew->isHidden());
  EXPECT_FALSE(r->Timer1.isActive());

  // "Tạo lại Mã" replaces the code and empties what was typed.
  QTest::keyClicks(r->EMaXacNhan, "ABC");
  // A second code query, answered with code(2); the partial input ABC is thrown away.
  r->ReMaXN->click();
  EXPECT_EQ(r->SLMaXacNhan->text(), code(2));
  EXPECT_EQ(r->EMaXacNhan->text(), "");

  // One window at a time; closing it by the title picture destroys it.
  w->BResetPass->click();
  EXPECT_EQ(w->FSVResetPass, r);
  EXPECT_EQ(w->findChildren<TFSVResetPass*>().size(), 1);
  QTest::mouseClick(r->Image2, Qt::LeftButton);
  // The pointer is cleared on the click itself, while the widget waits for deferred deletion.
  EXPECT_EQ(w->FSVResetPass, nullptr);
  settle();
  EXPECT_TRUE(w->findChildren<TFSVResetPass*>().isEmpty());

  // The link opens the web-mail inbox, named in its hint.
  r = open();
  EXPECT_EQ(r->LOpenEmail->text(), "Click chuột open Email");
  EXPECT_EQ(r->LOpenEmail->toolTip(), QString::fromUtf8(build::kWebMailUrl));
  QTest::mouseClick(r->LOpenEmail, Qt::LeftButton);
  EXPECT_EQ(shell.opened(), QStringList{QString::fromUtf8(build::kWebMailUrl)});
}

TEST_F(RecoveryTest, AnyAnswerButExactlyOKRefusesAndDisablesTheButton) {
  // Lower case, a trailing blank, a refusal sentence and an empty answer all fail the exact
  // comparison with OK.
  for (const char* kq : {"ok", "OK ", "Bạn đã khôi phục mật khẩu quá 3 lần trong ngày!", ""}) {
    SCOPED_TRACE(kq);
    svc.answer(kQuota, oneRow({"KQ"}, {txt(kq)}));
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(sent(), QStringList{"Open: " + kQuota});
    EXPECT_EQ(dialogs.messages(), QStringList{kq});
    // The main window's button is switched off, so no second request can start from it.
    EXPECT_FALSE(w->BResetPass->isEnabled());
    EXPECT_TRUE(w->findChildren<TFSVResetPass*>().isEmpty());
    // Drops the main window so each answer is tried from a fresh start inside open().
    w.reset();
  }
}

TEST_F(RecoveryTest, LowerCaseLettersAndOtherCharactersAreDroppedInBothBoxes) {
  TFSVResetPass* r = open();
  // The first box keeps only digits and capitals A to F: lower case, blank, dash, G and x are
  // dropped, leaving 09.
  QTest::keyClicks(r->EMaXacNhan, "abcdef 0-9Gx");
  EXPECT_EQ(r->EMaXacNhan->text(), "09");
  QTest::keyClicks(r->EMaXacNhan, "AF");
  // Cursor keys work in this box: Left puts the cursor between A and F, Backspace removes A,
  // giving 09F.
  QTest::keyClick(r->EMaXacNhan, Qt::Key_Left);
  QTest::keyClick(r->EMaXacNhan, Qt::Key_Backspace);
  EXPECT_EQ(r->EMaXacNhan->text(), "09F");

  // The second box keeps capital V as well as F, so it takes capitals beyond A to F; lower case
  // and the colon are dropped.
  QTest::keyClicks(r->EMaOTP, "abcdef12vV:F");
  EXPECT_EQ(r->EMaOTP->text(), "12VF");
  // Cursor and editing keys do nothing here: typing goes on at the end.
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Home, Qt::Key_Delete}) QTest::keyClick(r->EMaOTP, k);
  QTest::keyClicks(r->EMaOTP, "0");
  EXPECT_EQ(r->EMaOTP->text(), "12VF0");
  // Backspace is honoured and removes the last character.
  QTest::keyClick(r->EMaOTP, Qt::Key_Backspace);
  EXPECT_EQ(r->EMaOTP->text(), "12VF");
  // Ctrl+V pastes the code as copied from the mail.
  r->EMaOTP->clear();
  QApplication::clipboard()->setText(code(7));
  QTest::keyClick(r->EMaOTP, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(r->EMaOTP->text(), code(7));
}

TEST_F(RecoveryTest, ElevenOfTwelveCharactersOfferSendingWhichThenFindsTheCodeWrong) {
  TFSVResetPass* r = open();
  // Ten characters keep Send off; it turns on at eleven, one short of the code's twelve.
  QTest::keyClicks(r->EMaXacNhan, r->MaXacNhan.left(10));
  EXPECT_FALSE(r->BSendMail->isEnabled());
  QTest::keyClicks(r->EMaXacNhan, r->MaXacNhan.mid(10, 1));
  EXPECT_TRUE(r->BSendMail->isEnabled());
  svc.clearCalls();
  // The full comparison fails: a box, no confirmation question, no query, no countdown.
  r->BSendMail->click();
  EXPECT_EQ(boxes(), QStringList{"Mã xác nhận chưa đúng!!"});
  EXPECT_TRUE(questions().isEmpty());
  EXPECT_TRUE(sent().isEmpty());
  EXPECT_FALSE(r->Timer1.isActive());
}

TEST_F(RecoveryTest, TheOneTimeCodeIsMailedCountedDownAndTheResetCarriesItBack) {
  TFSVResetPass* r = open();
  // "No" sends nothing.
  QTest::keyClicks(r->EMaXacNhan, r->MaXacNhan);
  dialogs.answerQuestion(false);
  svc.clearCalls();
  r->BSendMail->click();
  EXPECT_EQ(questions(), QStringList{"Gửi mã OTP đến Email an@example.vn"});
  EXPECT_TRUE(sent().isEmpty());

  dialogs.answerQuestion(true);
  // Yes makes a new code query, code(2) since code(1) was on screen, and mails it through the mail
  // statement with that code filled in.
  r->BSendMail->click();
  EXPECT_EQ(r->MaOTP, code(2));
  EXPECT_EQ(sent(), (QStringList{"Open: " + kCode, "Open: " + kMail.arg(code(2))}));
  EXPECT_TRUE(r->Timer1.isActive());
  EXPECT_EQ(r->Timer1.interval(), 1000ms);
  EXPECT_EQ(r->sArcGauge1->MinValue(), 0);
  EXPECT_EQ(r->sArcGauge1->MaxValue(), 600);
  EXPECT_EQ(r->LBCon->text(), "Còn 600 giây");
  EXPECT_FALSE(r->BSendMail->isEnabled());
  EXPECT_FALSE(r->ReMaXN->isEnabled());
  // After one tick the label counts remaining seconds, 599, while the gauge position counts
  // elapsed ones, 1.
  clock.advance(1s);
  EXPECT_EQ(r->LBCon->text(), "Còn 599 giây");
  EXPECT_EQ(r->sArcGauge1->Position(), 1);

  // Eleven characters offer OK; a code too short is refused locally.
  QTest::keyClicks(r->EMaOTP, kMailed.left(11));
  EXPECT_TRUE(r->BOK->isEnabled());
  svc.clearCalls();
  dialogs.clear();
  // Eleven of twelve characters enable OK but fail the local length check: a box and no query.
  r->BOK->click();
  EXPECT_EQ(boxes(), QStringList{"Không hợp lệ!!!"});
  EXPECT_TRUE(sent().isEmpty());

  QTest::keyClicks(r->EMaOTP, kMailed.right(1));
  // With all twelve typed, a No to the question sends nothing and the countdown keeps running.
  dialogs.answerQuestion(false);
  r->BOK->click();
  EXPECT_EQ(questions(), QStringList{"Cập nhật Mật khẩu và gửi đến an@example.vn"});
  EXPECT_TRUE(sent().isEmpty());
  EXPECT_TRUE(r->Timer1.isActive());

  dialogs.clear();
  dialogs.answerQuestion(true);
  r->BOK->click();
  // The typed code goes to the server, which alone knows what it mailed.
  EXPECT_EQ(sent(), QStringList{"Open: " + kReset.arg(kMailed)});
  EXPECT_FALSE(r->Timer1.isActive());
  EXPECT_FALSE(r->MPassNew->isHidden());
  EXPECT_EQ(r->MPassNew->toPlainText(), "Mật khẩu mới đã gửi đến an@example.vn");
  EXPECT_EQ(boxes(), QStringList{"Mật khẩu mới đã gửi đến an@example.vn"});
  EXPECT_FALSE(r->BOK->isEnabled());
  EXPECT_FALSE(r->BSendMail->isEnabled());
  EXPECT_FALSE(r->ReMaXN->isEnabled());
  EXPECT_EQ(r->BCancel->text(), "Close");
  // Every action is off, Cancel reads Close and the main window's recovery button is hidden.
  EXPECT_FALSE(w->BResetPass->isVisible());
  // The main window's sign-in state is the student's next sign-in's.
  EXPECT_TRUE(session.ReadOnly);
  r->BCancel->click();
  EXPECT_EQ(w->FSVResetPass, nullptr);
}

TEST_F(RecoveryTest, AfterSixHundredTicksTheCodeExpiresAndANewOneIsShown) {
  TFSVResetPass* r = open();
  send(r);
  // A partial entry, to check that expiry clears it.
  QTest::keyClicks(r->EMaOTP, code(2).left(5));
  dialogs.clear();
  svc.clearCalls();
  // 599 ticks leave one second and no message; expiry comes on the 600th.
  clock.advance(599s);
  EXPECT_EQ(r->LBCon->text(), "Còn 1 giây");
  EXPECT_TRUE(r->Timer1.isActive());
  EXPECT_TRUE(boxes().isEmpty());
  clock.advance(1s);
  EXPECT_FALSE(r->Timer1.isActive());
  EXPECT_EQ(r->sArcGauge1->Position(), 600);
  EXPECT_EQ(r->LBCon->text(), "Hết giờ");
  EXPECT_EQ(boxes(), QStringList{"Đã hết thời gian cho phép! Làm lại!!!"});
  EXPECT_EQ(svc.countStatement(kCode), 1);  // the main window's clock ticks too
  // Expiry makes a new screen code, code(3), with a single query, and empties both boxes.
  EXPECT_EQ(r->MaXacNhan, code(3));
  EXPECT_EQ(r->SLMaXacNhan->text(), code(3));
  EXPECT_EQ(r->EMaXacNhan->text(), "");
  EXPECT_EQ(r->EMaOTP->text(), "");
  EXPECT_FALSE(r->BSendMail->isEnabled());
  EXPECT_FALSE(r->BOK->isEnabled());
  // The stopped timer leaves the label at its final text.
  clock.advance(5s);
  EXPECT_EQ(r->LBCon->text(), "Hết giờ");

  // OK stays off whatever is typed, until a new one-time code is sent.
  QTest::keyClicks(r->EMaOTP, code(2));
  EXPECT_FALSE(r->BOK->isEnabled());
  svc.clearCalls();
  dialogs.clear();
  // Calling the handler directly still refuses and sends nothing.
  r->BOKClick();  // even if it were pressed
  EXPECT_EQ(boxes(), QStringList{"Không hợp lệ!!!"});
  EXPECT_TRUE(sent().isEmpty());

  // The new code on screen offers sending again.
  send(r);
  EXPECT_EQ(r->MaOTP, code(4));
  EXPECT_TRUE(r->Timer1.isActive());
  EXPECT_EQ(r->LBCon->text(), "Còn 600 giây");
  QTest::keyClicks(r->EMaOTP, code(4));
  EXPECT_TRUE(r->BOK->isEnabled());
}

TEST_F(RecoveryTest, ARefusedMailCountsNothingDown) {
  svc.answerPrefix("Declare @ND nvarchar(1000)",
                   oneRow({"Err", "NoiDung"}, {num(2), txt("Sinh viên chưa có địa chỉ email!")}));
  TFSVResetPass* r = open();
  send(r);
  EXPECT_EQ(boxes(), QStringList{"Sinh viên chưa có địa chỉ email!"});
  EXPECT_FALSE(r->Timer1.isActive());
  // Send and regenerate stay off and OK stays off even with the generated code typed, leaving only
  // Cancel.
  EXPECT_FALSE(r->BSendMail->isEnabled());
  EXPECT_FALSE(r->ReMaXN->isEnabled());
  QTest::keyClicks(r->EMaOTP, r->MaOTP);
  EXPECT_FALSE(r->BOK->isEnabled());
}

TEST_F(RecoveryTest, ARefusedOrFailedResetLeavesOnlyClose) {
  struct Case {
    const char* name;
    bool fail;
    QStringList boxes, errors;
  } cases[] = {
      {"refused", false, {"Mã OTP không đúng hoặc đã hết hạn!"}, {}},
      {"failed", true, {}, {"mất kết nối"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The service outlives each main window, so the previous round's failure is removed first.
    svc.clearFailures();
    svc.answerPrefix("Exec USP_PassSV_Reset @Loai=1,",
                     oneRow({"Err", "NoiDung"}, {num(1), txt("Mã OTP không đúng hoặc đã hết hạn!")}));
    TFSVResetPass* r = open();
    send(r);
    QTest::keyClicks(r->EMaOTP, r->MaOTP);
    // Set after send(), so only the reset statement fails, not the mail.
    if (c.fail) svc.failOnPrefix("Exec USP_PassSV_Reset @Loai=1,", "mất kết nối");
    dialogs.clear();
    dialogs.answerQuestion(true);
    r->BOK->click();
    // A refusal shows the server's text as a box; a failure reports an error and no box.
    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_EQ(errors(), c.errors);
    EXPECT_TRUE(r->MPassNew->isHidden());
    EXPECT_FALSE(r->BOK->isEnabled());
    EXPECT_FALSE(r->ReMaXN->isEnabled());
    EXPECT_EQ(r->BCancel->text(), "Close");
    EXPECT_FALSE(w->BResetPass->isVisible());
    w.reset();
  }
}

TEST_F(RecoveryTest, AFailedCodeIsReportedWithItsStepsPrefix) {
  svc.failOn(kCode, "hết kết nối");
  TFSVResetPass* r = open();
  ASSERT_NE(r, nullptr);
  // The error carries the fixed step prefix before the service's message; the window still opens,
  // with an empty code label.
  EXPECT_EQ(errors(), QStringList{"Select left(newID(),5): hết kết nối"});
  EXPECT_EQ(r->SLMaXacNhan->text(), "");
}

}  // namespace
}  // namespace qzv::client::testing
