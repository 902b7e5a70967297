/*
 * Builds fixed texts for the main window and holds two small rules: which server address to use,
 * and whether a registration window is open. Multi-line texts join their lines with a lone
 * carriage return; screenLines turns these into line feeds for Qt labels.
 */
#include "client/app/session_rules.h"

#include "client/build_settings.h"

namespace qzv::client {

ConnectionSettings serverConnection(const QString& hostName) {
  ConnectionSettings s;
  // "LocalHost" on the server's own machine.
  s.host = hostName == QString::fromUtf8(build::kServerMachine) ? QStringLiteral("127.0.0.1")
                                                                  : QString::fromUtf8(build::kServerAddress);
  s.port = build::kServerPort;
  return s;
}

namespace {
QString notice(const QString& lastLine) {
  // Three fixed lines and lastLine, joined by '\r' with no trailing return.
  return QStringLiteral("1. PC sai thời gian: Cập nhật lại ngày tháng") + QLatin1Char('\r') +
         QStringLiteral("2. Server không chạy: Báo quản trị mạng") + QLatin1Char('\r') +
         QStringLiteral("3. Đã thay đổi phiên bản: Cập nhật phiên bản mới") + QLatin1Char('\r') + lastLine;
}
}  // namespace

QString connectNoticeAtCreate() { return notice(QStringLiteral("Liên hệ tác giả: 0900.11.22.33 để được tư vấn!!!")); }

QString connectNoticeAtShow() { return notice(QStringLiteral("Liên hệ tác giả  để được tư vấn!!!")); }

QString mainWindowCaption(const QString& hostName) {
  return QStringLiteral("Phần mềm Đăng ký học phần của Sinh viên Trường Đại học Kelvora (15/07/2023)MAC:") + hostName;
}

QString expiryText(int minutes) {
  // Example: expiryText(30) gives two lines, the first with 30 written in decimal.
  return QStringLiteral("Mỗi lần chạy chương trình chỉ cho phép tối đa ") + QString::number(minutes) +
         QStringLiteral(" phút.") + QLatin1Char('\r') +
         QStringLiteral("Thời gian lần này đã hết, vui lòng chạy lại (nếu cần)!");
}

QString screenLines(const QString& text) {
  QString t = text;
  // The "\r\n" pairs must go first. Otherwise each pair would become "\n\n" and show a blank line.
  // Example: "a\r\nb\rc" becomes "a\nb\nc".
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

bool windowOpen(const QDateTime& start, const QDateTime& end, const QDateTime& now) {
  // An invalid start, end or current time, such as a null QDateTime, makes the window count as
  // closed.
  if (!start.isValid() || !end.isValid() || !now.isValid()) return false;
  // Both ends count as open: now equal to end still returns true.
  return start <= now && now <= end;
}

}  // namespace qzv::client
