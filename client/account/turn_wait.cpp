/*
 * Turns wait times and queue standing into the texts of the sign-in's turn wait display. WaitState
 * keeps the latest Turn and the elapsed time and composes the shown line from waited() and
 * standing().
 */
#include "client/account/turn_wait.h"

#include <QStringList>

namespace qzv::client::turnwait {

namespace {
const QString kDot = QStringLiteral(" · ");
}

QString waited(qint64 seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 60) return QStringLiteral("Đã chờ %1 giây").arg(seconds);
  // Whole minutes and the remaining seconds: 125 s gives "2 phút 5 giây".
  return QStringLiteral("Đã chờ %1 phút %2 giây").arg(seconds / 60).arg(seconds % 60);
}

QString expected(qint64 ms) {
  if (ms <= 0) return {};
  if (ms < 60'000) return QStringLiteral("dưới 1 phút");
  // Adding 30 s rounds to the nearest minute: 89,999 ms gives 1, 90,000 gives 2, and 3,570,000
  // gives 60, shown as "khoảng 1 giờ".
  const qint64 minutes = (ms + 30'000) / 60'000;
  if (minutes < 60) return QStringLiteral("khoảng %1 phút").arg(minutes);
  if (minutes % 60 == 0) return QStringLiteral("khoảng %1 giờ").arg(minutes / 60);
  return QStringLiteral("khoảng %1 giờ %2 phút").arg(minutes / 60).arg(minutes % 60);
}

QString standing(const Turn& t) {
  QStringList parts;
  if (t.place > 0) parts << QStringLiteral("Vị trí: %1").arg(t.place);
  if (const QString e = expected(t.expectedWaitMs); !e.isEmpty()) parts << QStringLiteral("Dự kiến: ") + e;
  return parts.join(kDot);
}

void WaitState::turn(const Turn& t) {
  turn_ = t;
  // Any word from the server shows the display at once, whatever the elapsed time.
  told_ = true;
}

void WaitState::elapsed(qint64 ms) { elapsedMs_ = ms; }

QString WaitState::text() const {
  // Seconds are truncated: 1,999 ms shows as 1 giây.
  QString s = kWaiting + QLatin1Char(' ') + waited(elapsedMs_ / 1000);
  if (const QString where = standing(turn_); !where.isEmpty()) s += kDot + where;
  return s;
}

}  // namespace qzv::client::turnwait
