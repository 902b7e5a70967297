#pragma once
// Argon2id verifications take tens of milliseconds and about 19 MiB each.
// They run on a bounded pool so that a sign-in storm can neither starve the
// other statements of CPU nor exhaust memory: at most `workers` at a time,
// at most `queue` waiting; beyond that the caller gets "busy" at once.
//
// The workers are threads of their own that take the queued checks one
// after another: in a storm a worker goes straight on to the next check
// instead of waking a waiting caller's thread to run it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/store/password_hash.h"

namespace qzv::procs {

class PasswordPool {
 public:
  // The one pool of the process.
  static PasswordPool& instance();

  PasswordPool(int workers, int queue);
  ~PasswordPool();
  PasswordPool(const PasswordPool&) = delete;
  PasswordPool& operator=(const PasswordPool&) = delete;
  void configure(int workers, int queue);

  using Work = std::function<void(store::Argon2Scratch&)>;
  // Takes a place (throws store::StoreError, Busy, when the workers and the
  // queue are full), then runs `admitted` on the calling thread and, unless
  // it returns false, `work` on a worker with that worker's scratch memory.
  // Returns once the work is done; an exception it throws is rethrown here.
  void run(const Work& work, const std::function<bool()>& admitted = {});
  bool verify(const std::string& encodedHash, std::string_view password);
  // A check inside run(), with that worker's scratch.
  bool verifyWith(store::Argon2Scratch& scratch, const std::string& encodedHash, std::string_view password);
  // A new Argon2id hash, on the same workers: it costs as much as a check.
  std::string hash(std::string_view password);

  int active() const;
  int waiting() const;
  // Checks run so far, and the most that ever ran at once.
  int64_t verifications() const;
  int peakActive() const;

  // Default workers: one less than the cores, at least one.
  static int defaultWorkers();

 private:
  struct Task {
    const Work* work;
    bool done = false;
    std::exception_ptr error;
    std::condition_variable finished;
  };
  void workerLoop(size_t index);

  mutable std::mutex m_;
  std::condition_variable queued_;  // a task waits, a worker is wanted, or stop
  int workers_;
  int queue_;
  int active_ = 0;
  int places_ = 0;  // admitted and not yet taken by a worker
  int peak_ = 0;
  int64_t runs_ = 0;
  bool stop_ = false;
  std::deque<Task*> tasks_;
  // A worker keeps its scratch: the memory of verifications stays at
  // workers x their memory cost, reused from one check to the next.
  std::vector<std::thread> threads_;
};

}  // namespace qzv::procs
