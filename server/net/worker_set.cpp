#include "server/net/worker_set.h"

#include <spdlog/spdlog.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "server/procs/password_pool.h"

namespace qzv::net {

namespace {
constexpr int kYield = 10;
}  // namespace

int WorkerSet::defaultThreads() {
  // Four a core: the store is synchronous, and a statement waiting for the
  // SQLite writer or a commit's sync holds its worker meanwhile.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return 4 * (cores > 0 ? cores : 1);
}

WorkerSet::WorkerSet(int threads, std::chrono::milliseconds newWait) : newWait_(newWait) {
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
    work_.push_back({std::move(work), std::chrono::steady_clock::now()});
  }
  cv_.notify_one();
}

void WorkerSet::postFirst(std::function<void()> work) {
  {
    std::lock_guard lock(m_);
    // Counts as old as the oldest: a newcomer's wait is not cut short by it.
    auto since = work_.empty() ? std::chrono::steady_clock::now() : work_.front().since;
    work_.push_front({std::move(work), since});
  }
  cv_.notify_one();
}

void WorkerSet::postNew(std::function<void()> work) {
  {
    std::lock_guard lock(m_);
    new_.push_back({std::move(work), std::chrono::steady_clock::now()});
  }
  cv_.notify_one();
}

int WorkerSet::queued() const {
  std::lock_guard lock(m_);
  return static_cast<int>(work_.size() + new_.size());
}

std::function<void()> WorkerSet::takeLocked() {
  const bool newcomer =
      !new_.empty() && (work_.empty() || new_.front().since + newWait_ <= work_.front().since);
  std::deque<Item>& from = newcomer ? new_ : work_;
  std::function<void()> w = std::move(from.front().work);
  from.pop_front();
  return w;
}

void WorkerSet::loop() {
  // A statement never waits here for a password slot it did not reserve:
  // a worker waiting on the password queue would hold up every call.
  procs::PasswordPool::neverWaitOnThisThread();
  pthread_setname_np(pthread_self(), "qzv-statement");
  // Statements yield the cores to password checks, which keep the
  // ordinary priority: each statement is short, while a check delayed
  // holds up every student queued behind it at the opening hour.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, std::min(19, nice + kYield));
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !work_.empty() || !new_.empty(); });
    if (work_.empty() && new_.empty()) return;
    std::function<void()> w = takeLocked();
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
