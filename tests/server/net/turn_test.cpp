// Statements that check a password wait their turn in one first-come
// queue, holding no thread: served in arrival order, told their place
// (OpenInTurn), gone from the queue when their caller gives up, answered
// busy beyond the queue's bounds and answered at a stop. The statement
// workers never hand one call's values to another.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "server/net/support/server_fixture.h"
#include "server/procs/password_pool.h"

namespace qzv::test {
namespace {

using Pool = procs::PasswordPool;

// Takes every password slot (one worker) until released, as a long check would.
class Hold {
 public:
  explicit Hold(Pool& pool) : thread_([this, &pool] {
      pool.run([this](store::Argon2Scratch&) {
        std::unique_lock lock(m_);
        held_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return released_; });
      });
    }) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return held_; });
  }
  ~Hold() { release(); }
  void release() {
    {
      std::lock_guard lock(m_);
      released_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false, released_ = false;
  std::thread thread_;
};

// One OpenInTurn read to its end on a thread of its own.
struct TurnCall {
  grpc::ClientContext ctx;
  std::thread reader;
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> places;
  bool gotRows = false, ended = false;
  ResultSet rows;
  grpc::Status status;

  TurnCall(w::Qzv::Stub& stub, const std::string& token, const std::string& text) {
    ctx.AddMetadata("qzv-session", token);
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
    w::OpenRequest req;
    req.set_command_text(text);
    reader = std::thread([this, &stub, req] {
      auto stream = stub.OpenInTurn(&ctx, req);
      w::TurnReply reply;
      while (stream->Read(&reply)) {
        std::lock_guard lock(m);
        if (reply.has_waiting()) places.push_back(reply.waiting().place());
        if (reply.has_result()) {
          gotRows = true;
          rows = wire::fromWire(reply.result());
        }
        cv.notify_all();
      }
      grpc::Status st = stream->Finish();
      std::lock_guard lock(m);
      status = st;
      ended = true;
      cv.notify_all();
    });
  }
  ~TurnCall() {
    ctx.TryCancel();
    if (reader.joinable()) reader.join();
  }
  bool waitFor(const std::function<bool()>& what, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, limit, what);
  }
  bool sawPlace(int p) {
    return waitFor([&] { return !places.empty() && places.back() == p; });
  }
  bool finished() {
    return waitFor([&] { return ended; });
  }
};

// FC_MD5 without an opened record checks no password: the statement still
// waits its turn (its shape), and costs no hashing.
constexpr char kProbe[] = "Select dbo.FC_MD5('mat khau') as Pass ";

class Turns : public ServerFixture {
 protected:
  void SetUp() override {
    if (!useDatabase()) FAIL() << skip_;
    Pool::instance().configure(1, 20000);
  }
  void TearDown() override {
    Pool::instance().configure(Pool::defaultWorkers(), 16);
    Pool::instance().setMaxWait(std::chrono::minutes(10));
  }
  bool waitingIs(int n) {
    for (int i = 0; i < 2000 && Pool::instance().waiting() != n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Pool::instance().waiting() == n;
  }
};

// Calls join the queue in a known order; each is let through the runner
// one at a time. The runner sees them in that order, and the last one is
// told places that go down to its rows.
TEST_P(Turns, ServedInArrivalOrderWithPlacesGoingDownToTheRows) {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> ran;
  int letThrough = 0;
  start({}, [&](const std::string& t, const std::optional<std::string>& p, catalog::ExecContext& c) {
    if (t.find("FC_MD5") != std::string::npos) {
      std::unique_lock lock(m);
      ran.push_back(c.session.token);
      cv.notify_all();
      cv.wait(lock, [&] { return letThrough >= static_cast<int>(ran.size()); });
    }
    return engine().run(t, p, c);
  });
  auto let = [&](int n) {
    std::lock_guard lock(m);
    letThrough = n;
    cv.notify_all();
  };
  auto ranCount = [&](size_t n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return ran.size() == n; });
  };
  constexpr int kCalls = 4;
  std::vector<std::string> tokens;
  std::vector<std::unique_ptr<TurnCall>> calls;
  {
    Hold hold(Pool::instance());
    for (int i = 0; i < kCalls; ++i) {
      tokens.push_back(session());
      calls.push_back(std::make_unique<TurnCall>(*stub_, tokens.back(), kProbe));
      ASSERT_TRUE(waitingIs(i + 1));
    }
    EXPECT_TRUE(calls.back()->sawPlace(kCalls));
  }
  for (int i = 0; i < kCalls; ++i) {
    ASSERT_TRUE(ranCount(static_cast<size_t>(i + 1)));
    if (i + 1 < kCalls) {
      EXPECT_TRUE(calls.back()->sawPlace(kCalls - 1 - i)) << "after " << i + 1 << " turns";
    }
    let(i + 1);
  }
  for (auto& c : calls) {
    ASSERT_TRUE(c->finished());
    EXPECT_TRUE(c->status.ok()) << c->status.error_message();
    EXPECT_TRUE(c->gotRows);
  }
  EXPECT_EQ(ran, tokens);
  const std::vector<int>& told = calls.back()->places;
  EXPECT_TRUE(std::is_sorted(told.rbegin(), told.rend())) << ::testing::PrintToString(told);
  EXPECT_EQ(told.back(), 1);
  EXPECT_EQ(Pool::instance().waiting(), 0);
  EXPECT_EQ(server_->service().inFlight(), 0);
}

