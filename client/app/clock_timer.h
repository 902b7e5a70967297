/*
 * Wraps a repeating timer started through the Clock seam and keeps at most one timer id. start()
 * replaces any running timer, and stop() and the destructor release it, so the tick does not fire
 * after the object is gone.
 */
#pragma once
// A message-loop timer on the Clock seam, so that tests move time by hand.

#include <chrono>
#include <functional>
#include <optional>

#include "client/app/seams.h"

namespace qzv::client {

class ClockTimer {
 public:
  ClockTimer(Clock& clock, std::chrono::milliseconds interval, std::function<void()> tick)
      : clock_(clock), interval_(interval), tick_(std::move(tick)) {}
  ~ClockTimer() { stop(); }
  ClockTimer(const ClockTimer&) = delete;
  // Copying is forbidden because two objects holding the same id would both stop it.
  ClockTimer& operator=(const ClockTimer&) = delete;

  void start() {
    stop();
    id_ = clock_.startTimer(interval_, tick_);
  }
  void stop() {
    if (id_) clock_.stopTimer(*id_);
    id_.reset();
  }
  bool isActive() const { return id_.has_value(); }
  std::chrono::milliseconds interval() const { return interval_; }

 private:
  Clock& clock_;
  std::chrono::milliseconds interval_;
  std::function<void()> tick_;
  std::optional<Clock::TimerId> id_;
};

}  // namespace qzv::client
