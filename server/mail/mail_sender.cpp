/*
 * Runs a background thread that drains due outbox messages, then sleeps for the poll interval or
 * until stop() wakes it. runOnce claims one message at a time under a lease, hands it to deliver,
 * and marks it sent or failed. A failed message waits a delay that doubles per attempt up to an
 * hour, until maxAttempts is reached. mutex_ guards stopping_, and wake_ lets stop() cut the sleep
 * short.
 */
#include "server/mail/mail_sender.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/catalog/context.h"
#include "server/store/datetime_text.h"

namespace qzv::mail {

MailSender::MailSender(store::Database& db, SmtpSettings settings)
    : now(catalog::systemNow), db_(db), settings_(std::move(settings)) {}

MailSender::~MailSender() { stop(); }

// Starts at retrySeconds (at least 1) and doubles once for each earlier attempt, capped at 3600.
// With 30 s, attempts 1, 2 and 3 wait 30, 60 and 120 s. At attempt 8 the value reaches 3840 and is
// cut to 3600. The int64_t keeps the doubling from overflowing.
int MailSender::retryDelaySeconds(int attempt) const {
  int64_t d = std::max(1, settings_.retrySeconds);
  for (int i = 1; i < attempt && d < 3600; ++i) d *= 2;
  return static_cast<int>(std::min<int64_t>(d, 3600));
}

int MailSender::runOnce() {
  int attempts = 0;
  // A delivery can outlast the lease only by its own time-out.
  const int lease = settings_.timeoutSeconds * 2 + 30;
  // For example, a 20 s time-out gives a 70 s lease, during which no claim, from this sender or
  // another, takes the same message.
  while (auto m = claimNext(db_, now(), lease)) {
    ++attempts;
    try {
      deliver(settings_, MailMessage{m->to, m->subject, m->body});
      markSent(db_, m->id, now());
      spdlog::info("mail {}: sent (attempt {})", m->id, m->attempt);
    } catch (const std::exception& e) {
      // m->attempt already counts this try, because claimNext adds 1. With maxAttempts 3, the
      // third failure gives up.
      bool giveUp = m->attempt >= settings_.maxAttempts;
      markFailed(db_, m->id, e.what(), giveUp, store::plusSeconds(now(), retryDelaySeconds(m->attempt)));
      if (giveUp)
        spdlog::error("mail {}: given up after {} attempts: {}", m->id, m->attempt, e.what());
      else
        spdlog::warn("mail {}: attempt {} failed, retrying in {} s: {}", m->id, m->attempt,
                     retryDelaySeconds(m->attempt), e.what());
    }
    // stopping_ is checked after each message, so stop() lets the current delivery finish and then
    // ends the drain.
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) break;
  }
  return attempts;
}

// The lock is released while runOnce works, so stop() never waits on a delivery. The wait's
// predicate ends the loop without sleeping when stop() came during the round, and the poll
// interval never drops below 10 ms.
void MailSender::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    try {
      runOnce();
    } catch (const std::exception& e) {
      // The database may be away for a moment; the next round tries again.
      spdlog::error("mail sender: {}", e.what());
    }
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(std::max(10, settings_.pollMilliseconds)),
                   [this] { return stopping_; });
  }
}

// A second start() while the thread runs does nothing. stopping_ is reset so that a start after
// stop() runs again.
void MailSender::start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  thread_ = std::thread([this] { loop(); });
}

// The destructor also calls this. The join happens only if a thread was started, so stopping a
// sender that never started just sets the flag.
void MailSender::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace qzv::mail
