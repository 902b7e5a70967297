/*
 * Runs the forgotten-password reset in a frameless, non-modal window that uses two codes. A code
 * drawn from the server is shown on screen, and typing it back unlocks "Send To Email". That
 * button draws a second code, has the server mail it to the student's address, and starts Timer1.
 * Timer1 ticks once a second and moves an arc gauge across ReSetPassTG minutes. OK works only
 * while that countdown runs; it sends the mailed code with the reset statement, and the server
 * decides. Whatever the outcome, finish() then leaves only Close. BResetPassClick checks the
 * student's quota first and keeps the single window in main.FSVResetPass.
 */
#include "client/account/gui/TFSVResetPass.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "client/account/gui/arc_gauge.h"
#include "client/account/password_change.h"
#include "client/account/password_recovery.h"
#include "client/app/gui/TFDangKy.h"
#include "client/build_settings.h"
#include "client/data/data_error.h"

namespace qzv::client {
namespace {

using namespace recovery;

QLabel* caption(const QString& text) {
  auto* l = new QLabel(text);
  l->setStyleSheet(QStringLiteral("color: #1a3c6e; font-weight: bold;"));
  return l;
}

QLabel* value(const char* name) {
  auto* l = new QLabel;
  l->setObjectName(name);
  l->setStyleSheet(QStringLiteral("color: #b71c1c; font-weight: bold;"));
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

QLineEdit* codeBox(const char* name) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  // At most twelve characters; the minimum width fits twelve wide glyphs plus 16 pixels for the
  // frame.
  e->setMaxLength(12);
  // Only typed keys reach the box: no drops, no composed input.
  e->setAcceptDrops(false);
  // Without an input method, every character arrives as a key press that the window's event filter
  // sees first.
  e->setAttribute(Qt::WA_InputMethodEnabled, false);
  QFont f = e->font();
  f.setFamily(QStringLiteral("Monospace"));
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(f.pointSize() + 2);
  f.setBold(true);
  e->setFont(f);
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWWWWW")) + 16);
  return e;
}

}  // namespace

TFSVResetPass::TFSVResetPass(TFDangKy& main)
    : QDialog(&main),
      Q(&main.S.data, QStringLiteral("Q")),
      Timer1(main.S.clock, std::chrono::seconds(1), [this] { w_.guarded([this] { Timer1Timer(); }); }),
      w_(main),
      S(main.S) {
  setObjectName("FSVResetPass");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kCaption);
  // With no frame there is no system title bar: eventFilter makes PTitle move the window and
  // Image2 close it.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setModal(false);
  Q.setReadOnly(true);
  build();
  connect(&S.TLLSV, &RemoteDataset::afterScroll, this, &TFSVResetPass::showStudent);
  connect(&S.TLLSV, &RemoteDataset::afterClose, this, &TFSVResetPass::showStudent);
  connect(&S.TLLSV, &RemoteDataset::rowChanged, this, &TFSVResetPass::showStudent);
  showStudent();
}

