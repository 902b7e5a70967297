#include "server/net/worker_set.h"

#include <spdlog/spdlog.h>

#include "server/procs/password_pool.h"

namespace qzv::net {

int WorkerSet::defaultThreads() {
  // Four a core: the store is synchronous, and a statement waiting for the
  // SQLite writer or a commit's sync holds its worker meanwhile.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return 4 * (cores > 0 ? cores : 1);
}

WorkerSet::WorkerSet(int threads) {
  if (threads < 1) threads = defaultThreads();
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
}

WorkerSet::~WorkerSet() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerSet::post(std::function<void()> work) {
  {
    std::lock_guard lock(m_);
    work_.push_back(std::move(work));
  }
  cv_.notify_one();
}

void WorkerSet::postFirst(std::function<void()> work) {
  {
    std::lock_guard lock(m_);
    work_.push_front(std::move(work));
  }
  cv_.notify_one();
}

int WorkerSet::queued() const {
  std::lock_guard lock(m_);
  return static_cast<int>(work_.size());
}

void WorkerSet::loop() {
  // A statement never waits here for a password slot it did not reserve:
  // a worker waiting on the password queue would hold up every call.
  procs::PasswordPool::neverWaitOnThisThread();
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !work_.empty(); });
    if (work_.empty()) return;
    std::function<void()> w = std::move(work_.front());
    work_.pop_front();
    lock.unlock();
    try {
      w();
    } catch (const std::exception& e) {
      spdlog::error("statement worker: {}", e.what());
    }
    w = nullptr;
    lock.lock();
  }
}

}  // namespace qzv::net
