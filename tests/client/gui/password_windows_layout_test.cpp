// The password windows as laid out on screen: every caption, value and
// button has the room its text needs. With QZV_SCREENSHOT_DIR set, each
// window is also saved there as a PNG to look at.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "../core/qt_print.h"
#include "client/account/gui/TFSVPass.h"
#include "client/account/gui/TFSVResetPass.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

// Answers only what sign-in, the password change window and the recovery window up to the reset
// need; the long guide text gives the guide label its full length.
struct PasswordWindowsLayoutTest : MainWindowTest {
  PasswordWindowsLayoutTest() {
    svc.answer(QStringLiteral("select * from FC_HeThong()"),
               oneRow({"HocKy", "NamHoc1", "ThoiGianToiDa", "ThiHocKy", "ThiNamHoc", "BatDauDangKy", "KetThucDangKy",
                       "BatDauDKThiLai", "KetThucDKThiLai", "ReSetPassTG", "ResetPassHD"},
                      {num(1), num(2023), num(30), txt("2"), txt("2022"), dt(2023, 8, 1), dt(2023, 8, 20),
                       dt(2023, 9, 1), dt(2023, 9, 10), num(10),
                       txt("Bước 1: nhập đúng mã xác nhận hiển thị bên dưới rồi bấm \"Send To Email\". Bước 2: mở "
                           "hộp thư, nhập mã OTP nhận được trước khi hết giờ rồi bấm OK. Mật khẩu mới sẽ được gửi "
                           "đến địa chỉ email của bạn.")}));
    svc.answer("Select dbo.FC_ResetPass_QuaSL('21001234' ,1) as KQ ", oneRow({"KQ"}, {txt("OK")}));
    svc.answer("Select right(newID(),12) as KQ ", oneRow({"KQ"}, {txt("7F3A09C2B1DE")}));
    svc.answerPrefix("Declare @ND nvarchar(1000)", oneRow({"Err", "NoiDung"}, {num(0), txt("")}));
  }

  // Widgets whose text does not fit, by name and class.
  static QStringList cutOff(QWidget* window) {
    QStringList out;
    for (QWidget* c : window->findChildren<QWidget*>()) {
      // Children hidden within the window cannot be cut off on screen, so they are skipped.
      if (!c->isVisibleTo(window)) continue;
      const QSize need = c->minimumSizeHint();
      auto* label = qobject_cast<QLabel*>(c);
      // Only single-line text widgets are checked; a word-wrapping label breaks its text over
      // lines instead.
      const bool texty = (label && !label->wordWrap()) || qobject_cast<QPushButton*>(c) || qobject_cast<QLineEdit*>(c);
      // A widget is cut off when either side is below its minimum size hint, reported as class,
      // name, size and need, for example QPushButton BOK 60x20 < 75x23.
      if (texty && (c->width() < need.width() || c->height() < need.height()))
        out << QStringLiteral("%1 %2 %3x%4 < %5x%6")
                   .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName())
                   .arg(c->width())
                   .arg(c->height())
                   .arg(need.width())
                   .arg(need.height());
    }
    return out;
  }
  static void save(QWidget* window, const char* name) {
    const QString dir = qEnvironmentVariable("QZV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) window->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
  }
};

TEST_F(PasswordWindowsLayoutTest, EveryTextHasItsRoom) {
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  w->resize(1500, 700);
  save(w.get(), "TFDangKy.png");
  w->DoiMatKhau->click();
  TFSVPass* p = w->FSVPass;
  ASSERT_NE(p, nullptr);
  p->OldPass->setText("Abc@12345");
  // Measured only once exposed, when the layout has given children their final sizes.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
  EXPECT_EQ(cutOff(p), QStringList());
  save(p, "TFSVPass.png");
  p->close();

  signIn(kCode, "05/09/2004", "sai");
  w->BResetPass->click();
  TFSVResetPass* r = w->FSVResetPass;
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(r));
  EXPECT_EQ(cutOff(r), QStringList());
  save(r, "TFSVResetPass.png");

  // Counting down, and after the reset with the memo shown.
  QTest::keyClicks(r->EMaXacNhan, r->MaXacNhan);
  dialogs.answerQuestion(true);
  r->BSendMail->click();
  // Two hundred of the 600 seconds gone, so gauge and label show a mid-countdown state.
  clock.advance(std::chrono::seconds(200));
  // Ten of the twelve characters, so OK stays off until DE completes the code.
  QTest::keyClicks(r->EMaOTP, "7F3A09C2B1");
  EXPECT_EQ(cutOff(r), QStringList());
  save(r, "TFSVResetPass-countdown.png");
  // The reset answer is set before the last two characters make OK available.
  svc.answerPrefix("Exec USP_PassSV_Reset @Loai=1,",
                   oneRow({"Err", "NoiDung"}, {num(0), txt("Mật khẩu mới đã được gửi đến an@example.vn")}));
  QTest::keyClicks(r->EMaOTP, "DE");
  dialogs.answerQuestion(true);
  r->BOK->click();
  // A short wait lets the memo appear and the layout settle before measuring.
  QTest::qWait(50);
  EXPECT_EQ(cutOff(r), QStringList());
  save(r, "TFSVResetPass-done.png");
}

}  // namespace
}  // namespace qzv::client::testing
