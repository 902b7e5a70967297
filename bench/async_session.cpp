/*
 * Turns each session call into a coroutine that goes through call(), the one retry loop. Each try
 * gets a fresh context with its deadline and session token, and a success is timed into the tally
 * under its kind. On failure, afterFailure decides whether to pause, move to the next server,
 * throw OutcomeUnknown or stop the student. openInTurn goes through turnAttempt, which reads the
 * OpenInTurn stream and records queue places. Once any server answers UNIMPLEMENTED, every later
 * attempt in the process uses plain Open. Statement replies are converted to ResultSet, and a
 * malformed one stops the student.
 */
#include "bench/async_session.h"

#include <algorithm>
#include <atomic>

#include "bench/retry.h"
#include "client/build_settings.h"
#include "proto/convert.h"

namespace qzv::bench {
namespace w = wire::v1;

namespace {

constexpr auto kDeadline = std::chrono::seconds(30);
constexpr auto kTurnDeadline = std::chrono::minutes(15);
using Clock = std::chrono::steady_clock;
// Set during static initialisation, so benchMicros counts from about process start, and all
// sign-in times share this origin.
const Clock::time_point kStart = Clock::now();

// Whether the servers answer OpenInTurn; false after the first UNIMPLEMENTED.
std::atomic<bool> turnAvailable{true};


}  // namespace

int64_t benchMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kStart).count();
}

AsyncSession::AsyncSession(Driver& d, std::vector<w::Qzv::Stub*> stubs, Tally& tally, std::mt19937_64& rng)
    : d_(d), stubs_(std::move(stubs)), tally_(&tally), rng_(rng) {}

// `attempt(ctx)` makes one call and answers its Task<grpc::Status>.
template <class Attempt>
Task<> AsyncSession::call(std::string kind, std::string statement, Attempt attempt) {
  // Busy and unreachable answers keep separate counts, so each kind's backoff grows only with its
  // own failures.
  int busy = 0, unavailable = 0;
  for (;;) {
    // A new context for every try, because a ClientContext serves a single call.
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + kDeadline);
    if (!token_.empty()) ctx.AddMetadata("qzv-session", token_);
    const auto start = Clock::now();
    const grpc::Status st = co_await attempt(ctx);
    ++tally_->calls;
    if (st.ok()) {
      tally_->latencyUs[kind].push_back(
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
      co_return;
    }
    const grpc::StatusCode code = st.error_code();
    if (code == grpc::StatusCode::RESOURCE_EXHAUSTED) ++tally_->busy;
    // tries++ gives afterFailure the count of earlier failures of the same kind: 0 on the first.
    int& tries = code == grpc::StatusCode::RESOURCE_EXHAUSTED ? busy : unavailable;
    switch (afterFailure(code, statement, tries++)) {
      case AfterFailure::Pause: {
        // With busy at 1 the pause below is drawn from 1 to 5 ms. Each further busy answer doubles
        // the upper bound, capped at 5 << 8 = 1280 ms.
        ++tally_->errors["busy (retried): " + kind];
        // Spread the retries so that refused callers do not come back together.
        std::uniform_int_distribution<int> pause(1, 5 << std::min(busy - 1, 8));
        co_await sleepFor(d_, std::chrono::milliseconds(pause(rng_)));
        continue;
      }
      case AfterFailure::Resend: {
        ++tally_->resent;
        ++tally_->errors["unavailable (resent): " + kind];
        // Moves to the next stub; stub() wraps around modulo the list size, so after the last
        // server it returns to the student's own.
        ++server_;
        // With unavailable at 1 the pause is 20 to 50 ms, and the upper bound doubles up to 50 <<
        // 5 = 1600 ms.
        std::uniform_int_distribution<int> pause(20, 50 << std::min(unavailable - 1, 5));
        co_await sleepFor(d_, std::chrono::milliseconds(pause(rng_)));
        continue;
      }
      case AfterFailure::ReadFirst:
        ++tally_->addsUnknown;
        ++tally_->errors["unavailable (outcome read): " + kind];
        // Also moves on, so the student's read of whether the add happened goes to another server.
        ++server_;
        throw OutcomeUnknown(kind + ": " + st.error_message());
      case AfterFailure::Stop: break;
    }
    // Reached on Stop. The error is counted under the status name, kind and message, and the
    // student ends.
    const std::string what = statusName(code) + ": " + kind + ": " + st.error_message();
    ++tally_->errors[what];
    throw StudentStopped(what);
  }
}

