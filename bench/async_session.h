#pragma once
// One simulated client's connection on the asynchronous API: the same calls
// as StudentSession, as coroutines run by a Driver. A failed call follows
// afterFailure(): busy answers are retried after a pause, calls that
// changed nothing are resent on the next server when one is unreachable,
// and an add whose outcome is unknown throws OutcomeUnknown for the student
// to read whether it happened.

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/async.h"
#include "bench/fairness.h"
#include "bench/stats.h"
#include "bench/student_session.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"

namespace qzv::bench {

// An add answered UNAVAILABLE: it may or may not have happened. Counted.
class OutcomeUnknown : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AsyncSession {
 public:
  // `stubs`: the student's own server first, then the others in the order
  // an unreachable one is left for.
  AsyncSession(Driver& d, std::vector<wire::v1::Qzv::Stub*> stubs, Tally& tally, std::mt19937_64& rng);
  void countIn(Tally& tally) { tally_ = &tally; }

  Task<> openSession(const Credentials& c);
  Task<> sendIPHostname(std::string ip, std::string hostName);
  Task<int64_t> connect(std::string board, std::string mac, std::string host, std::string ip);
  Task<> disConnect(int64_t id, std::string board, std::string mac);
  Task<> closeSession();
  // An empty round trip through the service (session check included).
  Task<> echo();
  // Runs one statement; `kind` names it in the report.
  Task<ResultSet> open(std::string kind, std::string text);
  // The sign-in's password check: through OpenInTurn, where the server
  // waits its turn and tells the place, or Open on a server without it.
  // Its arrival and answer times go to the tally for order fairness.
  Task<ResultSet> openInTurn(std::string kind, std::string text);

 private:
  template <class Attempt>
  Task<> call(std::string kind, std::string statement, Attempt attempt);
  Task<grpc::Status> turnAttempt(grpc::ClientContext& ctx, const wire::v1::OpenRequest& req,
                                 wire::v1::ResultSet& reply);
  ResultSet converted(const std::string& kind, const wire::v1::ResultSet& reply);
  wire::v1::Qzv::Stub& stub() { return *stubs_[server_ % stubs_.size()]; }

  Driver& d_;
  std::vector<wire::v1::Qzv::Stub*> stubs_;
  size_t server_ = 0;
  Tally* tally_;
  std::mt19937_64& rng_;
  std::string token_;
};

// Since the start of the process: the steady clock in microseconds, the
// reference of the sign-in times.
int64_t benchMicros();

}  // namespace qzv::bench