void TFSVResetPass::build() {
  setStyleSheet(QStringLiteral("#FSVResetPass { border: 1px solid #1a3c6e; background: #f7f9fc; }"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(1, 1, 1, 1);
  root->setSpacing(0);

  // Title bar; the window has no frame, so the bar also moves it.
  PTitle = new QWidget;
  PTitle->setObjectName("PTitle");
  PTitle->setAttribute(Qt::WA_StyledBackground);
  PTitle->setStyleSheet(QStringLiteral("#PTitle { background: #1a3c6e; }"));
  PTitle->installEventFilter(this);
  auto* title = new QHBoxLayout(PTitle);
  title->setContentsMargins(8, 4, 6, 4);
  Image1 = new QLabel;
  Image1->setObjectName("Image1");
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
  auto* text = new QLabel(kTitle);
  text->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14pt;"));
  Image2 = new QLabel;
  Image2->setObjectName("Image2");
  Image2->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(20, 20));
  Image2->setCursor(Qt::PointingHandCursor);
  Image2->setStyleSheet(QStringLiteral("background: #e8eef7; border-radius: 3px; padding: 2px;"));
  Image2->installEventFilter(this);
  title->addWidget(Image1);
  title->addStretch(1);
  title->addWidget(text);
  title->addStretch(1);
  title->addWidget(Image2);
  root->addWidget(PTitle);

  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(14, 10, 14, 10);
  v->setSpacing(8);

  auto* who = new QGridLayout;
  who->setHorizontalSpacing(12);
  LMaSV = value("LMaSV");
  LHoTen = value("LHoTen");
  LEMail = value("LEMail");
  LOpenEmail = new QLabel(QStringLiteral("Click chuột open Email"));
  LOpenEmail->setObjectName("LOpenEmail");
  LOpenEmail->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  LOpenEmail->setCursor(Qt::PointingHandCursor);
  // The tooltip shows the address that a click on the label opens.
  LOpenEmail->setToolTip(QString::fromUtf8(build::kWebMailUrl));
  LOpenEmail->installEventFilter(this);
  who->addWidget(caption(QStringLiteral("MÃ SINH VIÊN")), 0, 0);
  who->addWidget(LMaSV, 0, 1, 1, 2);
  who->addWidget(caption(QStringLiteral("HỌ VÀ TÊN SINH VIÊN")), 1, 0);
  who->addWidget(LHoTen, 1, 1, 1, 2);
  who->addWidget(caption(QStringLiteral("ĐỊA CHỈ EMAIL")), 2, 0);
  who->addWidget(LEMail, 2, 1);
  who->addWidget(LOpenEmail, 2, 2, Qt::AlignRight);
  who->setColumnStretch(1, 1);
  v->addLayout(who);

  LHuongDan = new QLabel;
  LHuongDan->setObjectName("LHuongDan");
  LHuongDan->setWordWrap(true);
  LHuongDan->setStyleSheet(
      QStringLiteral("color: #333; background: #fffbe6; border: 1px solid #e6d9a2; padding: 6px;"));
  v->addWidget(LHuongDan);

  auto* codes = new QGridLayout;
  codes->setHorizontalSpacing(10);
  codes->setVerticalSpacing(4);
  ReMaXN = new QPushButton(QStringLiteral("Tạo lại Mã"));
  ReMaXN->setObjectName("ReMaXN");
  ReMaXN->setAutoDefault(false);
  SLMaXacNhan = new QLabel;
  SLMaXacNhan->setObjectName("SLMaXacNhan");
  SLMaXacNhan->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont mono = SLMaXacNhan->font();
  mono.setFamily(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  mono.setPointSize(14);
  mono.setBold(true);
  SLMaXacNhan->setFont(mono);
  SLMaXacNhan->setStyleSheet(QStringLiteral("color: #0d47a1;"));
  SLMaXacNhan->setMinimumHeight(SLMaXacNhan->fontMetrics().height() + 4);
  EMaXacNhan = codeBox("EMaXacNhan");
  EMaXacNhan->installEventFilter(this);
  auto* codeText = new QVBoxLayout;
  codeText->addWidget(caption(QStringLiteral("NHẬP CHÍNH XÁC MÃ XÁC NHẬN")));
  codeText->addWidget(SLMaXacNhan);
  codes->addWidget(ReMaXN, 0, 0, Qt::AlignVCenter);
  codes->addLayout(codeText, 0, 2);
  codes->addWidget(EMaXacNhan, 0, 3, Qt::AlignVCenter);

  BSendMail = new QPushButton(QStringLiteral("Send To Email"));
  BSendMail->setObjectName("BSendMail");
  BSendMail->setAutoDefault(false);
  // Disabled until EMaXacNhan holds as many characters as longEnough asks of the on-screen code.
  BSendMail->setEnabled(false);
  sArcGauge1 = new ArcGauge;
  sArcGauge1->setObjectName("sArcGauge1");
  sArcGauge1->setFixedSize(56, 56);
  LBCon = new QLabel(QStringLiteral("Có 10 phút"));
  LBCon->setObjectName("LBCon");
  LBCon->setStyleSheet(QStringLiteral("color: #b71c1c; font-weight: bold;"));
  EMaOTP = codeBox("EMaOTP");
  EMaOTP->installEventFilter(this);
  auto* otpText = new QVBoxLayout;
  otpText->addWidget(caption(QStringLiteral("NHẬP CHÍNH XÁC MÃ OTP TỪ EMAIL")));
  otpText->addWidget(LBCon);
  codes->addWidget(BSendMail, 1, 0, Qt::AlignVCenter);
  codes->addWidget(sArcGauge1, 1, 1);
  codes->addLayout(otpText, 1, 2);
  codes->addWidget(EMaOTP, 1, 3, Qt::AlignVCenter);
  codes->setColumnStretch(2, 1);
  // Both buttons as wide as the wider caption.
  const int wide = std::max(ReMaXN->sizeHint().width(), BSendMail->sizeHint().width());
  ReMaXN->setMinimumWidth(wide);
  BSendMail->setMinimumWidth(wide);
  v->addLayout(codes);
  root->addWidget(body, 1);

  auto* bottom = new QWidget;
  bottom->setObjectName("PBottom");
  bottom->setAttribute(Qt::WA_StyledBackground);
  bottom->setStyleSheet(QStringLiteral("#PBottom { background: #e8eef7; border-top: 1px solid #c5d0e0; }"));
  auto* bar = new QHBoxLayout(bottom);
  bar->setContentsMargins(12, 6, 12, 6);
  BOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"));
  BOK->setObjectName("BOK");
  BOK->setDefault(true);
  // OK needs the one-time code typed at full length and a running countdown.
  BOK->setEnabled(false);
  MPassNew = new QPlainTextEdit;
  MPassNew->setObjectName("MPassNew");
  MPassNew->setReadOnly(true);
  MPassNew->setFixedHeight(48);
  // Its room is kept while hidden: showing it must not squeeze the codes.
  QSizePolicy keep = MPassNew->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  MPassNew->setSizePolicy(keep);
  MPassNew->setVisible(false);
  BCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"));
  BCancel->setObjectName("BCancel");
  BCancel->setAutoDefault(false);
  bar->addWidget(BOK, 0, Qt::AlignVCenter);
  bar->addStretch(1);
  bar->addWidget(MPassNew, 4);
  bar->addStretch(1);
  bar->addWidget(BCancel, 0, Qt::AlignVCenter);
  root->addWidget(bottom);
  setMinimumWidth(600);

  connect(ReMaXN, &QPushButton::clicked, this, [this] { w_.guarded([this] { ReMaXNClick(); }); });
  connect(BSendMail, &QPushButton::clicked, this, [this] { w_.guarded([this] { BSendMailClick(); }); });
  connect(BOK, &QPushButton::clicked, this, [this] { w_.guarded([this] { BOKClick(); }); });
  connect(BCancel, &QPushButton::clicked, this, &QWidget::close);
  // Only the length is judged while typing; the exact match is checked when the button is pressed.
  connect(EMaXacNhan, &QLineEdit::textChanged, this,
          [this](const QString& t) { BSendMail->setEnabled(longEnough(t, MaXacNhan)); });
  // Timer1.isActive() is read only when the OTP text changes, so stopping the timer does not
  // update the button; Timer1Timer and finish() disable it themselves.
  connect(EMaOTP, &QLineEdit::textChanged, this,
          [this](const QString& t) { BOK->setEnabled(longEnough(t, MaOTP) && Timer1.isActive()); });
}

void TFSVResetPass::showStudent() {
  QString code, name, mail;
  try {
    // Unlike the change window, these labels follow whichever student is current. No student, or
    // an error reading the record, blanks all three.
    if (S.hasStudent()) {
      code = S.MaSV();
      name = S.TLLSV.FieldByName(QStringLiteral("HoTen")).AsString();
      mail = S.TLLSV.FieldByName(QStringLiteral("EMail1")).AsString();
    }
  } catch (const std::exception&) {
  }
  LMaSV->setText(code);
  LHoTen->setText(name);
  LEMail->setText(mail);
}

void TFSVResetPass::say(const QString& text) { S.dialogs.systemMessage(passchange::kMessageCaption, text); }

void TFSVResetPass::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only a show by the program restarts the reset; a spontaneous one keeps the running countdown
  // and the typed codes.
  if (e->spontaneous()) return;
  w_.guarded([this] { FormShow(); });
  adjustSize();
  // Centred on the screen's free area, after adjustSize, so the final size is used.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TFSVResetPass::FormShow() {
  // A missing record or column throws here, and any throw skips the steps after it in this method.
  EMail = S.TLLSV.FieldByName(QStringLiteral("EMail1")).AsString();
  // In minutes; BSendMailClick turns it into seconds for the gauge.
  TimerResetPassSV = static_cast<int>(S.THeThong.FieldByName(QStringLiteral("ReSetPassTG")).AsInteger());
  LHuongDan->setText(S.THeThong.FieldByName(QStringLiteral("ResetPassHD")).AsString());
  // A countdown left from an earlier showing stops, and a new on-screen code replaces the old one,
  // with its box cleared.
  Timer1.stop();
  newCode(true);
}

void TFSVResetPass::newCode(bool empty) {
  // The server's KQ becomes the code the student must type back; the call is wrapped in step with
  // kCodePrefix.
  MaXacNhan = step(kCodePrefix, [&] {
    Session::reopen(Q, kNewCode);
    return Q.FieldByName(QStringLiteral("KQ")).AsString();
  });
  SLMaXacNhan->setText(MaXacNhan);
  // ReMaXN and FormShow pass true. After expiry Timer1Timer passes false, having already cleared
  // the box itself.
  if (empty) EMaXacNhan->clear();
}

void TFSVResetPass::ReMaXNClick() { newCode(true); }

void TFSVResetPass::BSendMailClick() {
  // An exact comparison with the code drawn last, case included.
  if (EMaXacNhan->text() != MaXacNhan) return say(kCodeWrong);
  // Declining the question changes nothing, and the button can be pressed again.
  if (!S.dialogs.question(passchange::kMessageCaption, sendQuestion(EMail))) return;

  sArcGauge1->setMinValue(0);
  sArcGauge1->setPosition(0);
  // The gauge counts seconds: 10 minutes gives a range of 0 to 600, and the label starts at
  // remaining(600).
  sArcGauge1->setMaxValue(TimerResetPassSV * 60);
  LBCon->setText(remaining(sArcGauge1->MaxValue() - sArcGauge1->Position()));
  EMaOTP->clear();

  // The mailed code comes from the same statement as the on-screen one. Its value is kept here for
  // its length, which gates OK and its check.
  MaOTP = step(kCodePrefix, [&] {
    Session::reopen(Q, kNewCode);
    return Q.FieldByName(QStringLiteral("KQ")).AsString();
  });
  BSendMail->setEnabled(false);
  // Both buttons stay off while the mail is sent and the countdown runs, so no second code
  // replaces the mailed one.
  ReMaXN->setEnabled(false);

  Session::reopen(Q, mailOneTimeCode(MaOTP, TimerResetPassSV, S.HostName, S.MaSV(), EMail));
  // An Err of 0 or below counts as sent and starts the countdown; a positive Err is a refusal,
  // shown with the server's text.
  if (Q.FieldByName(QStringLiteral("Err")).AsInteger() <= 0) {
    Timer1.start();
  } else {
    // Refused: nothing counts down; the student starts over.
    Timer1.stop();
    say(Q.FieldByName(QStringLiteral("NoiDung")).AsString());
  }
}

void TFSVResetPass::Timer1Timer() {
  // Each tick adds one second. With a range of 600, the 600th tick reaches the end and the code
  // expires.
  sArcGauge1->setPosition(sArcGauge1->Position() + 1);
  if (sArcGauge1->Position() < sArcGauge1->MaxValue()) {
    LBCon->setText(remaining(sArcGauge1->MaxValue() - sArcGauge1->Position()));
    return;
  }
  // Both boxes are cleared and both code buttons turned off. Typing back the new on-screen code
  // enables "Send To Email" again through its textChanged handler.
  Timer1.stop();
  BOK->setEnabled(false);
  BSendMail->setEnabled(false);
  EMaOTP->clear();
  EMaXacNhan->clear();
  LBCon->setText(kTimeUp);
  say(kExpired);
  // The student types the new code to send again.
  newCode(false);
}

void TFSVResetPass::BOKClick() {
  // The one-time code is the server's, mailed to the student: only the
  // server can tell it is right. Here only its length is checked.
  if (EMaXacNhan->text() != MaXacNhan || EMaOTP->text().size() != MaOTP.size() ||
      sArcGauge1->Position() > sArcGauge1->MaxValue())
    return say(kInvalid);
  // Reached only when the on-screen code still matches, the one-time code is exactly as long as
  // the mailed one, and the gauge is not past its end. Declining the question leaves the countdown
  // running.
  if (!S.dialogs.question(passchange::kMessageCaption, resetQuestion(EMail))) return;

  // The countdown pauses during the server call, so it cannot expire while the answer is awaited.
  Timer1.stop();
  QString noiDung;
  try {
    Session::reopen(Q, resetPass(S.HostName, S.MaSV(), EMail, EMaOTP->text()));
    noiDung = Q.FieldByName(QStringLiteral("NoiDung")).AsString();
    const qint64 err = Q.FieldByName(QStringLiteral("Err")).AsInteger();
    // mayTryAgain judges Err. The countdown then resumes from where it paused, not from the start.
    if (mayTryAgain(err)) {
      // A mistyped code: the same code may be typed again while it lives.
      Timer1.start();
      return say(invalidTryAgain(noiDung));
    }
    if (err == 0) {
      // On Err 0 the server's text goes into the read-only bottom box, where it can be selected,
      // and is also shown as a message by finish().
      MPassNew->setVisible(true);
      MPassNew->appendPlainText(noiDung);
    }
  } catch (const std::exception&) {
    // The window still ends its one attempt; the error is then shown.
    finish(QString(), false);
    throw;
  }
  // Any other Err also ends the attempt here: its text is shown and no retry is offered.
  finish(noiDung, true);
}

void TFSVResetPass::finish(const QString& noiDung, bool answered) {
  // One reset per window, whatever its outcome: only "Close" is left.
  BOK->setEnabled(false);
  BSendMail->setEnabled(false);
  ReMaXN->setEnabled(false);
  // The main window's reset button is hidden too, so no further reset window is opened from it.
  w_.BResetPass->setVisible(false);
  BCancel->setText(QStringLiteral("Close"));
  if (answered) say(noiDung);
}

bool TFSVResetPass::eventFilter(QObject* o, QEvent* e) {
  // Key presses on the two code boxes are judged before the box receives them; returning true
  // swallows the key.
  if (e->type() == QEvent::KeyPress) {
    if (o == EMaXacNhan) return codeKey(static_cast<QKeyEvent*>(e));
    if (o == EMaOTP) return otpKey(static_cast<QKeyEvent*>(e));
  }
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (o == Image2) {
      close();
      return true;
    }
    if (o == LOpenEmail) {
      // The click is consumed even when there is no shell to open the address.
      if (S.shell) S.shell->open(QString::fromUtf8(build::kWebMailUrl));
      return true;
    }
  }
  if (o == PTitle && e->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    // startSystemMove lets the window system drag the frameless window; without a native handle
    // the press is still consumed.
    if (QWindow* handle = windowHandle()) handle->startSystemMove();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

namespace {
// Keys the dialog itself answers (default and cancel buttons, focus moves).
bool dialogKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
         key == Qt::Key_Backtab;
}
}  // namespace

bool TFSVResetPass::codeKey(QKeyEvent* e) {
  // Returning false lets the key through: Return and Enter reach the default OK, Escape cancels,
  // and Tab moves focus.
  if (dialogKey(e->key())) return false;
  // Cursor and editing keys type nothing.
  if (e->text().isEmpty() || e->key() == Qt::Key_Delete) return false;
  // Only the first character of the key's text is judged, and a refused one is swallowed.
  return !codeCharAccepted(e->text().front());
}

bool TFSVResetPass::otpKey(QKeyEvent* e) {
  if (dialogKey(e->key())) return false;
  if (e->key() == Qt::Key_V && (e->modifiers() & Qt::ControlModifier)) {
    // Ctrl+V pastes the clipboard through the box itself rather than through otpCharAccepted; the
    // box's maxLength still applies.
    EMaOTP->paste();
    return true;
  }
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
      // Cursor movement, Delete and Insert are swallowed; the code changes only through keys that
      // carry text, and through paste.
      return true;
    default:
      break;
  }
  if (e->text().isEmpty()) return false;
  return !otpCharAccepted(e->text().front());
}