Task<> AsyncSession::openSession(const Credentials& c) {
  w::OpenSessionRequest req;
  req.set_user(c.user);
  req.set_password(c.password);
  req.set_client_version(build::kAppVersion);
  w::OpenSessionReply reply;
  co_await call("OpenSession", "", [&](grpc::ClientContext& ctx) {
    return unaryCall(d_, ctx, reply, [&](grpc::ClientContext* cc, grpc::CompletionQueue* cq) {
      return stub().PrepareAsyncOpenSession(cc, req, cq);
    });
  });
  // Kept so that every later call sends it as qzv-session metadata.
  token_ = reply.token();
}

Task<> AsyncSession::sendIPHostname(std::string ip, std::string hostName) {
  w::SendIPHostnameRequest req;
  req.set_ip(ip);
  req.set_host_name(hostName);
  w::Empty reply;
  co_await call("SendIPHostname", "", [&](grpc::ClientContext& ctx) {
    return unaryCall(d_, ctx, reply, [&](grpc::ClientContext* cc, grpc::CompletionQueue* cq) {
      return stub().PrepareAsyncSendIPHostname(cc, req, cq);
    });
  });
}

Task<int64_t> AsyncSession::connect(std::string board, std::string mac, std::string host, std::string ip) {
  w::ConnectRequest req;
  req.set_board_id(board);
  req.set_mac(mac);
  req.set_host(host);
  req.set_ip(ip);
  w::ConnectReply reply;
  co_await call("Connect", "", [&](grpc::ClientContext& ctx) {
    return unaryCall(d_, ctx, reply, [&](grpc::ClientContext* cc, grpc::CompletionQueue* cq) {
      return stub().PrepareAsyncConnect(cc, req, cq);
    });
  });
  co_return reply.id();
}

Task<> AsyncSession::disConnect(int64_t id, std::string board, std::string mac) {
  w::DisConnectRequest req;
  req.set_id(id);
  req.set_board_id(board);
  req.set_mac(mac);
  w::Empty reply;
  co_await call("DisConnect", "", [&](grpc::ClientContext& ctx) {
    return unaryCall(d_, ctx, reply, [&](grpc::ClientContext* cc, grpc::CompletionQueue* cq) {
      return stub().PrepareAsyncDisConnect(cc, req, cq);
    });
  });
}

Task<> AsyncSession::closeSession() {
  w::Empty req, reply;
  co_await call("CloseSession", "", [&](grpc::ClientContext& ctx) {
    return unaryCall(d_, ctx, reply, [&](grpc::ClientContext* cc, grpc::CompletionQueue* cq) {
      return stub().PrepareAsyncCloseSession(cc, req, cq);
    });
  });
  // Cleared so that calls after the close go without session metadata.
  token_.clear();
}

Task<> AsyncSession::echo() {
  w::TextValue req, reply;
  // Changes nothing: resent like a query.
  co_await call("EchoString", "select", [&](grpc::ClientContext& ctx) {
    return unaryCall(d_, ctx, reply, [&](grpc::ClientContext* cc, grpc::CompletionQueue* cq) {
      return stub().PrepareAsyncEchoString(cc, req, cq);
    });
  });
}

// A reply that wire::fromWire rejects counts as a malformed answer for this kind and stops the
// student.
ResultSet AsyncSession::converted(const std::string& kind, const w::ResultSet& reply) {
  try {
    return wire::fromWire(reply);
  } catch (const wire::ConvertError& e) {
    ++tally_->errors["malformed answer: " + kind];
    throw StudentStopped(e.what());
  }
}

