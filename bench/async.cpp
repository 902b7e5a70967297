/*
 * Runs the bench's coroutines on one completion-queue thread. The Driver's thread takes each
 * finished tag, stores the queue's ok in it and resumes the coroutine it names. sleepUntil parks a
 * coroutine on a gRPC alarm. spawn starts a task through a coroutine that frees itself and first
 * hops onto that thread.
 */
#include "bench/async.h"

namespace qzv::bench {

Driver::Driver()
    : thread_([this] {
        void* tag = nullptr;
        bool ok = false;
        // Next blocks until an event arrives and returns false only after Shutdown, once the queue
        // has drained.
        while (cq_.Next(&tag, &ok)) {
          Op* op = static_cast<Op*>(tag);
          op->ok = ok;
          op->resume.resume();
        }
      }) {}

Driver::~Driver() {
  // Shutdown must come before join, because it is what lets Next return false and the loop end.
  cq_.Shutdown();
  thread_.join();
}

Task<> sleepUntil(Driver& d, std::chrono::system_clock::time_point when) {
  grpc::Alarm alarm;
  // The alarm lives in this frame, so it stays alive until the queue fires its tag and resumes the
  // coroutine.
  co_await Step{[&](void* tag) { alarm.Set(d.cq(), when, tag); }};
}

namespace {

// A coroutine nobody awaits: it runs to its end and frees itself.
struct Detached {
  struct promise_type {
    Detached get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
};

Detached detached(Driver& d, Task<> task, std::function<void()> done) {
  co_await sleepUntil(d, {});  // onto the driver's thread before anything else
  try {
    // The exception is swallowed so that done still runs; an exception escaping here would reach
    // unhandled_exception and terminate.
    co_await task;
  } catch (...) {
  }
  done();
}

}  // namespace

void spawn(Driver& d, Task<> task, std::function<void()> done) { detached(d, std::move(task), std::move(done)); }

}  // namespace qzv::bench
