#pragma once
// The student sign-in of the main window's sign-in bar ("Đồng ý"): closes
// the previous logon, opens the student record, checks the date of birth
// and the password by the server's hashes, and opens the student's lists as
// far as the checks allow. Only a verified password clears ReadOnly. The
// password check waits its turn in the server's queue with the waiting
// display shown and the window live.

#include <QString>

namespace qzv::client {

class TFDangKy;

class SignIn {
 public:
  explicit SignIn(TFDangKy& w) : w_(w) {}
  // One press of "Đồng ý". Errors of the steps that cannot go on are raised
  // with their step's prefix. False when the attempt was ended while its
  // password check waited (another sign-in, the window closing): nothing
  // more may be touched, the window may be gone.
  bool run();
  // The password check waiting its turn is for exactly this typing.
  bool waitingFor(const QString& code, const QString& date, const QString& password) const;

 private:
  void commonEnd();
  TFDangKy& w_;
  // The typing of the attempt whose password check waits.
  QString waitCode_, waitDate_, waitPassword_;
};

}  // namespace qzv::client
