#pragma once
// The password change window: the old password checked against the hash
// sign-in kept, the new one twice, the server's strength rule, then the
// server stores it and the student signs in again. Opened by sign-in (an
// initial or weak password) and by "Đổi mật khẩu"; one at a time, destroyed
// when closed.

#include <QDialog>

#include "client/app/typing.h"
#include "client/data/remote_dataset.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qzv::client {

class Session;
class TFDangKy;

class TFSVPass : public QDialog, public typing::HoldsTyping {
  Q_OBJECT
 public:
  explicit TFSVPass(TFDangKy& main);

  // Scratch queries of this window, on the main window's connection.
  RemoteDataset Q, MD5;

  QLineEdit* DBEdit2 = nullptr;  // MaSV
  QLineEdit* DBEdit1 = nullptr;  // HoTen
  QLineEdit* OldPass = nullptr;
  QLineEdit* NewPass1 = nullptr;
  QLineEdit* NewPass2 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // The first change only: a code from the mailbox on record or the faculty.
  QGroupBox* GMaXacNhan = nullptr;
  QPushButton* BGuiMa = nullptr;
  QLineEdit* EMaXacNhan = nullptr;

  void OKBtnClick();
  void BGuiMaClick();
  // The student is still on the initial password.
  bool firstChange() const;
  // Escape and "Cancel" close the window (which destroys it).
  void reject() override { close(); }

  // The student the window was opened for: it changes their password only.
  QString typingOwner() const override { return owner_; }
  void dismiss() override { close(); }
  // Passwords are never sent without OK: asked about or dropped.
  bool postTypingBeforeLeaving(typing::Leaving why) override;
  // Something is typed in the window.
  bool typed() const;

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void showStudent();
  void say(const QString& text);
  TFDangKy& w_;
  Session& S;
  QString owner_;
};

// Creates the window if there is none and shows it (not modal); a window
// still open for another student is dropped first.
TFSVPass* openPasswordChange(TFDangKy& main);

}  // namespace qzv::client
