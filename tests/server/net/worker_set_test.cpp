// The statement workers' order: the calls of sessions under way before a
// newcomer's, unless the newcomer has waited long enough; otherwise in
// the order posted.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "server/net/worker_set.h"

namespace qzv::net {
namespace {

using std::chrono::milliseconds;

struct Case {
  const char* what;
  milliseconds newWait;
  milliseconds pauseAfterNewcomer;
  std::string order;
};

TEST(WorkerSet, NewcomersWaitBehindSessionsUnderWayForABoundedTime) {
  for (const Case& c : {
           Case{"behind the calls under way", milliseconds(10000), milliseconds(0), "BCA"},
           Case{"in order when newcomers need not wait", milliseconds(0), milliseconds(5), "ABC"},
           Case{"a newcomer that waited long enough goes first", milliseconds(50), milliseconds(150), "ABC"},
       }) {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::string ran;
    {
      WorkerSet workers(1, c.newWait);
      // The one worker is held while the queue fills.
      workers.post([&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return open; });
      });
      auto note = [&](char id) {
        return [&, id] {
          std::lock_guard lock(m);
          ran += id;
        };
      };
      workers.postNew(note('A'));
      std::this_thread::sleep_for(c.pauseAfterNewcomer);
      workers.post(note('B'));
      workers.post(note('C'));
      {
        std::lock_guard lock(m);
        open = true;
      }
      cv.notify_all();
    }  // runs what is queued, then stops
    EXPECT_EQ(ran, c.order) << c.what;
  }
}

}  // namespace
}  // namespace qzv::net