Task<ResultSet> AsyncSession::open(std::string kind, std::string text) {
  w::OpenRequest req;
  req.set_command_text(text);
  w::ResultSet reply;
  ++tally_->statements;
  co_await call(kind, text, [&](grpc::ClientContext& ctx) {
    // Cleared on every try, so nothing a failed attempt wrote stays in the result.
    reply.Clear();
    return unaryCall(d_, ctx, reply, [&](grpc::ClientContext* cc, grpc::CompletionQueue* cq) {
      return stub().PrepareAsyncOpen(cc, req, cq);
    });
  });
  co_return converted(kind, reply);
}

Task<grpc::Status> AsyncSession::turnAttempt(grpc::ClientContext& ctx, const w::OpenRequest& req,
                                             w::ResultSet& reply) {
  // The flag is process-wide: after one UNIMPLEMENTED from any server, every later attempt skips
  // the stream.
  if (turnAvailable.load(std::memory_order_relaxed)) {
    // The wait in the server's queue is bounded by the server's settings,
    // not by the deadline of a plain call.
    ctx.set_deadline(std::chrono::system_clock::now() + kTurnDeadline);
    auto reader = stub().PrepareAsyncOpenInTurn(&ctx, req, d_.cq());
    co_await Step{[&](void* tag) { reader->StartCall(tag); }};
    w::TurnReply msg;
    bool told = false;
    // Read's ok turns false when the server ends the stream, which ends the loop; Finish then
    // collects the status.
    while (co_await Step{[&](void* tag) { reader->Read(&msg, tag); }}) {
      if (msg.has_waiting()) {
        ++tally_->turnMessages;
        told = true;
        tally_->largestPlace = std::max<int64_t>(tally_->largestPlace, msg.waiting().place());
        tally_->largestExpectedWaitMs =
            std::max<int64_t>(tally_->largestExpectedWaitMs, msg.waiting().expected_wait_ms());
      } else if (msg.has_result()) {
        // The result message carries the statement's answer; it replaces whatever reply held.
        reply = std::move(*msg.mutable_result());
      }
    }
    grpc::Status status;
    co_await Step{[&](void* tag) { reader->Finish(&status, tag); }};
    // toldPlace counts attempts that received at least one waiting message.
    if (told) ++tally_->toldPlace;
    // Any other status, ok or error, is returned for call() to judge. Only UNIMPLEMENTED falls
    // through to Open.
    if (status.error_code() != grpc::StatusCode::UNIMPLEMENTED) {
      ++tally_->checksInTurn;
      co_return status;
    }
    turnAvailable = false;
  }
  // A server without OpenInTurn: the same statement through Open, on a
  // context of its own (one context serves one call).
  ++tally_->checksOpen;
  grpc::ClientContext plain;
  plain.set_deadline(std::chrono::system_clock::now() + kDeadline);
  if (!token_.empty()) plain.AddMetadata("qzv-session", token_);
  // Returns Open's status the same way, so call() retries it like a plain statement.
  co_return co_await unaryCall(d_, plain, reply, [&](grpc::ClientContext* cc, grpc::CompletionQueue* cq) {
    return stub().PrepareAsyncOpen(cc, req, cq);
  });
}

Task<ResultSet> AsyncSession::openInTurn(std::string kind, std::string text) {
  w::OpenRequest req;
  req.set_command_text(text);
  w::ResultSet reply;
  ++tally_->statements;
  SignInTimes times;
  // Taken before the first try, so pauses after busy answers count toward this student's wait.
  times.arrivalUs = benchMicros();
  co_await call(kind, text, [&](grpc::ClientContext& ctx) {
    reply.Clear();
    return turnAttempt(ctx, req, reply);
  });
  // Recorded only when call() returned normally; a student stopped or left unsure of the outcome
  // adds no times.
  times.completionUs = benchMicros();
  tally_->signIns.push_back(times);
  co_return converted(kind, reply);
}

}  // namespace qzv::bench
