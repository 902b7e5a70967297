/*
 * Limits how many password hashes and verifications run at once. A caller first holds a Slot: it
 * gets one at once when one is free and no turn waits, or else through a Turn that waits in ticket
 * order until a released Slot is granted to it. A background ticker ends turns that wait past
 * maxWait_, and it tells each waiting turn its place with an estimated wait. While it holds a
 * Slot, run passes the work to the checking threads and blocks until the work ends. One mutex m_
 * guards all pool state, and every Turn callback is called only after m_ is released.
 */
#include "server/procs/password_pool.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "server/store/connection.h"
#include "server/store/password_hash.h"

namespace qzv::procs {
namespace {

// The Slot that UseSlot installs for this thread; while it is set, run uses it and takes no second
// slot, so nested checks on that thread never queue.
thread_local PasswordPool::Slot* t_slot = nullptr;
// Set by neverWaitOnThisThread; such a thread gets a free slot at once or a Busy error, and it
// never joins the queue.
thread_local bool t_neverWait = false;

using Clock = std::chrono::steady_clock;

// Places are told often near the head of the queue, rarely far back: in a
// storm of thousands every place changes with every check.
constexpr auto kTick = std::chrono::milliseconds(250);
constexpr int kNearPlaces = 64;
constexpr auto kNearEvery = std::chrono::milliseconds(500);
constexpr auto kFarEvery = std::chrono::seconds(5);
// Far back, minutes from the head, a place changes little against the
// wait shown.
constexpr int kFarPlaces = 1000;
constexpr auto kFarthestEvery = std::chrono::seconds(15);

// Picks how long a place must stay untold before it is sent again. For example, place 40 waits 500
// ms, place 200 waits 5 s and place 5000 waits 15 s.
Clock::duration tellEvery(int place) {
  return place <= kNearPlaces ? kNearEvery : place <= kFarPlaces ? kFarEvery : kFarthestEvery;
}

// Every refusal leaves through this as a Busy StoreError, so callers see one error kind for a
// stopping pool, a full queue and a timed-out wait.
[[noreturn]] void busy(const char* why) { throw store::StoreError(store::StoreError::Kind::Busy, why); }

}  // namespace

// Leaves one core for other work. With 8 cores this gives 7, and with 1 core, or 0 when the count
// is unknown, it gives 1.
int PasswordPool::defaultWorkers() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores > 1 ? cores - 1 : 1;
}

PasswordPool& PasswordPool::instance() {
  // The shared pool starts with a queue of 16 turns until configure changes it.
  static PasswordPool pool(defaultWorkers(), 16);
  return pool;
}

PasswordPool::PasswordPool(int workers, int queue) : workers_(workers < 1 ? 1 : workers), queue_(queue < 0 ? 0 : queue) {}

PasswordPool::~PasswordPool() {
  // Waiting turns are moved out under the lock and ended only after the threads have joined, so no
  // callback runs while m_ is held. Checking threads finish every job already queued before they
  // exit.
  std::deque<std::shared_ptr<Turn>> left;
  {
    std::lock_guard lock(m_);
    stop_ = true;
    left.swap(waiting_);
  }
  tick_.notify_all();
  jobReady_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  for (auto& t : computers_) t.join();
  for (auto& t : left) t->ended(End::Stopped);
}

void PasswordPool::configure(int workers, int queue) {
  std::vector<std::pair<std::shared_ptr<Turn>, Slot>> grants;
  {
    std::lock_guard lock(m_);
    workers_ = workers < 1 ? 1 : workers;
    queue_ = queue < 0 ? 0 : queue;
    // Restarts peak tracking from the current number of held slots.
    peak_ = active_;
    // Started here, at the caller's priority: a thread inherits its
    // starter's, and started on demand by a statement worker (nice + 10)
    // the checks would yield the cores to the very statements they
    // should go before.
    startComputersLocked();
    // Slots beyond a smaller count end with their checks.
    grants = grantLocked();
  }
  // Grants are handed out after the lock is released; a dropped Slot calls give, which locks m_
  // again.
  for (auto& [turn, slot] : grants) turn->granted(std::move(slot));
}

void PasswordPool::setLookahead(int turns) {
  std::vector<std::pair<std::shared_ptr<Turn>, Slot>> grants;
  {
    std::lock_guard lock(m_);
    lookahead_ = turns < 0 ? 0 : turns;
    grants = grantLocked();
  }
  for (auto& [turn, slot] : grants) turn->granted(std::move(slot));
}

void PasswordPool::setMaxWait(std::chrono::milliseconds wait) {
  std::lock_guard lock(m_);
  maxWait_ = wait;
}

// --- slots -------------------------------------------------------------