void TFSVResetPass::closeEvent(QCloseEvent* e) {
  // The countdown stops before the window is deleted, so no tick runs for a closed window.
  Timer1.stop();
  e->accept();
  emit closed();
}

void BResetPassClick(TFDangKy& main) {
  Session& S = main.S;
  // With no student on record, the press does nothing.
  if (!S.hasStudent()) return;
  // The quota is checked on every press, before any window is made.
  const QString kq = S.run(quotaCheck(S.MaSV())).FieldByName(QStringLiteral("KQ")).AsString();
  if (kq != kQuotaOk) {
    // A refusal disables the main window's button and shows the server's KQ text as the message.
    main.BResetPass->setEnabled(false);
    S.dialogs.message(kq);
    return;
  }
  // One window at a time: a press while it is open only brings it forward. closed() clears the
  // pointer only if it still names this window.
  if (!main.FSVResetPass) {
    auto* window = new TFSVResetPass(main);
    main.FSVResetPass = window;
    QObject::connect(window, &TFSVResetPass::closed, &main, [&main, window] {
      if (main.FSVResetPass == window) main.FSVResetPass = nullptr;
    });
  }
  main.FSVResetPass->show();
  main.FSVResetPass->raise();
  main.FSVResetPass->activateWindow();
}

}  // namespace qzv::client
