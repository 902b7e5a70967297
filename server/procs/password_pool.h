#pragma once
// Argon2id verifications take tens of milliseconds and about 19 MiB each.
// They run on a bounded pool so that a sign-in storm can neither starve the
// other statements of CPU nor exhaust memory: at most `workers` at a time,
// at most `queue` waiting; beyond that the caller gets "busy" at once.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/password_hash.h"

namespace qzv::procs {

class PasswordPool {
 public:
  // The one pool of the process.
  static PasswordPool& instance();

  PasswordPool(int workers, int queue);
  void configure(int workers, int queue);

  // Runs `work` when a worker is free, with that worker's scratch memory;
  // throws store::StoreError (Busy) when the queue is full or no worker
  // frees within the wait limit.
  void run(const std::function<void(store::Argon2Scratch&)>& work);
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
  mutable std::mutex m_;
  std::condition_variable cv_;
  int workers_;
  int queue_;
  int active_ = 0;
  int waiting_ = 0;
  int peak_ = 0;
  int64_t runs_ = 0;
  // One scratch per worker slot: the memory of verifications stays at
  // workers x their memory cost, reused from one check to the next.
  std::deque<store::Argon2Scratch> scratch_;  // grows at the back: references stay valid
  std::vector<bool> slotBusy_;
};

}  // namespace qzv::procs
