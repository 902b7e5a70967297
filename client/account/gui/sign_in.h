#pragma once
// The student sign-in of the main window's sign-in bar ("Đồng ý"): closes
// the previous logon, opens the student record, checks the date of birth
// and the password by the server's hashes, and opens the student's lists as
// far as the checks allow. Only a verified password clears ReadOnly.

namespace qzv::client {

class TFDangKy;

class SignIn {
 public:
  explicit SignIn(TFDangKy& w) : w_(w) {}
  // One press of "Đồng ý". Errors of the steps that cannot go on are raised
  // with their step's prefix.
  void run();

 private:
  void commonEnd();
  TFDangKy& w_;
};

}  // namespace qzv::client
