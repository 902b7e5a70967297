#pragma once
// What the student sees while the sign-in's password check waits its turn
// in the server's queue: the texts, the waits as words, and when the
// display shows at all (an answer that comes at once shows nothing).

#include <QString>

#include "client/data/data_service.h"

namespace qzv::client::turnwait {

inline const QString kWaiting = QStringLiteral("Đang chờ đến lượt kiểm tra mật khẩu…");
inline const QString kCancel = QStringLiteral("Hủy");
// Without word from the server the display shows after this long.
inline constexpr qint64 kShowAfterMs = 700;

// "Đã chờ 12 giây", "Đã chờ 2 phút 5 giây".
QString waited(qint64 seconds);
// The server's estimate in words: "dưới 1 phút", "khoảng 2 phút",
// "khoảng 1 giờ 5 phút"; empty when unknown (0 or less).
QString expected(qint64 ms);
// "Vị trí: 123 · Dự kiến: khoảng 2 phút", each part only when known.
QString standing(const Turn& t);

// The display's state for one wait.
class WaitState {
 public:
  // The server told where the call stands.
  void turn(const Turn& t);
  // Time since the wait began (the display's one-second timer).
  void elapsed(qint64 ms);

  bool shown() const { return told_ || elapsedMs_ >= kShowAfterMs; }
  // The one line shown: kWaiting, the seconds waited and the standing.
  QString text() const;
  const Turn& lastTurn() const { return turn_; }

 private:
  Turn turn_;
  bool told_ = false;
  qint64 elapsedMs_ = 0;
};

}  // namespace qzv::client::turnwait
