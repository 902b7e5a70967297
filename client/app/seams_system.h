#pragma once
// The computer's own clock and Qt's message-loop timers.

#include <map>
#include <memory>

#include "client/app/seams.h"

class QTimer;

namespace qzv::client {

class SystemClock : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  QDateTime now() const override;
  TimerId startTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
  void stopTimer(TimerId id) override;

 private:
  std::map<TimerId, std::unique_ptr<QTimer>> timers_;
  TimerId next_ = 1;
};

}  // namespace qzv::client
