#pragma once
// The threads that run statements: a fixed number (the cores by default),
// taking work in the order it came, work with a reserved password slot
// first (its slot must not idle behind the queue).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qzv::net {

class WorkerSet {
 public:
  explicit WorkerSet(int threads);
  // Runs what is queued, then stops.
  ~WorkerSet();
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;

  void post(std::function<void()> work);
  void postFirst(std::function<void()> work);
  int size() const { return static_cast<int>(threads_.size()); }
  int queued() const;

  static int defaultThreads();

 private:
  void loop();

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> work_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qzv::net
