#pragma once
// The password recovery window's rules and statements: the quota check, the
// two codes, the one-time code's mail, the reset, the key filters of the two
// code boxes, the buttons' enable rules and the countdown texts.

#include <QString>

namespace qzv::client::recovery {

inline const QString kCaption = QStringLiteral("Khôi phục Mật khẩu!!!");
inline const QString kTitle = QStringLiteral("KHÔI PHỤC MẬT KHẨU");
inline const QString kCodeWrong = QStringLiteral("Mã xác nhận chưa đúng!!");
inline const QString kInvalid = QStringLiteral("Không hợp lệ!!!");
inline const QString kExpired = QStringLiteral("Đã hết thời gian cho phép! Làm lại!!!");
inline const QString kTimeUp = QStringLiteral("Hết giờ");
// The quota check's answer that lets the recovery start (exactly).
inline const QString kQuotaOk = QStringLiteral("OK");
// Prefix of a failed code statement (either code).
inline const QString kCodePrefix = QStringLiteral("Select left(newID(),5): ");

// May this student start a recovery: "OK" or the server's reason.
QString quotaCheck(const QString& maSV);
// A fresh 12-character code (the code on screen and the one-time code).
inline const QString kNewCode = QStringLiteral("Select right(newID(),12) as KQ ");
// One batch: the message body with the one-time code and its lifetime, then
// the mail to the student's address.
QString mailOneTimeCode(const QString& maOTP, int minutes, const QString& hostName, const QString& maSV,
                        const QString& eMail);
// The reset with the one-time code the student typed back, which the server
// checks against the one it mailed.
QString resetPass(const QString& hostName, const QString& maSV, const QString& eMail, const QString& typedOTP);

// The reset's refusal of a mistyped one-time code that still has tries:
// the student types it again while the countdown runs.
inline constexpr qint64 kTryAgain = 11;
inline bool mayTryAgain(qint64 err) { return err == kTryAgain; }
// "Không hợp lệ!!!", then the server's reason (how many tries are left).
QString invalidTryAgain(const QString& noiDung);

QString sendQuestion(const QString& eMail);
QString resetQuestion(const QString& eMail);
// "Còn N giây".
QString remaining(int seconds);

// Characters the code box takes: backspace, 0-9, A-F.
bool codeCharAccepted(QChar c);
// Characters the one-time code box takes: backspace, control character 17,
// 0-9, A-F and V.
bool otpCharAccepted(QChar c);

// "Send To Email" (and OK, with the countdown running) are offered one
// character short of the code already.
bool longEnough(const QString& typed, const QString& code);

}  // namespace qzv::client::recovery
