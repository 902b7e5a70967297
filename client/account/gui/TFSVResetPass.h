#pragma once
// The password recovery window: the student types back the code on screen,
// has a one-time code mailed to the address on record, types it back before
// the countdown ends, and the server resets the password and mails the new
// one. The server checks the one-time code too; the reset carries the code
// typed back. Opened by "Bạn Quên mật khẩu?" after the server allows it; one
// at a time, destroyed when closed.

#include <QDialog>

#include "client/app/clock_timer.h"
#include "client/data/remote_dataset.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qzv::client {

class ArcGauge;
class Session;
class TFDangKy;

class TFSVResetPass : public QDialog {
  Q_OBJECT
 public:
  explicit TFSVResetPass(TFDangKy& main);

  RemoteDataset Q;  // this window's scratch query

  QString MaXacNhan;         // the code on screen
  QString MaOTP;             // the one-time code mailed
  QString EMail;             // the student's address when the window was shown
  int TimerResetPassSV = 0;  // the one-time code's lifetime in minutes

  QWidget* PTitle = nullptr;
  QLabel* Image1 = nullptr;  // title picture
  QLabel* Image2 = nullptr;  // closes the window
  QLabel* LMaSV = nullptr;
  QLabel* LHoTen = nullptr;
  QLabel* LEMail = nullptr;
  QLabel* LOpenEmail = nullptr;  // "Click chuột open Email"
  QLabel* LHuongDan = nullptr;   // instructions (ResetPassHD)
  QPushButton* ReMaXN = nullptr;
  QLabel* SLMaXacNhan = nullptr;
  QLineEdit* EMaXacNhan = nullptr;
  QPushButton* BSendMail = nullptr;
  ArcGauge* sArcGauge1 = nullptr;
  QLabel* LBCon = nullptr;
  QLineEdit* EMaOTP = nullptr;
  QPushButton* BOK = nullptr;
  QPlainTextEdit* MPassNew = nullptr;
  QPushButton* BCancel = nullptr;
  ClockTimer Timer1;  // the one-time code's countdown, once a second

  // The window's operations (also driven by tests).
  void FormShow();
  void ReMaXNClick();
  void BSendMailClick();
  void Timer1Timer();
  void BOKClick();
  void reject() override { close(); }

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void build();
  void showStudent();
  // A new code on screen; `empty` also empties the box it is typed into.
  void newCode(bool empty);
  // After the reset statement: only "Close" is left; the server's text is
  // shown when it answered.
  void finish(const QString& noiDung, bool answered);
  void say(const QString& text);
  bool codeKey(QKeyEvent* e);
  bool otpKey(QKeyEvent* e);
  TFDangKy& w_;
  Session& S;
};

// The recovery button of the main window: asks the server whether this
// student may still recover the password; then creates the window if there
// is none and shows it, or disables the button and shows the reason.
void BResetPassClick(TFDangKy& main);

}  // namespace qzv::client
