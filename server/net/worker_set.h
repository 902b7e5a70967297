#pragma once
// The threads that run statements: a fixed number (four a core by
// default), taking work in the order it came, work with a reserved password
// slot first (its slot must not idle behind the queue). A new session's
// work waits behind the work of sessions under way, unless it has waited
// `newWait` longer than the oldest of theirs: at the opening hour the
// students who came first get through their sign-in first, instead of
// every student's every call queueing behind every newcomer.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qzv::net {

class WorkerSet {
 public:
  explicit WorkerSet(int threads, std::chrono::milliseconds newWait = std::chrono::seconds(2));
  // Runs what is queued, then stops.
  ~WorkerSet();
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;

  void post(std::function<void()> work);
  void postFirst(std::function<void()> work);
  void postNew(std::function<void()> work);
  int size() const { return static_cast<int>(threads_.size()); }
  int queued() const;

  static int defaultThreads();

 private:
  void loop();

  struct Item {
    std::function<void()> work;
    std::chrono::steady_clock::time_point since;
  };
  // The next item, taken off its queue; the lock is held.
  std::function<void()> takeLocked();

  const std::chrono::milliseconds newWait_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<Item> work_, new_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qzv::net