PasswordPool::Slot::Slot(Slot&& o) noexcept
    : pool_(std::exchange(o.pool_, nullptr)), scratch_(std::move(o.scratch_)), since_(o.since_) {}

// Releases any slot this object already holds before it takes over the other one. The source is
// left with a null pool, so only one release happens.
PasswordPool::Slot& PasswordPool::Slot::operator=(Slot&& o) noexcept {
  if (this != &o) {
    release();
    pool_ = std::exchange(o.pool_, nullptr);
    scratch_ = std::move(o.scratch_);
    since_ = o.since_;
  }
  return *this;
}

PasswordPool::Slot::~Slot() { release(); }

void PasswordPool::Slot::release() {
  // Clearing pool_ first makes release idempotent, so the destructor after a move or an earlier
  // release does nothing.
  if (PasswordPool* p = std::exchange(pool_, nullptr)) p->give(since_, std::move(scratch_));
}

// Installs the slot as this thread's current one, and the destructor restores the previous one, so
// these guards nest.
PasswordPool::UseSlot::UseSlot(Slot& slot) : previous_(std::exchange(t_slot, &slot)) {}
PasswordPool::UseSlot::~UseSlot() { t_slot = previous_; }

void PasswordPool::neverWaitOnThisThread() { t_neverWait = true; }

PasswordPool::Slot PasswordPool::takeLocked() {
  // Reuses a cached scratch buffer when one is free and allocates one only otherwise; each call
  // counts one more held slot.
  Slot s;
  s.pool_ = this;
  s.since_ = Clock::now();
  if (!scratches_.empty()) {
    s.scratch_ = std::move(scratches_.back());
    scratches_.pop_back();
  } else {
    s.scratch_ = std::make_unique<store::Argon2Scratch>();
  }
  ++active_;
  peak_ = std::max(peak_, active_);
  return s;
}

void PasswordPool::give(Clock::time_point since, std::unique_ptr<store::Argon2Scratch> scratch) {
  std::vector<std::pair<std::shared_ptr<Turn>, Slot>> grants;
  {
    std::lock_guard lock(m_);
    --active_;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    // This is a moving average with weight 0.1, and the first sample is taken as it is. For
    // example, a mean of 100 ms and a hold of 200 ms give 110 ms.
    meanHoldMs_ = meanHoldMs_ == 0 ? ms : 0.9 * meanHoldMs_ + 0.1 * ms;
    // No more scratch buffers are cached than there are slots, so after a shrink the extra buffers
    // are freed.
    if (scratch && static_cast<int>(scratches_.size()) < slotsLocked()) scratches_.push_back(std::move(scratch));
    grants = grantLocked();
  }
  for (auto& [turn, slot] : grants) turn->granted(std::move(slot));
}

auto PasswordPool::grantLocked() -> std::vector<std::pair<std::shared_ptr<Turn>, Slot>> {
  std::vector<std::pair<std::shared_ptr<Turn>, Slot>> grants;
  // Grants go in queue order until the slots are full. ticket_ = 0 marks a turn as no longer
  // waiting, which leave and placeOf rely on.
  while (!stop_ && active_ < slotsLocked() && !waiting_.empty()) {
    std::shared_ptr<Turn> t = std::move(waiting_.front());
    waiting_.pop_front();
    t->ticket_ = 0;
    grants.emplace_back(std::move(t), takeLocked());
  }
  return grants;
}

// --- the queue ---------------------------------------------------------

PasswordPool::Slot PasswordPool::enqueue(const std::shared_ptr<Turn>& turn, const void* owner) {
  std::lock_guard lock(m_);
  if (stop_) busy("password checks: stopping");
  // The fast path is taken only when nobody waits, so a new caller never overtakes queued turns.
  // The empty Slot returned below means the turn was queued.
  if (active_ < slotsLocked() && waiting_.empty()) return takeLocked();
  // A queue size of 0 refuses every caller that would have to wait.
  if (static_cast<int>(waiting_.size()) >= queue_) busy("password checks: queue full");
  turn->ticket_ = nextTicket_++;
  turn->owner_ = owner;
  turn->since_ = Clock::now();
  waiting_.push_back(turn);
  // Tickets only grow and turns join at the back, which keeps waiting_ in ticket order.
  turn->placeSent_ = static_cast<int>(waiting_.size());  // the caller tells it
  turn->placeSentAt_ = turn->since_;
  startTickerLocked();
  tick_.notify_all();
  return {};
}

