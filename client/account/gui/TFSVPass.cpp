/*
 * Builds the non-modal password-change window and runs its server checks through two scratch
 * datasets on the main window's connection. The window belongs to the student on record when it
 * was created (owner_). Its two read-only fields follow the session's student record only while
 * that student is current, and OK refuses to act for anyone else. OK runs its checks in order: the
 * old-password hash, the local rules, the server's strength check, then the store. It stops at the
 * first refusal and shows a message. A stored password leaves the main window read-only until the
 * student signs in again. openPasswordChange keeps at most one window in main.FSVPass and clears
 * the pointer when that window reports it closed.
 */
#include "client/account/gui/TFSVPass.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "client/account/password_change.h"
#include "client/account/password_recovery.h"
#include "client/account/sign_in_rules.h"
#include "client/app/gui/TFDangKy.h"
#include "client/app/window_fit.h"
#include "client/data/data_error.h"

namespace qzv::client {
namespace {

// Read-only fields also take no focus, so Tab moves only between the password boxes.
QLineEdit* edit(const char* name, bool password) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  if (password) {
    e->setEchoMode(QLineEdit::Password);
  } else {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  e->setMinimumWidth(220);
  return e;
}

}  // namespace

TFSVPass::TFSVPass(TFDangKy& main)
    : QDialog(&main),
      Q(&main.S.data, QStringLiteral("Q")),
      MD5(&main.S.data, QStringLiteral("MD5")),
      w_(main),
      S(main.S) {
  // With no student on record, owner_ stays empty and OK refuses every attempt.
  if (S.hasStudent()) owner_ = S.MaSV();
  setObjectName("FSVPass");
  // Closing destroys the window; the closed() signal lets main drop its pointer to it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(passchange::kCaption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setModal(false);
  Q.setReadOnly(true);
  MD5.setReadOnly(true);

  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox;
  auto* form = new QFormLayout(box);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  DBEdit2 = edit("DBEdit2", false);
  DBEdit1 = edit("DBEdit1", false);
  OldPass = edit("OldPass", true);
  NewPass1 = edit("NewPass1", true);
  NewPass2 = edit("NewPass2", true);
  form->addRow(QStringLiteral("Mã sinh viên"), DBEdit2);
  form->addRow(QStringLiteral("Họ và tên sinh viên"), DBEdit1);
  form->addRow(QStringLiteral("Cho biết mật khẩu cũ"), OldPass);
  form->addRow(QStringLiteral("Mật khẩu mới"), NewPass1);
  form->addRow(QStringLiteral("Xác nhận lại mật khẩu mới"), NewPass2);
  layout->addWidget(box);

  GMaXacNhan = new QGroupBox(passchange::kFirstPasswordTitle);
  GMaXacNhan->setObjectName("GMaXacNhan");
  auto* codeBox = new QVBoxLayout(GMaXacNhan);
  auto* hint = new QLabel(passchange::kFirstPasswordHint);
  hint->setWordWrap(true);
  codeBox->addWidget(hint);
  auto* codeRow = new QHBoxLayout;
  BGuiMa = new QPushButton(passchange::kSendCode);
  BGuiMa->setObjectName("BGuiMa");
  BGuiMa->setAutoDefault(false);
  auto* codeLabel = new QLabel(passchange::kCodeLabel);
  EMaXacNhan = new QLineEdit;
  EMaXacNhan->setObjectName("EMaXacNhan");
  EMaXacNhan->setMaxLength(32);
  codeLabel->setBuddy(EMaXacNhan);
  codeRow->addWidget(BGuiMa);
  codeRow->addWidget(codeLabel);
  codeRow->addWidget(EMaXacNhan, 1);
  codeBox->addLayout(codeRow);
  layout->addWidget(GMaXacNhan);
  // Hidden until firstChange() reports the initial password. The fixed-size layout makes the
  // window grow or shrink as the group is shown or hidden.
  GMaXacNhan->setVisible(false);

  auto* buttons = new QHBoxLayout;
  OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"));
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"));
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(OKBtn, &QPushButton::clicked, this, &TFSVPass::OKBtnClick);
  connect(BGuiMa, &QPushButton::clicked, this, &TFSVPass::BGuiMaClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QWidget::close);
  // The two fields follow the student record.
  connect(&S.TLLSV, &RemoteDataset::afterScroll, this, &TFSVPass::showStudent);
  connect(&S.TLLSV, &RemoteDataset::afterClose, this, &TFSVPass::showStudent);
  connect(&S.TLLSV, &RemoteDataset::rowChanged, this, &TFSVPass::showStudent);
  showStudent();
}

void TFSVPass::showStudent() {
  QString code, name;
  // An error reading the record leaves both values empty. Once owner_ is set, an empty code no
  // longer matches it, so the fields keep what they showed.
  try {
    if (S.hasStudent()) {
      code = S.MaSV();
      name = S.TLLSV.FieldByName(QStringLiteral("HoTen")).AsString();
    }
  } catch (const std::exception&) {
  }
  // The window stays its student's while another student's sign-in is
  // tried (and after it failed).
  if (code != owner_) return;
  DBEdit2->setText(code);
  DBEdit1->setText(name);
  GMaXacNhan->setVisible(firstChange());
}

bool TFSVPass::firstChange() const {
  try {
    // Reads the session's own MD5 dataset, not this window's scratch MD5. No student, an inactive
    // dataset, a missing PassMaSV column or any error all count as not the first change.
    if (!S.hasStudent() || !S.MD5.Active() || !S.MD5.hasField(QStringLiteral("PassMaSV"))) return false;
    return passchange::onInitialPassword(S.Pass, S.MD5.FieldByName(QStringLiteral("PassMaSV")).AsString());
  } catch (const std::exception&) {
    return false;
  }
}

// The server makes the code and mails it to the address on record; the
// client's part of the statement is only the template.
void TFSVPass::BGuiMaClick() {
  try {
    // Two round trips: this one has the server draw a code (KQ), and the second statement mails
    // it.
    Session::reopen(Q, recovery::kNewCode);
    const QString maOTP = Q.FieldByName(QStringLiteral("KQ")).AsString();
    // The server mails its own lifetime; the template only needs a number.
    const QString lifetime = QStringLiteral("ReSetPassTG");
    // The minutes come from the system row's ReSetPassTG, raised to at least 1, so 0 gives 1.
    // Without an active system row or that column, 10 is used.
    const int minutes = S.THeThong.Active() && S.THeThong.hasField(lifetime)
                            ? static_cast<int>(std::max<qint64>(1, S.THeThong.FieldByName(lifetime).AsInteger()))
                            : 10;
    const QString eMail = S.TLLSV.FieldByName(QStringLiteral("EMail1")).AsString();
    Session::reopen(Q, recovery::mailOneTimeCode(maOTP, minutes, S.HostName, S.MaSV(), eMail));
    // The server's text is shown whatever it says; the window stays open so the code can be typed.
    say(Q.FieldByName(QStringLiteral("NoiDung")).AsString());
    EMaXacNhan->setFocus();
  } catch (const std::exception& e) {
    say(QString::fromUtf8(e.what()));
  }
}

void TFSVPass::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A spontaneous show, one coming from the window system, keeps what was typed. A show by the
  // program starts empty and checks again whether the code group is needed.
  if (e->spontaneous()) return;
  OldPass->clear();
  NewPass1->clear();
  NewPass2->clear();
  EMaXacNhan->clear();
  GMaXacNhan->setVisible(firstChange());
  adjustSize();
  OldPass->setFocus();
  // fittedGeometry gets the window's size and the screen's free area; only the top-left corner of
  // its result is used, to move the window.
  if (const QScreen* s = screen()) move(fittedGeometry(size(), s->availableGeometry()).topLeft());
}

