/*
 * Implements the real Clock. now reads the computer's local time. startTimer creates a repeating
 * QTimer, keeps it in timers_ under an id that only grows, and runs tick from the message loop on
 * each timeout.
 */
#include "client/app/seams_system.h"

#include <QTimer>

namespace qzv::client {

SystemClock::SystemClock() = default;
SystemClock::~SystemClock() = default;

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

Clock::TimerId SystemClock::startTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
  // The timer has no Qt parent; timers_ owns it, so it is destroyed with the SystemClock.
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(interval);
  QObject::connect(timer.get(), &QTimer::timeout, std::move(tick));
  timer->start();
  const TimerId id = next_++;
  timers_[id] = std::move(timer);
  return id;
}

void SystemClock::stopTimer(TimerId id) {
  auto it = timers_.find(id);
  // Unknown or already stopped ids are ignored.
  if (it == timers_.end()) return;
  it->second->stop();
  // Deleted later: a timer may be stopped from its own tick.
  it->second.release()->deleteLater();
  timers_.erase(it);
}

}  // namespace qzv::client
