#include "server/procs/password_pool.h"

#include <thread>

#include "server/store/connection.h"
#include "server/store/password_hash.h"

namespace qzv::procs {

int PasswordPool::defaultWorkers() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores > 1 ? cores - 1 : 1;
}

PasswordPool& PasswordPool::instance() {
  static PasswordPool pool(defaultWorkers(), 16);
  return pool;
}

PasswordPool::PasswordPool(int workers, int queue) : workers_(workers < 1 ? 1 : workers), queue_(queue < 0 ? 0 : queue) {}

PasswordPool::~PasswordPool() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  queued_.notify_all();
  for (auto& t : threads_) t.join();
}

void PasswordPool::configure(int workers, int queue) {
  std::lock_guard lock(m_);
  workers_ = workers < 1 ? 1 : workers;
  queue_ = queue < 0 ? 0 : queue;
  peak_ = active_;
  // Workers beyond the new count finish their check and then stay idle.
  queued_.notify_all();
}

void PasswordPool::workerLoop(size_t index) {
  store::Argon2Scratch scratch;
  std::unique_lock lock(m_);
  for (;;) {
    queued_.wait(lock, [&] { return stop_ || (!tasks_.empty() && index < static_cast<size_t>(workers_)); });
    if (stop_) return;
    Task* task = tasks_.front();
    tasks_.pop_front();
    --places_;
    ++active_;
    if (active_ > peak_) peak_ = active_;
    lock.unlock();
    try {
      (*task->work)(scratch);
    } catch (...) {
      task->error = std::current_exception();
    }
    lock.lock();
    --active_;
    task->done = true;
    task->finished.notify_one();
  }
}

void PasswordPool::run(const Work& work, const std::function<bool()>& admitted) {
  {
    std::lock_guard lock(m_);
    if (active_ + places_ >= workers_ + queue_)
      throw store::StoreError(store::StoreError::Kind::Busy, "password checks: queue full");
    ++places_;
    while (threads_.size() < static_cast<size_t>(workers_))
      threads_.emplace_back([this, i = threads_.size()] { workerLoop(i); });
  }
  bool go = true;
  try {
    if (admitted) go = admitted();
  } catch (...) {
    std::lock_guard lock(m_);
    --places_;
    throw;
  }
  Task task{&work};
  std::unique_lock lock(m_);
  if (!go) {
    --places_;
    return;
  }
  tasks_.push_back(&task);
  queued_.notify_all();
  task.finished.wait(lock, [&] { return task.done; });
  if (task.error) std::rethrow_exception(task.error);
}

bool PasswordPool::verify(const std::string& encodedHash, std::string_view password) {
  bool ok = false;
  run([&](store::Argon2Scratch& scratch) { ok = verifyWith(scratch, encodedHash, password); });
  return ok;
}

bool PasswordPool::verifyWith(store::Argon2Scratch& scratch, const std::string& encodedHash,
                              std::string_view password) {
  {
    std::lock_guard lock(m_);
    ++runs_;
  }
  return store::verifyPassword(encodedHash, password, &scratch);
}

std::string PasswordPool::hash(std::string_view password) {
  // The salt is drawn here: OpenSSL's per-thread random state then lives on
  // the caller's thread, not on a worker that outlasts OpenSSL's clean-up.
  const std::string salt = store::newSalt();
  std::string out;
  run([&](store::Argon2Scratch&) { out = store::hashPasswordWithSalt(password, salt); });
  return out;
}

int PasswordPool::active() const {
  std::lock_guard lock(m_);
  return active_;
}

int64_t PasswordPool::verifications() const {
  std::lock_guard lock(m_);
  return runs_;
}

int PasswordPool::peakActive() const {
  std::lock_guard lock(m_);
  return peak_;
}

int PasswordPool::waiting() const {
  std::lock_guard lock(m_);
  return places_;
}

}  // namespace qzv::procs
