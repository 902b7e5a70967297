#pragma once
// Argon2id verifications take tens of milliseconds and about 19 MiB each.
// They run within a bounded number of slots so that a sign-in storm can
// neither starve the other statements of CPU nor exhaust memory: at most
// `workers` checks at a time, on threads of the pool's own, each with its
// slot's kept scratch memory (with a lookahead, that many more slots are
// held by statements ready to check next).
//
// A caller that finds every slot taken waits its turn in one first-come
// queue (at most `queue` waiting, each for at most `maxWait`); beyond that
// it is answered "busy". The service's calls wait without a thread: a Turn
// is told when its slot is reserved, and the statement then runs on a
// statement worker, its checks taking the reserved slot at once. A caller
// outside the service (tools, tests) waits on its own thread instead.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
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
  void setMaxWait(std::chrono::milliseconds wait);
  // Turns granted ahead of free workers: a reserved statement still has to
  // reach a statement worker and read its rows before its check starts, so
  // with none the checking cores idle between checks. At most `workers`
  // checks compute at once whatever is reserved.
  void setLookahead(int turns);

  // A reserved slot: held from the turn until released (destroyed).
  class Slot {
   public:
    Slot() = default;
    Slot(Slot&& o) noexcept;
    Slot& operator=(Slot&& o) noexcept;
    ~Slot();
    explicit operator bool() const { return pool_ != nullptr; }
    void release();

   private:
    friend class PasswordPool;
    PasswordPool* pool_ = nullptr;
    std::unique_ptr<store::Argon2Scratch> scratch_;
    std::chrono::steady_clock::time_point since_;
  };

  // While in scope, checks on this thread use `slot` at once.
  class UseSlot {
   public:
    explicit UseSlot(Slot& slot);
    ~UseSlot();
    UseSlot(const UseSlot&) = delete;
    UseSlot& operator=(const UseSlot&) = delete;

   private:
    Slot* previous_;
  };
  // On threads that must never wait for a slot (the statement workers): a
  // check without a reserved slot takes a free one or is answered busy.
  static void neverWaitOnThisThread();

  enum class End { Expired, Stopped };
  // One caller waiting its turn. The pool calls granted() (with the slot),
  // or ended() when the wait ran past its time or the pool's owner stops;
  // place() reports its place now and then (1: next). Calls come from any
  // thread, never with the pool's lock held.
  class Turn {
   public:
    virtual ~Turn() = default;
    virtual void granted(Slot slot) = 0;
    virtual void ended(End why) = 0;
    virtual void place(int /*place*/, int /*expectedWaitMs*/) {}

   private:
    friend class PasswordPool;
    uint64_t ticket_ = 0;
    const void* owner_ = nullptr;
    std::chrono::steady_clock::time_point since_;
    int placeSent_ = 0;
    std::chrono::steady_clock::time_point placeSentAt_;
  };
  // A free slot when one is free and nobody waits; otherwise `turn` joins
  // the end of the queue and an empty slot is answered. Throws
  // store::StoreError (Busy) when the queue is full.
  Slot enqueue(const std::shared_ptr<Turn>& turn, const void* owner);
  // A waiting turn leaves the queue (its caller gave up): true when it was
  // still waiting, false when its turn had come or it had already left.
  bool leave(const Turn& turn);
  // Every turn of `owner` still waiting is ended (Stopped).
  void endAll(const void* owner);
  // The place of a waiting turn, 0 when it is not waiting.
  int placeOf(const Turn& turn) const;

  using Work = std::function<void(store::Argon2Scratch&)>;
  // Runs `admitted` and then, unless it returns false, `work` with a slot's
  // scratch memory: the thread's reserved slot, else a slot taken now or
  // after waiting on this thread. Throws store::StoreError (Busy) when no
  // slot can be had; an exception of either function is passed on.
  void run(const Work& work, const std::function<bool()>& admitted = {});
  bool verify(const std::string& encodedHash, std::string_view password);
  // A check inside run(), with that slot's scratch.
  bool verifyWith(store::Argon2Scratch& scratch, const std::string& encodedHash, std::string_view password);
  // A new Argon2id hash, within the same slots: it costs as much as a check.
  std::string hash(std::string_view password);

  // Slots held (reserved, computing or not), and checks computing now on
  // the pool's own threads (at most `workers`).
  int active() const;
  int computing() const;
  int waiting() const;
  int workers() const;
  // Checks run so far, and the most slots ever held at once.
  int64_t verifications() const;
  int peakActive() const;
  // The mean time a slot is held, from the recent ones (0 before any).
  double meanHoldMs() const;
  // The expected wait of a turn at `place` (1: next), from the recent holds.
  int expectedWaitMs(int place) const;

  // Default workers: one less than the cores, at least one.
  static int defaultWorkers();

 private:
  Slot takeLocked();
  int slotsLocked() const { return workers_ + lookahead_; }
  void give(std::chrono::steady_clock::time_point since, std::unique_ptr<store::Argon2Scratch> scratch);
  // Grants free slots to the first waiting turns; the caller calls them.
  std::vector<std::pair<std::shared_ptr<Turn>, Slot>> grantLocked();
  void tickLoop();
  void startTickerLocked();
  struct Job;
  // Up to `workers_` checking threads; the lock is held.
  void startComputersLocked();
  void computeLoop();

  mutable std::mutex m_;
  std::condition_variable tick_;
  int workers_;
  int lookahead_ = 0;
  int queue_;
  std::chrono::milliseconds maxWait_{10 * 60 * 1000};
  int active_ = 0;
  int computing_ = 0;
  // Checks run on threads of the pool's own, which keep the ordinary
  // priority while the statement workers yield to them.
  std::condition_variable jobReady_, jobDone_;
  std::deque<Job*> jobs_;
  std::vector<std::thread> computers_;
  int peak_ = 0;
  int64_t runs_ = 0;
  double meanHoldMs_ = 0;
  uint64_t nextTicket_ = 1;
  bool stop_ = false;
  std::deque<std::shared_ptr<Turn>> waiting_;
  // Scratch memory of released slots, reused: at most `workers` of them.
  std::vector<std::unique_ptr<store::Argon2Scratch>> scratches_;
  std::thread ticker_;
};

}  // namespace qzv::procs