// The queue is in ticket order: a waiting turn is found by halving.
bool PasswordPool::leave(const Turn& turn) {
  std::lock_guard lock(m_);
  if (turn.ticket_ == 0) return false;
  auto it = std::lower_bound(waiting_.begin(), waiting_.end(), turn.ticket_,
                             [](const std::shared_ptr<Turn>& t, uint64_t k) { return t->ticket_ < k; });
  // Returns false when the turn was already granted, expired or ended. The pointer check guards
  // against a different turn found at that ticket.
  if (it == waiting_.end() || it->get() != &turn) return false;
  (*it)->ticket_ = 0;
  waiting_.erase(it);
  return true;
}

int PasswordPool::placeOf(const Turn& turn) const {
  std::lock_guard lock(m_);
  if (turn.ticket_ == 0) return 0;
  auto it = std::lower_bound(waiting_.begin(), waiting_.end(), turn.ticket_,
                             [](const std::shared_ptr<Turn>& t, uint64_t k) { return t->ticket_ < k; });
  // Places count from 1 at the front, and 0 means the turn is not waiting.
  return it != waiting_.end() && it->get() == &turn ? static_cast<int>(it - waiting_.begin()) + 1 : 0;
}

void PasswordPool::endAll(const void* owner) {
  std::vector<std::shared_ptr<Turn>> ended;
  {
    std::lock_guard lock(m_);
    // The partition is stable so the kept turns stay in ticket order for the binary searches.
    auto keep = std::stable_partition(waiting_.begin(), waiting_.end(),
                                      [owner](const std::shared_ptr<Turn>& t) { return t->owner_ != owner; });
    for (auto it = keep; it != waiting_.end(); ++it) {
      (*it)->ticket_ = 0;
      ended.push_back(std::move(*it));
    }
    waiting_.erase(keep, waiting_.end());
  }
  for (auto& t : ended) t->ended(End::Stopped);
}

void PasswordPool::startTickerLocked() {
  if (!ticker_.joinable()) ticker_ = std::thread([this] { tickLoop(); });
}

// Ends waits past their time and tells waiting turns their place.
void PasswordPool::tickLoop() {
  std::unique_lock lock(m_);
  while (!stop_) {
    tick_.wait_for(lock, kTick);
    if (stop_) return;
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Turn>> expired;
    std::vector<std::pair<std::shared_ptr<Turn>, int>> places;
    while (!waiting_.empty() && now - waiting_.front()->since_ >= maxWait_) {
      waiting_.front()->ticket_ = 0;
      expired.push_back(std::move(waiting_.front()));
      waiting_.pop_front();
    }
    // Turns join at the end, so one waiting past its time is at the front;
    // later ones may still be within theirs after a setting changed.
    for (size_t i = 0; i < waiting_.size(); ++i) {
      Turn& t = *waiting_[i];
      const int place = static_cast<int>(i) + 1;
      if (place == t.placeSent_) continue;
      // A turn never told (placeSent_ 0) is told at once; otherwise a changed place waits out its
      // tellEvery interval.
      if (t.placeSent_ != 0 && now - t.placeSentAt_ < tellEvery(place)) continue;
      t.placeSent_ = place;
      t.placeSentAt_ = now;
      places.emplace_back(waiting_[i], place);
    }
    // This spreads the mean hold time over the slots. For example, 300 ms over 3 slots gives 100
    // ms per place, so place 10 is told 1000 ms, capped at 2e9 to fit an int.
    const double perPlace = meanHoldMs_ / slotsLocked();
    lock.unlock();
    for (auto& t : expired) t->ended(End::Expired);
    for (auto& [t, place] : places)
      t->place(place, static_cast<int>(std::min(perPlace * place, 2e9)));
    // The vectors are emptied before relocking, so a turn's last reference, and any Slot it holds,
    // is destroyed without m_ held.
    expired.clear();
    places.clear();
    lock.lock();
  }
}

// --- checks ------------------------------------------------------------

namespace {

// A caller outside the service waits for its turn on its own thread.
struct ThreadTurn final : PasswordPool::Turn {
  std::mutex m;
  std::condition_variable cv;
  PasswordPool::Slot slot;
  bool done = false, expired = false;
  // Both callbacks set done, so the waiting thread wakes whether the turn was granted or ended;
  // ended also sets expired, for any End reason.
  void granted(PasswordPool::Slot s) override {
    std::lock_guard lock(m);
    slot = std::move(s);
    done = true;
    cv.notify_all();
  }
  void ended(PasswordPool::End) override {
    std::lock_guard lock(m);
    expired = done = true;
    cv.notify_all();
  }
};

}  // namespace

// The job lives on the caller's stack; that is sound only because run waits for done before
// returning. done is read and written under m_.
struct PasswordPool::Job {
  const Work& work;
  store::Argon2Scratch& scratch;
  bool done = false;
  std::exception_ptr error;
};

