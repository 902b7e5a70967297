#pragma once
// The password change window: the old password checked against the hash
// sign-in kept, the new one twice, the server's strength rule, then the
// server stores it and the student signs in again. Opened by sign-in (an
// initial or weak password) and by "Đổi mật khẩu"; one at a time, destroyed
// when closed.

#include <QDialog>

#include "client/data/remote_dataset.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qzv::client {

class Session;
class TFDangKy;

class TFSVPass : public QDialog {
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
};

// Creates the window if there is none and shows it (not modal).
TFSVPass* openPasswordChange(TFDangKy& main);

}  // namespace qzv::client
