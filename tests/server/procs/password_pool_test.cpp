// The password pool's places: every way out of run() gives its place back,
// or the pool would answer "busy" for ever after.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/procs/password_pool.h"
#include "server/store/connection.h"

namespace qzv::procs {
namespace {

bool busy(PasswordPool& pool) {
  try {
    pool.run([](store::Argon2Scratch&) {});
    return false;
  } catch (const store::StoreError& e) {
    return e.kind() == store::StoreError::Kind::Busy;
  }
}

TEST(PasswordPool, EveryWayOutGivesThePlaceBack) {
  PasswordPool pool(1, 0);
  bool ran = false;
  pool.run([&](store::Argon2Scratch&) { ran = true; }, [] { return false; });
  EXPECT_FALSE(ran);  // refused before the check: no hashing
  EXPECT_THROW(pool.run([](store::Argon2Scratch&) {}, []() -> bool { throw std::runtime_error("store"); }),
               std::runtime_error);
  EXPECT_THROW(pool.run([](store::Argon2Scratch&) { throw std::runtime_error("hash"); }), std::runtime_error);
  EXPECT_FALSE(busy(pool));
  EXPECT_EQ(pool.active(), 0);
  EXPECT_EQ(pool.waiting(), 0);
}

TEST(PasswordPool, BusyBeyondWorkersAndQueueThenFreeAgain) {
  PasswordPool pool(1, 1);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> started{0};
  auto hold = [&](store::Argon2Scratch&) {
    ++started;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  };
  std::vector<std::thread> callers;
  callers.emplace_back([&] { pool.run(hold); });
  while (started.load() == 0) std::this_thread::yield();
  callers.emplace_back([&] { pool.run(hold); });  // waits in the queue
  while (pool.waiting() == 0) std::this_thread::yield();
  EXPECT_TRUE(busy(pool));
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  for (auto& t : callers) t.join();
  EXPECT_EQ(started.load(), 2);
  EXPECT_FALSE(busy(pool));
}

TEST(PasswordPool, ChecksFromManyCallersAllRunWithinTheWorkerBound) {
  PasswordPool pool(2, 64);
  std::atomic<int> running{0}, most{0}, done{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 16; ++i)
    callers.emplace_back([&] {
      pool.run([&](store::Argon2Scratch&) {
        int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running;
        ++done;
      });
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(done.load(), 16);
  EXPECT_LE(most.load(), 2);
}

}  // namespace
}  // namespace qzv::procs
