// The asynchronous session against a small in-process server: the sign-in
// check through OpenInTurn (places recorded, rows taken from the stream's
// last message), the fall-back to Open on a server without it, and the
// retry rule applied to the calls.
#include <gtest/gtest.h>
#include <grpcpp/grpcpp.h>

#include <latch>

#include "bench/async_session.h"
#include "proto/convert.h"

namespace qzv::bench {
namespace {

namespace w = wire::v1;

w::ResultSet oneRow(const std::string& text) {
  ResultSet rs;
  rs.columns = {{"Pass", ValueType::Text}};
  rs.rows = {{Value::text(text)}};
  return wire::toWire(rs);
}

class FakeServer : public w::Qzv::Service {
 public:
  bool hasTurns = true;
  int unavailable = 0;  // Open calls still to answer UNAVAILABLE
  int opens = 0;

  grpc::Status Open(grpc::ServerContext*, const w::OpenRequest* req, w::ResultSet* reply) override {
    ++opens;
    if (unavailable > 0) {
      --unavailable;
      return {grpc::StatusCode::UNAVAILABLE, "gone"};
    }
    *reply = oneRow("open:" + req->command_text());
    return grpc::Status::OK;
  }

  grpc::Status OpenInTurn(grpc::ServerContext*, const w::OpenRequest* req,
                          grpc::ServerWriter<w::TurnReply>* writer) override {
    if (!hasTurns) return {grpc::StatusCode::UNIMPLEMENTED, ""};
    w::TurnReply turn;
    for (int place : {3, 1}) {
      turn.mutable_waiting()->set_place(place);
      turn.mutable_waiting()->set_expected_wait_ms(20 * place);
      writer->Write(turn);
    }
    w::TurnReply last;
    *last.mutable_result() = oneRow("turn:" + req->command_text());
    writer->Write(last);
    return grpc::Status::OK;
  }
};

class AsyncSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grpc::ServerBuilder b;
    int port = 0;
    b.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    b.RegisterService(&fake_);
    server_ = b.BuildAndStart();
    ASSERT_GT(port, 0);
    channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
    stub_ = w::Qzv::NewStub(channel_);
  }
  void TearDown() override { server_->Shutdown(); }

  // Runs `body` on the driver and waits for it; answers how it ended:
  // "(none)", "unknown: …" (OutcomeUnknown) or "stopped: …" (StudentStopped).
  std::string run(Task<> body) {
    std::latch done(1);
    std::string error = "(none)";
    auto wrapped = [](Task<> t, std::string& e) -> Task<> {
      try {
        co_await t;
      } catch (const OutcomeUnknown& x) {
        e = std::string("unknown: ") + x.what();
      } catch (const StudentStopped& x) {
        e = std::string("stopped: ") + x.what();
      }
    };
    spawn(driver_, wrapped(std::move(body), error), [&] { done.count_down(); });
    done.wait();
    return error;
  }

  FakeServer fake_;
  std::unique_ptr<grpc::Server> server_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<w::Qzv::Stub> stub_;
  Tally tally_;
  std::mt19937_64 rng_{1};
  Driver driver_;
};

Task<> check(AsyncSession& s, std::string text, std::string& got) {
  got = cellText(co_await s.openInTurn("FC_MD5", text), "Pass");
}

Task<> read(AsyncSession& s, std::string text, std::string& got) {
  got = cellText(co_await s.open("FC_KQDK", text), "Pass");
}

TEST_F(AsyncSessionTest, SignInCheckTakesItsRowsFromTheQueueAndFallsBackToOpen) {
  AsyncSession s(driver_, {stub_.get()}, tally_, rng_);
  std::string got;
  EXPECT_EQ(run(check(s, "Select dbo.FC_MD5('x') as Pass", got)), "(none)");
  EXPECT_EQ(got, "turn:Select dbo.FC_MD5('x') as Pass");
  EXPECT_EQ(tally_.checksInTurn, 1);
  EXPECT_EQ(tally_.turnMessages, 2);
  EXPECT_EQ(tally_.toldPlace, 1);
  EXPECT_EQ(tally_.largestPlace, 3);
  EXPECT_EQ(tally_.largestExpectedWaitMs, 60);
  ASSERT_EQ(tally_.signIns.size(), 1u);
  EXPECT_LE(tally_.signIns[0].arrivalUs, tally_.signIns[0].completionUs);

  // A server without the queue: the same statement through Open, and no
  // error counted.
  fake_.hasTurns = false;
  EXPECT_EQ(run(check(s, "Select dbo.FC_MD5('y') as Pass", got)), "(none)");
  EXPECT_EQ(got, "open:Select dbo.FC_MD5('y') as Pass");
  EXPECT_EQ(tally_.checksOpen, 1);
  EXPECT_TRUE(tally_.errors.empty());
  EXPECT_EQ(run(check(s, "Select dbo.FC_MD5('z') as Pass", got)), "(none)");
  EXPECT_EQ(tally_.checksOpen, 2);
  EXPECT_EQ(tally_.signIns.size(), 3u);
}

TEST_F(AsyncSessionTest, UnavailableReadIsResentAndUnknownAddIsReportedNotResent) {
  AsyncSession s(driver_, {stub_.get()}, tally_, rng_);
  std::string got;
  fake_.unavailable = 2;
  EXPECT_EQ(run(read(s, "SELECT * FROM FC_KQDK ('1')", got)), "(none)");
  EXPECT_EQ(got, "open:SELECT * FROM FC_KQDK ('1')");
  EXPECT_EQ(tally_.resent, 2);
  EXPECT_EQ(fake_.opens, 3);

  // The add: one try, then the student is told its outcome is unknown.
  fake_.unavailable = 1;
  EXPECT_EQ(run(read(s, "Exec SP_Insert_LopHP_SV '1','A.1','M'", got)), "unknown: FC_KQDK: gone");
  EXPECT_EQ(fake_.opens, 4);
  EXPECT_EQ(tally_.addsUnknown, 1);

  // A drop is a change: not resent, the student stops.
  fake_.unavailable = 1;
  EXPECT_EQ(run(read(s, "Exec SP_Del_LopHP_SV '1',2,'M'", got)), "stopped: unavailable: FC_KQDK: gone");
  EXPECT_EQ(fake_.opens, 5);
}

}  // namespace
}  // namespace qzv::bench
