#pragma once
// Pure pieces of the student sign-in: the date-of-birth rule, the
// statements it sends and the texts it shows.

#include <QString>

namespace qzv::client::signin {

// E is the typed date, S the record's (dd/mm/yyyy), both trimmed by the
// caller or not: day (characters 1-2), month (4-5) and year (7-10, trimmed)
// must be the same texts. No date arithmetic: "05/09/2004" does not match
// "5/9/2004".
bool dateOfBirthMatches(const QString& typed, const QString& stored);

// The strength answer is acceptable when it begins with "99".
bool strongEnough(const QString& kq);

QString studentRecord(const QString& code);
QString logOff(qint64 idLogOn);
QString passNull(const QString& maSV);
QString passwordHashes(const QString& trimmedPassword, const QString& maSV);
QString checkPass(const QString& maSV, const QString& untrimmedPassword);
QString sessionRowInsert(qint64 idConnect, const QString& maSV);
QString logOn(const QString& maSV);

QString unknownCode(const QString& code);
inline const QString kWrongDate = QStringLiteral("Không đúng ngày tháng năm sinh!");
inline const QString kWrongPassword = QStringLiteral("Sai mật khẩu!");
inline const QString kWrongPasswordLabel = QStringLiteral("Mật khẩu sai!!");
inline const QString kWrongPasswordReason = QStringLiteral("Lý do không cho đăng ký (Sai mật khẩu)");
inline const QString kMustChange = QStringLiteral("Bạn cần phải đổi mật khẩu trước khi sử dụng!");
inline const QString kMustChangeLabel = QStringLiteral("Phải đổi Mật khẩu!!");
inline const QString kMustChangeReason = QStringLiteral("Lý do không cho đăng ký (Phải đổi mật khẩu)");
inline const QString kShouldChange = QStringLiteral("Bạn cần nên đổi mật khẩu trước khi sử dụng!");
QString weakPasswordNotice(const QString& kq);
inline const QString kPasswordLabel = QStringLiteral("Mật khẩu:");
inline const QString kAddReasonCaption = QStringLiteral("Lý do Thêm không được (nếu có)");

}  // namespace qzv::client::signin
