// The password pool's slots and queue: every way out of run() gives its
// slot back, or the pool would answer "busy" for ever after; waiting turns
// get their slots in arrival order, and leave the queue when told.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <memory>
#include <thread>
#include <vector>

#include "server/procs/password_pool.h"
#include "server/store/connection.h"

namespace qzv::procs {
namespace {

// Runs an empty check. Returns true only when it throws StoreError of kind Busy; other StoreError
// kinds give false, and other exceptions propagate.
bool busy(PasswordPool& pool) {
  try {
    pool.run([](store::Argon2Scratch&) {});
    return false;
  } catch (const store::StoreError& e) {
    return e.kind() == store::StoreError::Kind::Busy;
  }
}

TEST(PasswordPool, EveryWayOutGivesThePlaceBack) {
  // One worker and no queue places: any slot left held would make the next run busy.
  PasswordPool pool(1, 0);
  bool ran = false;
  // The second callable is asked before the check; false ends the run without calling the check.
  pool.run([&](store::Argon2Scratch&) { ran = true; }, [] { return false; });
  EXPECT_FALSE(ran);  // refused before the check: no hashing
  // Exceptions from the pre-check and from the check itself both reach the caller, and after each
  // one the slot is free again.
  EXPECT_THROW(pool.run([](store::Argon2Scratch&) {}, []() -> bool { throw std::runtime_error("store"); }),
               std::runtime_error);
  EXPECT_THROW(pool.run([](store::Argon2Scratch&) { throw std::runtime_error("hash"); }), std::runtime_error);
  EXPECT_FALSE(busy(pool));
  EXPECT_EQ(pool.active(), 0);
  EXPECT_EQ(pool.waiting(), 0);
}

// Reads the nice value of the calling thread alone, by passing its kernel thread id to
// getpriority.
int threadNice() {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST(PasswordPool, ChecksKeepTheOrdinaryPriorityWhenALoweredThreadAsksFirst) {
  // The service configures the pool at start-up; the first check then
  // comes from a statement worker, which runs at a lower priority.
  PasswordPool pool(1, 1);
  // Reconfigured after construction, as the service does at start-up.
  pool.configure(1, 1);
  const int ordinary = threadNice();
  int checkNice = ordinary;
  std::thread lowered([&] {
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), ordinary + 10);
    // checkNice records the nice value of the thread the check runs on. Equality with the ordinary
    // value shows the caller's +10 did not carry into the check.
    pool.run([&](store::Argon2Scratch&) { checkNice = threadNice(); });
  });
  lowered.join();
  EXPECT_EQ(checkNice, ordinary);
}

TEST(PasswordPool, BusyBeyondWorkersAndQueueThenFreeAgain) {
  PasswordPool pool(1, 1);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> started{0};
  // Holds its slot until release is set, so the test controls exactly how many checks are
  // occupied.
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
  // One check running fills the single worker and one check queued fills the single queue place,
  // so a third caller is busy.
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
  // Sixteen callers against two workers and 64 queue places: none is turned away, and at most two
  // may compute at once.
  PasswordPool pool(2, 64);
  std::atomic<int> running{0}, most{0}, done{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 16; ++i)
    callers.emplace_back([&] {
      pool.run([&](store::Argon2Scratch&) {
        int now = ++running;
        // Raises most to now only if now is larger; compare_exchange_weak reloads seen on failure,
        // and the loop ends once most is at least now.
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Keeps each check running long enough for checks to overlap, so any run beyond two would
        // be seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running;
        ++done;
      });
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(done.load(), 16);
  EXPECT_LE(most.load(), 2);
}

// A turn granted ahead is ready when the check before it ends, but never
// computes beside it: the checking cores stay bounded.
TEST(PasswordPool, TurnsReservedAheadStillComputeOneAtATime) {
  PasswordPool pool(1, 8);
  // Lets one queued turn hold a slot ahead of time while another computes.
  pool.setLookahead(1);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> started{0}, running{0}, most{0};
  auto hold = [&](store::Argon2Scratch&) {
    ++started;
    int now = ++running;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    --running;
  };
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i) callers.emplace_back([&] { pool.run(hold); });
  // Polls for up to about two seconds until two slots are active and one turn is queued. The extra
  // 50 ms that follows gives a wrongly started second check time to show.
  for (int i = 0; i < 2000 && (pool.active() < 2 || pool.waiting() < 1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pool.active(), 2);  // one computing, one reserved ahead
  EXPECT_EQ(pool.computing(), 1);
  EXPECT_EQ(pool.waiting(), 1);
  // Only the first hold has entered; the one reserved ahead has not started computing.
  EXPECT_EQ(started.load(), 1);
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  for (auto& t : callers) t.join();
  EXPECT_EQ(started.load(), 3);
  // Across all three checks no two were computing at once.
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(pool.active(), 0);
}

// A turn that records when it is served and gives its slot back at once.
struct Recorder final : PasswordPool::Turn {
  std::mutex& m;
  std::vector<int>& served;
  int id;
  PasswordPool::End end{};
  bool finished = false;
  Recorder(std::mutex& m, std::vector<int>& served, int id) : m(m), served(served), id(id) {}
  // Records its id under m, then releases the slot at once. Inside the pool's release this lets
  // the next queued turn be granted straight away.
  void granted(PasswordPool::Slot slot) override {
    {
      std::lock_guard lock(m);
      served.push_back(id);
    }
    slot.release();
  }
  // Called for a turn that ends without being granted; the reason is kept for the test to inspect.
  void ended(PasswordPool::End why) override {
    std::lock_guard lock(m);
    finished = true;
    end = why;
  }
};

TEST(PasswordPool, TurnsAreServedInArrivalOrderAndALeavingTurnFreesItsPlace) {
  PasswordPool pool(1, 6);
  std::mutex m;
  std::vector<int> served;
  std::vector<std::shared_ptr<Recorder>> turns;
  PasswordPool::Slot held;
  {
    auto first = std::make_shared<Recorder>(m, served, -1);
    // enqueue returns a held Slot when a slot was free and an empty one when the turn was queued.
    // Its second argument is the owner key that endAll matches on.
    held = pool.enqueue(first, &pool);  // free: taken at once
    ASSERT_TRUE(held);
  }
  for (int i = 0; i < 6; ++i) {
    turns.push_back(std::make_shared<Recorder>(m, served, i));
    // Six queued turns fill the six queue places; the seventh is refused with StoreError.
    EXPECT_FALSE(pool.enqueue(turns.back(), &pool));
  }
  EXPECT_THROW(pool.enqueue(std::make_shared<Recorder>(m, served, 99), &pool), store::StoreError);
  // Places count from 1 among queued turns, so turns[3] is 4th. After turns[1] leaves it is 3rd. A
  // second leave of the same turn returns false.
  EXPECT_EQ(pool.placeOf(*turns[3]), 4);
  EXPECT_TRUE(pool.leave(*turns[1]));
  EXPECT_FALSE(pool.leave(*turns[1]));
  EXPECT_EQ(pool.placeOf(*turns[3]), 3);
  turns.push_back(std::make_shared<Recorder>(m, served, 6));
  EXPECT_FALSE(pool.enqueue(turns.back(), &pool));  // the freed place
  // Each Recorder releases as soon as it is granted, so this one release serves the whole queue in
  // arrival order. turns[1] is never served and never hears ended.
  held.release();
  EXPECT_EQ(served, (std::vector<int>{0, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(turns[1]->finished);
  EXPECT_EQ(pool.waiting(), 0);
  EXPECT_EQ(pool.active(), 0);
}

TEST(PasswordPool, WaitsPastTheirTimeAndAtAStopEnd) {
  PasswordPool pool(1, 10);
  // A queued turn ends after waiting 50 ms.
  pool.setMaxWait(std::chrono::milliseconds(50));
  std::mutex m;
  std::vector<int> served;
  PasswordPool::Slot held = pool.enqueue(std::make_shared<Recorder>(m, served, -1), &pool);
  auto late = std::make_shared<Recorder>(m, served, 0);
  ASSERT_FALSE(pool.enqueue(late, &pool));
  // Polls for up to two seconds until the waiting turn has left the queue.
  for (int i = 0; i < 400 && pool.waiting() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    std::lock_guard lock(m);
    EXPECT_TRUE(late->finished);
    EXPECT_EQ(late->end, PasswordPool::End::Expired);
  }
  // A thread that waits gets busy too.
  EXPECT_TRUE(busy(pool));

  // Long enough that none of the following turns expires during the test.
  pool.setMaxWait(std::chrono::minutes(10));
  int owner = 0;
  std::vector<std::shared_ptr<Recorder>> mine, others;
  // Alternates owner keys: four turns under &owner and four under &pool.
  for (int i = 0; i < 4; ++i) {
    mine.push_back(std::make_shared<Recorder>(m, served, 10 + i));
    ASSERT_FALSE(pool.enqueue(mine.back(), &owner));
    others.push_back(std::make_shared<Recorder>(m, served, 20 + i));
    ASSERT_FALSE(pool.enqueue(others.back(), &pool));
  }
  // Ends only the turns queued under &owner, each with Stopped; the four under &pool stay in
  // place.
  pool.endAll(&owner);
  EXPECT_EQ(pool.waiting(), 4);
  for (auto& t : mine) EXPECT_TRUE(t->finished && t->end == PasswordPool::End::Stopped);
  held.release();
  // Only the turns under &pool are served, in their arrival order.
  EXPECT_EQ(served, (std::vector<int>{20, 21, 22, 23}));
}

// A worker's thread never waits for a slot: it takes a free one or hears busy.
TEST(PasswordPool, AThreadThatMustNotWaitIsToldBusy) {
  PasswordPool pool(1, 10);
  std::mutex m;
  std::vector<int> served;
  PasswordPool::Slot held = pool.enqueue(std::make_shared<Recorder>(m, served, -1), &pool);
  bool busyThere = false, ranThere = false;
  std::thread([&] {
    // From here on this thread is never queued: with the slot held it hears busy at once, and
    // after the release it runs.
    PasswordPool::neverWaitOnThisThread();
    busyThere = busy(pool);
    held.release();
    pool.run([&](store::Argon2Scratch&) { ranThere = true; });
  }).join();
  EXPECT_TRUE(busyThere);
  EXPECT_TRUE(ranThere);
  EXPECT_EQ(pool.waiting(), 0);
}

}  // namespace
}  // namespace qzv::procs
