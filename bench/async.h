#pragma once
// The bench's calls on gRPC's asynchronous client API. One thread drives a
// completion queue; each simulated student is a coroutine that the thread
// resumes when its call is answered or its pause is over. Sixty-four
// students at once need no sixty-four threads, and the bench's own CPU per
// call stays small next to the server's. Every coroutine runs on the
// driver's one thread, so the students' tallies need no locks.

#include <grpcpp/alarm.h>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace qzv::bench {

// A completion-queue tag: the coroutine to resume and what the queue said.
struct Op {
  std::coroutine_handle<> resume;
  bool ok = false;
};

class Driver {
 public:
  Driver();
  ~Driver();  // after every coroutine has ended
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  grpc::CompletionQueue* cq() { return &cq_; }

 private:
  grpc::CompletionQueue cq_;
  std::thread thread_;
};

namespace detail {
template <class T>
struct Value {
  std::optional<T> value;
  void return_value(T v) { value = std::move(v); }
  T take() { return std::move(*value); }
};
template <>
struct Value<void> {
  void return_void() {}
  void take() {}
};
}  // namespace detail

// A lazily started coroutine that the awaiting one resumes into and that
// hands back to it when done (symmetric transfer: no stack growth).
template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::Value<T> {
    std::coroutine_handle<> continuation = std::noop_coroutine();
    std::exception_ptr error;
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        return h.promise().continuation;
      }
      void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
  };

  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    h_.promise().continuation = awaiting;
    return h_;
  }
  T await_resume() {
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
    return h_.promise().take();
  }

 private:
  explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

// Suspends until the completion queue answers the operation `start` begins
// with the tag it is given; answers the queue's ok.
template <class Start>
struct Step {
  Start start;
  Op op{};
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    op.resume = h;
    start(static_cast<void*>(&op));
  }
  bool await_resume() const noexcept { return op.ok; }
};
template <class Start>
Step(Start) -> Step<Start>;

// Resumes on the driver's thread at `when` (at once when it is past).
Task<> sleepUntil(Driver& d, std::chrono::system_clock::time_point when);
inline Task<> sleepFor(Driver& d, std::chrono::microseconds pause) {
  return sleepUntil(d, std::chrono::system_clock::now() + pause);
}

// Starts `task` on the driver's thread; `done` runs there when it has
// ended (its exceptions are the task's own business: they are dropped).
void spawn(Driver& d, Task<> task, std::function<void()> done);

// One unary call: `prepare(ctx, cq)` is the stub's PrepareAsync method.
template <class Reply, class Prepare>
Task<grpc::Status> unaryCall(Driver& d, grpc::ClientContext& ctx, Reply& reply, Prepare prepare) {
  auto reader = prepare(&ctx, d.cq());
  reader->StartCall();
  grpc::Status status;
  co_await Step{[&](void* tag) { reader->Finish(&reply, &status, tag); }};
  co_return status;
}

}  // namespace qzv::bench
