#include "server/procs/password_pool.h"

#include <chrono>
#include <thread>

#include "server/store/connection.h"
#include "server/store/password_hash.h"

namespace qzv::procs {
namespace {
constexpr auto kMaxWait = std::chrono::seconds(10);
}

int PasswordPool::defaultWorkers() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores > 1 ? cores - 1 : 1;
}

PasswordPool& PasswordPool::instance() {
  static PasswordPool pool(defaultWorkers(), 16);
  return pool;
}

PasswordPool::PasswordPool(int workers, int queue) : workers_(workers < 1 ? 1 : workers), queue_(queue < 0 ? 0 : queue) {}

void PasswordPool::configure(int workers, int queue) {
  std::lock_guard lock(m_);
  workers_ = workers < 1 ? 1 : workers;
  queue_ = queue < 0 ? 0 : queue;
  peak_ = active_;
  cv_.notify_all();
}

void PasswordPool::run(const std::function<void(store::Argon2Scratch&)>& work) {
  size_t slot = 0;
  {
    std::unique_lock lock(m_);
    if (active_ >= workers_) {
      if (waiting_ >= queue_) throw store::StoreError(store::StoreError::Kind::Busy, "password checks: queue full");
      ++waiting_;
      bool free = cv_.wait_for(lock, kMaxWait, [&] { return active_ < workers_; });
      --waiting_;
      if (!free) throw store::StoreError(store::StoreError::Kind::Busy, "password checks: no worker free");
    }
    ++active_;
    if (active_ > peak_) peak_ = active_;
    while (slot < slotBusy_.size() && slotBusy_[slot]) ++slot;
    if (slot == slotBusy_.size()) {
      slotBusy_.push_back(false);
      scratch_.emplace_back();
    }
    slotBusy_[slot] = true;
  }
  struct Release {
    PasswordPool& p;
    size_t slot;
    ~Release() {
      std::lock_guard lock(p.m_);
      --p.active_;
      p.slotBusy_[slot] = false;
      p.cv_.notify_one();
    }
  } release{*this, slot};
  work(scratch_[slot]);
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
  std::string out;
  run([&](store::Argon2Scratch&) { out = store::hashPassword(password); });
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
  return waiting_;
}

}  // namespace qzv::procs