void TFSVPass::closeEvent(QCloseEvent* e) {
  e->accept();
  // Emitted on every close, before the window is deleted, so whoever holds its pointer can drop
  // it.
  emit closed();
}

void TFSVPass::say(const QString& text) { S.dialogs.systemMessage(passchange::kMessageCaption, text); }

bool TFSVPass::typed() const {
  // The read-only student fields are left out; only what the student typed counts.
  for (const QLineEdit* e : {OldPass, NewPass1, NewPass2, EMaXacNhan})
    if (!e->text().isEmpty()) return true;
  return false;
}

bool TFSVPass::postTypingBeforeLeaving(typing::Leaving why) {
  typing::Holder h;
  h.held = typing::Held::Secret;
  h.window = windowTitle();
  // Text in a hidden window does not count as typing.
  h.typed = [this] { return isVisible() && typed(); };
  h.discard = [this] {
    for (QLineEdit* e : {OldPass, NewPass1, NewPass2, EMaXacNhan}) e->clear();
  };
  // When settle lets the leaving go ahead, the window is left as it is. Otherwise it is brought to
  // the front so the student sees what is held.
  if (typing::settle(S.dialogs, why, h)) return true;
  show();
  raise();
  activateWindow();
  return false;
}

void TFSVPass::OKBtnClick() {
  // Another student's record is on screen: this window's student is not
  // the one signed in.
  if (!S.hasStudent() || S.MaSV() != owner_) return say(passchange::kStudentChanged);
  try {
    // The server hashes the typed old password into MD5's Pass column. That hash is compared with
    // S.Pass, the hash kept at sign-in.
    step(QStringLiteral("Select dbo.FC_MD5: "),
         [&] { Session::reopen(MD5, passchange::oldPassHash(OldPass->text())); });
    // say() returns void, so `return say(...)` shows the message and leaves with the window open.
    // Each refusal in this method ends this way.
    if (MD5.FieldByName(QStringLiteral("Pass")).AsString() != S.Pass) return say(passchange::kOldWrong);
    // The local rules on the three boxes run before any server round trip; a refusal text, when
    // there is one, is shown as it is.
    if (auto refusal = passchange::newPassRefusal(OldPass->text(), NewPass1->text(), NewPass2->text()))
      return say(*refusal);

    // The server's rule and the stored password take the new one as typed.
    const QString maSV = S.MaSV();
    const QString newPass = NewPass1->text();
    Session::reopen(Q, passchange::checkNewPass(maSV, newPass));
    const QString kq = Q.FieldByName(QStringLiteral("KQ")).AsString();
    // KQ is the server's verdict on the new password, judged by the same rule that sign-in uses.
    if (!signin::strongEnough(kq)) return say(passchange::weakNewPassNotice(kq));

    const QString eMail = S.TLLSV.FieldByName(QStringLiteral("EMail1")).AsString();
    const bool first = firstChange();
    // Only the first change needs the mailed code. A code of only spaces counts as missing, yet
    // the code is sent as typed.
    if (first && EMaXacNhan->text().trimmed().isEmpty()) {
      EMaXacNhan->setFocus();
      return say(passchange::kCodeMissing);
    }
    Session::reopen(Q, first ? passchange::storeFirstPass(S.HostName, maSV, eMail, newPass, EMaXacNhan->text())
                             : passchange::storeNewPass(S.HostName, maSV, eMail, newPass));
    // Err 0 means the password was stored; any other value is a refusal whose reason is in
    // NoiDung.
    if (Q.FieldByName(QStringLiteral("Err")).AsInteger() == 0) {
      // The server ended this sign-in's verified state: the student signs in
      // again with the new password.
      S.ReadOnly = true;
      w_.LMatKhau->setText(passchange::kSignInAgain);
      w_.LThem->setText(passchange::kSignInAgain);
      // Disabling the change button and clearing the main window's password box leave nothing of
      // this sign-in to reuse.
      w_.DoiMatKhau->setEnabled(false);
      w_.EPass->clear();
      w_.enableChanges();
      say(Q.FieldByName(QStringLiteral("NoiDung")).AsString());
    } else {
      // Refused: the server's reason, and the window keeps what was typed
      // (a wrong or spent code is typed again).
      if (first) {
        EMaXacNhan->clear();
        EMaXacNhan->setFocus();
      } else {
        NewPass1->setFocus();
      }
      return say(Q.FieldByName(QStringLiteral("NoiDung")).AsString());
    }
    // Reached only after success; the refusals returned above leave the window open.
    close();
  } catch (const std::exception& e) {
    // Any failed call ends the attempt: the error is shown and the window closes, losing what was
    // typed.
    say(QString::fromUtf8(e.what()));
    close();
  }
}

