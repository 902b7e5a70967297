/*
 * Builds the SQL text the password recovery window sends (quota check, one-time code mail, reset)
 * and its Vietnamese messages, and holds the character filters and length rule of its two code
 * boxes. Every function is a pure string or character test with no shared state. Values reach the
 * statements through quoted, except the one-time code in the mail body, which sits inside a
 * hand-built N'...' literal.
 */
#include "client/account/password_recovery.h"

#include "client/app/statements.h"

namespace qzv::client::recovery {

using sql::quoted;

QString quotaCheck(const QString& maSV) {
  return QStringLiteral("Select dbo.FC_ResetPass_QuaSL(") + quoted(maSV) + QStringLiteral(" ,1) as KQ ");
}

QString mailOneTimeCode(const QString& maOTP, int minutes, const QString& hostName, const QString& maSV,
                        const QString& eMail) {
  // The code is spliced into the N'...' literal below rather than passed through quoted, so each
  // single quote is doubled by hand to keep the literal closed.
  QString maOtp = maOTP;
  maOtp.replace(QLatin1Char('\''), QStringLiteral("''"));
  // The batch sets @ND to the code line, then a CR LF (char(13)+char(10)), then the lifetime line,
  // and passes @ND to the mail procedure as its body.
  return QStringLiteral("Declare @ND nvarchar(1000)") + QStringLiteral("Select @ND=") + QLatin1Char('\t') +
         QStringLiteral("N'Mã số OTP để thay đổi mật khẩu  = ") + maOtp +
         QStringLiteral("'+char(13)+char(10)+N'(Mã OTP có hiệu lực trong ") + QString::number(minutes) +
         QStringLiteral(" phút)'") + QStringLiteral("Exec USP_Mail_Send @Loai=1,") + QStringLiteral("@HostName=") +
         quoted(hostName) + QLatin1Char(',') + QStringLiteral("@NguoiNhan=") + quoted(maSV) + QLatin1Char(',') +
         QStringLiteral("@MailNhan =") + quoted(eMail) + QLatin1Char(',') +
         QStringLiteral("@ChuDe =N'Mã số thay đổi mật khẩu',") + QStringLiteral("@NoiDung = @ND");
}

QString resetPass(const QString& hostName, const QString& maSV, const QString& eMail, const QString& typedOTP) {
  return QStringLiteral("Exec USP_PassSV_Reset @Loai=1,") + QStringLiteral("@HostName=") + quoted(hostName) +
         QLatin1Char(',') + QStringLiteral("@MaSV =") + quoted(maSV) + QLatin1Char(',') + QStringLiteral("@EMail =") +
         quoted(eMail) + QStringLiteral(",@MaOTP=") + quoted(typedOTP);
}

QString invalidTryAgain(const QString& noiDung) {
  // With no server reason the text is kInvalid alone; otherwise the reason follows after a
  // carriage return.
  return noiDung.isEmpty() ? kInvalid : kInvalid + QLatin1Char('\r') + noiDung;
}

QString sendQuestion(const QString& eMail) { return QStringLiteral("Gửi mã OTP đến Email ") + eMail; }

QString resetQuestion(const QString& eMail) { return QStringLiteral("Cập nhật Mật khẩu và gửi đến ") + eMail; }

QString remaining(int seconds) { return QStringLiteral("Còn ") + QString::number(seconds) + QStringLiteral(" giây"); }

namespace {
bool hexDigit(QChar c) {
  // Only uppercase A-F count, so a typed 'a' is refused by both boxes.
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}
}  // namespace

bool codeCharAccepted(QChar c) { return c == QLatin1Char('\b') || hexDigit(c); }

bool otpCharAccepted(QChar c) {
  return c == QLatin1Char('\b') || c == QChar(17) || c == QLatin1Char('V') || hexDigit(c);
}

// One character short of the trimmed code is enough: a 12-character code accepts 11 typed
// characters. An empty code gives -1, so any text passes.
bool longEnough(const QString& typed, const QString& code) { return typed.length() >= code.trimmed().length() - 1; }

}  // namespace qzv::client::recovery
