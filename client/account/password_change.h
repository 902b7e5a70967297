#pragma once
// The password change window's rules and statements: the checks on the
// typed passwords, the strength check and the store, and its texts.

#include <optional>

#include <QString>

namespace qzv::client::passchange {

inline const QString kCaption = QStringLiteral("Thay đổi mật khẩu sinh viên");
// Caption of the system message box both password windows use.
inline const QString kMessageCaption = QStringLiteral("Phần mềm Quản lý đào tạo");

inline const QString kOldWrong = QStringLiteral("Mật khẩu cũ không đúng!");
inline const QString kNewDiffer = QStringLiteral("Mật khẩu mới chưa đúng!");
inline const QString kNewEmpty = QStringLiteral("Mật khẩu mới phải khác null!");
inline const QString kNewSameAsOld = QStringLiteral("Mật khẩu mới phải khác Mật khẩu cũ!");
// The window's student is not the one whose record is on screen.
inline const QString kStudentChanged =
    QStringLiteral("Sinh viên đăng nhập đã thay đổi: mật khẩu của sinh viên trong cửa sổ này không được đổi.");
// What the main window says after a stored change.
inline const QString kSignInAgain = QStringLiteral("Nhập lại mật khẩu mới");

// Hash of the old password as typed (trimmed), compared with the one sign-in
// kept.
QString oldPassHash(const QString& oldPass);
// The server's strength rule for a new password (mode 2), as typed.
QString checkNewPass(const QString& maSV, const QString& newPass);
// Stores the new password, as typed.
QString storeNewPass(const QString& hostName, const QString& maSV, const QString& eMail, const QString& newPass);

// Leaving the initial password needs a code: mailed to the address on
// record ("Gửi mã"), or an activation code from the faculty.
inline const QString kSendCode = QStringLiteral("Gửi mã");
inline const QString kCodeLabel = QStringLiteral("Mã xác nhận");
inline const QString kFirstPasswordTitle = QStringLiteral("Đổi mật khẩu lần đầu");
inline const QString kFirstPasswordHint = QStringLiteral(
    "Bấm \"Gửi mã\" để nhận mã xác nhận qua email trong hồ sơ, rồi nhập mã đó vào ô bên dưới. "
    "Nếu hồ sơ chưa có email, hãy nhập mã kích hoạt do Phòng Đào tạo cấp.");
inline const QString kCodeMissing =
    QStringLiteral("Hãy nhập mã xác nhận nhận được qua email (hoặc mã kích hoạt do Phòng Đào tạo cấp).");

// The stored hash is the student code's: the first password change.
bool onInitialPassword(const QString& pass, const QString& passMaSV);
// The first change: the new password with the code typed back.
QString storeFirstPass(const QString& hostName, const QString& maSV, const QString& eMail, const QString& newPass,
                       const QString& code);

// The checks after the old password matched, in order; the message of the
// first that fails, or nothing. The two entries compare trimmed.
std::optional<QString> newPassRefusal(const QString& oldPass, const QString& newPass1, const QString& newPass2);

// The weak-password notice for the strength answer `kq`.
QString weakNewPassNotice(const QString& kq);

}  // namespace qzv::client::passchange