// The queue's bounds: beyond its length busy; a caller who gives up frees
// the place at once; a wait past its time is answered busy.
TEST_P(Turns, BoundsAndCancelledWaits) {
  start();
  Pool::instance().configure(1, 2);
  const std::string token = session();
  {
    Hold hold(Pool::instance());
    TurnCall first(*stub_, token, kProbe);
    ASSERT_TRUE(waitingIs(1));
    TurnCall second(*stub_, token, kProbe);
    ASSERT_TRUE(waitingIs(2));
    for (bool telling : {false, true}) {
      grpc::Status st;
      if (telling) {
        TurnCall third(*stub_, token, kProbe);
        ASSERT_TRUE(third.finished());
        st = third.status;
      } else {
        st = open(token, kProbe).status;
      }
      EXPECT_EQ(st.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << st.error_message();
      EXPECT_EQ(st.error_message(), net::kBusyText);
    }
    first.ctx.TryCancel();
    ASSERT_TRUE(first.finished());
    EXPECT_EQ(first.status.error_code(), grpc::StatusCode::CANCELLED);
    ASSERT_TRUE(waitingIs(1));
    EXPECT_TRUE(second.sawPlace(1));
    TurnCall fourth(*stub_, token, kProbe);
    ASSERT_TRUE(waitingIs(2));
    hold.release();
    for (TurnCall* c : {&second, &fourth}) {
      ASSERT_TRUE(c->finished());
      EXPECT_TRUE(c->status.ok()) << c->status.error_message();
    }
    EXPECT_FALSE(first.gotRows);
  }
  {
    Pool::instance().setMaxWait(std::chrono::milliseconds(200));
    Hold hold(Pool::instance());
    const auto before = std::chrono::steady_clock::now();
    grpc::Status st = open(token, kProbe).status;
    EXPECT_EQ(st.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << st.error_message();
    EXPECT_EQ(st.error_message(), net::kBusyText);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  }
  EXPECT_EQ(Pool::instance().waiting(), 0);
  EXPECT_EQ(Pool::instance().active(), 0);
}

// A stop answers every waiting call at once, over both methods, though the
// slot they wait for stays taken.
TEST_P(Turns, AStopAnswersEveryWaitingCall) {
  start();
  Pool::instance().configure(1, 24);
  const std::string token = session();
  Hold hold(Pool::instance());
  std::vector<std::unique_ptr<TurnCall>> telling;
  std::vector<grpc::Status> silent(12);
  std::vector<std::thread> threads;
  for (int i = 0; i < 12; ++i) {
    telling.push_back(std::make_unique<TurnCall>(*stub_, token, kProbe));
    threads.emplace_back([&, i] { silent[static_cast<size_t>(i)] = open(token, kProbe).status; });
  }
  ASSERT_TRUE(waitingIs(24));
  const auto before = std::chrono::steady_clock::now();
  server_->shutdown(std::chrono::seconds(30));
  for (auto& t : threads) t.join();
  for (auto& c : telling) {
    ASSERT_TRUE(c->finished());
    EXPECT_EQ(c->status.error_code(), grpc::StatusCode::UNAVAILABLE) << c->status.error_message();
  }
  for (const auto& st : silent) EXPECT_EQ(st.error_code(), grpc::StatusCode::UNAVAILABLE) << st.error_message();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(Pool::instance().waiting(), 0);
}

// Many calls at once, each with values of its own, over Open and
// OpenInTurn, some queued and some not: each gets its own answer back.
TEST_P(Turns, EveryCallGetsItsOwnAnswer) {
  startWithoutRates();
  Pool::instance().configure(2, 20000);
  constexpr int kStudents = 24, kThreads = 8;
  struct Student {
    std::string code, token, pass;
  };
  std::vector<Student> students;
  for (int i = 0; i < kStudents; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "2100%04d", 11 + i);
    students.push_back({code, session(), ""});
  }
  std::atomic<int> wrong{0}, checked{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (int i = t; i < kStudents; i += kThreads) {
          Student& s = students[static_cast<size_t>(i)];
          Answer rec = open(s.token, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + s.code + "')");
          if (!rec.status.ok() || rec.rs.rows.empty()) {
            ++wrong;
            continue;
          }
          const std::string code = displayText(rec.rs.rows[0][static_cast<size_t>(rec.rs.columnIndex("MaSV"))]);
          const std::string pass = displayText(rec.rs.rows[0][static_cast<size_t>(rec.rs.columnIndex("Pass"))]);
          if (code != s.code) ++wrong;
          // The student code is the initial password: its token is the
          // record's Pass column of this session, and of no other.
          const std::string probe = "Select dbo.FC_MD5('" + s.code + "') as PassNull ";
          Answer silent = open(s.token, probe);
          TurnCall telling(*stub_, s.token, probe);
          if (!telling.finished() || !telling.status.ok() || !silent.status.ok()) {
            ++wrong;
            continue;
          }
          for (const ResultSet* rs : {&silent.rs, &telling.rows})
            if (rs->rows.empty() || displayText(rs->rows[0][0]) != pass) ++wrong;
          ++checked;
        }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(checked.load(), 3 * kStudents);
}

INSTANTIATE_TEST_SUITE_P(Backends, Turns, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