void PasswordPool::run(const Work& work, const std::function<bool()>& admitted) {
  Slot own;
  // Uses the thread's installed slot only when it belongs to this pool.
  Slot* slot = t_slot && t_slot->pool_ == this ? t_slot : nullptr;
  if (!slot) {
    store::mayWaitHere();
    if (t_neverWait) {
      std::lock_guard lock(m_);
      // Refuses also when turns are waiting, so a never-wait thread does not take a slot ahead of
      // them.
      if (stop_ || active_ >= slotsLocked() || !waiting_.empty()) busy("password checks: no slot free");
      own = takeLocked();
    } else {
      auto turn = std::make_shared<ThreadTurn>();
      own = enqueue(turn, turn.get());
      if (!own) {
        std::unique_lock lock(turn->m);
        turn->cv.wait(lock, [&] { return turn->done; });
        // Any end of the turn, whether expired or stopped, surfaces to the caller as Busy.
        if (turn->expired) busy("password checks: waited too long");
        own = std::move(turn->slot);
      }
    }
    slot = &own;
  }
  // The work is skipped when the caller no longer wants it; a slot taken here is still released on
  // return.
  if (admitted && !admitted()) return;
  // Handed to a checking thread; a reserved turn ahead of a free one
  // waits here for the check before it, at most one check long.
  Job job{work, *slot->scratch_};
  {
    std::lock_guard lock(m_);
    startComputersLocked();
    jobs_.push_back(&job);
  }
  jobReady_.notify_all();
  std::unique_lock lock(m_);
  // jobDone_ is shared by all jobs, so each caller waits on its own done flag.
  jobDone_.wait(lock, [&] { return job.done; });
  // An exception from the work is rethrown on the caller's thread.
  if (job.error) std::rethrow_exception(job.error);
}

void PasswordPool::startComputersLocked() {
  while (static_cast<int>(computers_.size()) < workers_) computers_.emplace_back([this] { computeLoop(); });
}

void PasswordPool::computeLoop() {
  pthread_setname_np(pthread_self(), "qzv-check");
  std::unique_lock lock(m_);
  for (;;) {
    // Threads are never removed, so after workers_ shrinks, computing_ < workers_ is what limits
    // concurrent checks. Once stopping, queued jobs are still taken until none remain.
    jobReady_.wait(lock, [&] { return stop_ || (!jobs_.empty() && computing_ < workers_); });
    if (jobs_.empty()) return;  // stopping
    Job* j = jobs_.front();
    jobs_.pop_front();
    ++computing_;
    lock.unlock();
    try {
      j->work(j->scratch);
    } catch (...) {
      j->error = std::current_exception();
    }
    lock.lock();
    --computing_;
    j->done = true;
    jobDone_.notify_all();
    // Wakes one idle thread, since computing_ just fell and another job may now run.
    jobReady_.notify_one();
  }
}

bool PasswordPool::verify(const std::string& encodedHash, std::string_view password) {
  bool ok = false;
  run([&](store::Argon2Scratch& scratch) { ok = verifyWith(scratch, encodedHash, password); });
  return ok;
}

bool PasswordPool::verifyWith(store::Argon2Scratch& scratch, const std::string& encodedHash,
                              std::string_view password) {
  {
    std::lock_guard lock(m_);
    // Only verifications are counted; hash does not pass through here.
    ++runs_;
  }
  return store::verifyPassword(encodedHash, password, &scratch);
}

std::string PasswordPool::hash(std::string_view password) {
  // The salt is made before a slot is taken, so only the hashing itself holds a slot.
  const std::string salt = store::newSalt();
  std::string out;
  run([&](store::Argon2Scratch&) { out = store::hashPasswordWithSalt(password, salt); });
  return out;
}

int PasswordPool::active() const {
  std::lock_guard lock(m_);
  return active_;
}

int PasswordPool::computing() const {
  std::lock_guard lock(m_);
  return computing_;
}

int PasswordPool::expectedWaitMs(int place) const {
  std::lock_guard lock(m_);
  // Uses the same per-place estimate that the ticker sends with places.
  return static_cast<int>(std::min(meanHoldMs_ * place / slotsLocked(), 2e9));
}

// Each reader locks m_, so each value is consistent at the moment it is read.
int64_t PasswordPool::verifications() const {
  std::lock_guard lock(m_);
  return runs_;
}

int PasswordPool::peakActive() const {
  std::lock_guard lock(m_);
  return peak_;
}

int PasswordPool::workers() const {
  std::lock_guard lock(m_);
  return workers_;
}

int PasswordPool::waiting() const {
  std::lock_guard lock(m_);
  return static_cast<int>(waiting_.size());
}

double PasswordPool::meanHoldMs() const {
  std::lock_guard lock(m_);
  return meanHoldMs_;
}

}  // namespace qzv::procs