TFSVPass* openPasswordChange(TFDangKy& main) {
  // Opened by sign-in for a student who proved the password: a window
  // still open for the previous student goes, with what was typed in it.
  if (main.FSVPass && (!main.S.hasStudent() || main.FSVPass->typingOwner() != main.S.MaSV())) {
    // A window with no student on record, or one opened for another student, is closed before a
    // new one is made; a window for the same student is reused as it is.
    TFSVPass* old = main.FSVPass;
    old->close();
    // The closed() connection normally clears the pointer already; this check clears it if that
    // has not happened.
    if (main.FSVPass == old) main.FSVPass = nullptr;
  }
  if (!main.FSVPass) {
    auto* window = new TFSVPass(main);
    main.FSVPass = window;
    // Closed means gone: the next opening makes a fresh window.
    QObject::connect(window, &TFSVPass::closed, &main, [&main, window] {
      // Comparing with this window means an older window closing never clears the pointer to a
      // newer one.
      if (main.FSVPass == window) main.FSVPass = nullptr;
    });
  }
  // Shown, raised and activated even when the window already existed, so opening it again brings
  // it to the front.
  main.FSVPass->show();
  main.FSVPass->raise();
  main.FSVPass->activateWindow();
  return main.FSVPass;
}

}  // namespace qzv::client
