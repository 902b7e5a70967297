/*
 * Builds the SQL text of the password change window's server calls and holds its local checks on
 * the typed entries. Each value enters a statement through sql::quoted, and the first-change store
 * is the ordinary store with the code appended as one more parameter.
 */
#include "client/account/password_change.h"

#include "client/app/statements.h"

namespace qzv::client::passchange {

using sql::quoted;

QString oldPassHash(const QString& oldPass) {
  return QStringLiteral("Select dbo.FC_MD5(") + quoted(oldPass.trimmed()) + QStringLiteral(") as Pass ");
}

QString checkNewPass(const QString& maSV, const QString& newPass) {
  return QStringLiteral("Select dbo.FC_CheckPass(") + quoted(maSV) + QStringLiteral(" ,") + quoted(newPass) +
         QStringLiteral(",2) as KQ ");
}

QString storeNewPass(const QString& hostName, const QString& maSV, const QString& eMail, const QString& newPass) {
  return QStringLiteral("Exec USP_PassSV_Reset @Loai=2,") + QStringLiteral("@HostName=") + quoted(hostName) +
         QLatin1Char(',') + QStringLiteral("@MaSV =") + quoted(maSV) + QLatin1Char(',') + QStringLiteral("@EMail =") +
         quoted(eMail) + QLatin1Char(',') + QStringLiteral("@PassNew=") + quoted(newPass);
}

// An empty stored hash never counts as the initial password, even when the student code's hash is
// empty too.
bool onInitialPassword(const QString& pass, const QString& passMaSV) { return !pass.isEmpty() && pass == passMaSV; }

QString storeFirstPass(const QString& hostName, const QString& maSV, const QString& eMail, const QString& newPass,
                       const QString& code) {
  // Appending works because storeNewPass ends on its last parameter with nothing after it; only
  // the code is trimmed here, the new password goes as typed.
  return storeNewPass(hostName, maSV, eMail, newPass) + QStringLiteral(",@MaOTP=") + quoted(code.trimmed());
}

// Order picks the message: entries "a" and "b" give kNewDiffer even if one equals the old
// password, while two blank entries pass that test and give kNewEmpty.
std::optional<QString> newPassRefusal(const QString& oldPass, const QString& newPass1, const QString& newPass2) {
  const QString n1 = newPass1.trimmed();
  if (n1 != newPass2.trimmed()) return kNewDiffer;
  if (n1.isEmpty()) return kNewEmpty;
  if (n1 == oldPass.trimmed()) return kNewSameAsOld;
  return std::nullopt;
}

QString weakNewPassNotice(const QString& kq) {
  return kq + QLatin1Char('\r') + QStringLiteral("Mật khẩu yếu, không đảm bảo an toàn.") + QLatin1Char('\r') +
         QStringLiteral("Bạn cần có mật khẩu >7 ký tự, không có ký tự dễ đoán!");
}

}  // namespace qzv::client::passchange
