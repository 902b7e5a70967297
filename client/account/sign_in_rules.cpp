/*
 * Builds the SQL text of the student sign-in (record lookup, password hashes and check, session
 * row, log-on and log-off) and the notices it shows, and holds the two pure checks applied to the
 * typed date and to the strength answer. Nothing here keeps state between calls.
 */
#include "client/account/sign_in_rules.h"

#include "client/app/statements.h"

namespace qzv::client::signin {

using sql::quoted;

bool dateOfBirthMatches(const QString& typed, const QString& stored) {
  const QString e = typed.trimmed();
  const QString s = stored.trimmed();
  // mid() past the end gives an empty string, and positions 2 and 5 are never compared, so
  // "05-09-2004" matches "05/09/2004" and two empty dates match each other.
  return e.mid(0, 2) == s.mid(0, 2) && e.mid(3, 2) == s.mid(3, 2) && e.mid(6, 4).trimmed() == s.mid(6, 4).trimmed();
}

// Only the first two characters count: "99" and "990" pass, while "9" and an empty answer fail.
bool strongEnough(const QString& kq) { return kq.left(2) == QStringLiteral("99"); }

QString studentRecord(const QString& code) {
  return QStringLiteral("Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV(") + quoted(code) + QLatin1Char(')');
}

QString logOff(qint64 idLogOn) { return QStringLiteral("Exec SP_SVDK_LogOff ") + QString::number(idLogOn); }

QString passNull(const QString& maSV) {
  return QStringLiteral("Select dbo.FC_MD5(") + quoted(maSV) + QStringLiteral(") as PassNull ");
}

QString passwordHashes(const QString& trimmedPassword, const QString& maSV) {
  return QStringLiteral("Select dbo.FC_MD5(") + quoted(trimmedPassword) + QStringLiteral(") as Pass,dbo.FC_MD5(") +
         quoted(maSV) + QStringLiteral(") as PassMaSV  ");
}

QString checkPass(const QString& maSV, const QString& untrimmedPassword) {
  return QStringLiteral("Select dbo.FC_CheckPass(") + quoted(maSV) + QStringLiteral(" ,") + quoted(untrimmedPassword) +
         QStringLiteral(",1) as KQ ");
}

QString sessionRowInsert(qint64 idConnect, const QString& maSV) {
  return QStringLiteral("Exec SP_SnapClient_Connect_SVDK_Insert ") + QString::number(idConnect) + QLatin1Char(',') +
         quoted(maSV);
}

QString logOn(const QString& maSV) { return QStringLiteral("Exec SP_SVDK_LogOn ") + quoted(maSV); }

QString unknownCode(const QString& code) {
  return QStringLiteral("Mã sinh viên ") + code + QStringLiteral(" không tồn tại!");
}

QString weakPasswordNotice(const QString& kq) {
  // The server's answer, the weakness line and kShouldChange, each on its own line, separated by
  // carriage returns.
  return kq + QLatin1Char('\r') + QStringLiteral("Mật khẩu yếu, không đảm bảo an toàn.") + QLatin1Char('\r') + kShouldChange;
}

}  // namespace qzv::client::signin
