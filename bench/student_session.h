#pragma once
// One simulated client's connection: the day's credentials, the session
// token, and every call timed into the worker's tally; blocking calls, for
// the measures that go one call at a time and the other registration
// kinds (the rush's students use AsyncSession). A failed call follows
// afterFailure(): "busy" is retried after a short pause, as a patient
// student clicks again; a call that changed nothing is resent when the
// server was unreachable; anything else stops this student.

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/stats.h"
#include "common/value.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"

namespace qzv::bench {

struct Credentials {
  std::string user, password;  // scrambled for today
};
// A status as the bench reports it ("busy", "unavailable", ...).
std::string statusName(grpc::StatusCode code);

Credentials todaysCredentials();

// A failed call that ends this student's run; already counted.
class StudentStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StudentSession {
 public:
  StudentSession(std::shared_ptr<grpc::Channel> channel, Tally& tally, std::mt19937_64& rng);
  // Calls from now on count in `tally` (a phase's, a worker's).
  void countIn(Tally& tally) { tally_ = &tally; }

  void openSession(const Credentials& c);
  void sendIPHostname(const std::string& ip, const std::string& hostName);
  int64_t connect(const std::string& board, const std::string& mac, const std::string& host, const std::string& ip);
  void disConnect(int64_t id, const std::string& board, const std::string& mac);
  void closeSession();
  // An empty round trip through the service (session check included).
  void echo();
  // Runs one statement; `kind` names it in the report.
  ResultSet open(const std::string& kind, const std::string& text);
  const std::string& token() const { return token_; }

 private:
  // `statement`: the Open text, "" for the session calls; see afterFailure().
  template <class Call>
  void call(const std::string& kind, const std::string& statement, Call&& c);

  std::unique_ptr<wire::v1::Qzv::Stub> stub_;
  Tally* tally_;
  std::mt19937_64& rng_;
  std::string token_;
};

// A channel on a connection of its own: channels to one address share
// their connection unless told otherwise.
std::shared_ptr<grpc::Channel> benchChannel(const std::string& server, int n);

// Where simulated student `index` sits; `macPrefix` (two hex digits)
// keeps the kinds of rush apart.
struct Machine {
  std::string mac, host, ip, board;
};
Machine machineOf(int index, const char* macPrefix);

// What the client's sign-in leaves: its connection rows and the system row.
struct SignedIn {
  int64_t idConnect = 0, idConnectSvdk = 0;
  ResultSet system;
};
// The client's sign-in sequence on a blocking session. A missing record
// or a wrong password stops the student, counted in `t`.
SignedIn signIn(StudentSession& s, Tally& t, const Credentials& c, const Machine& m, const std::string& maSV,
                const std::string& password);
// The client's sign-out.
void signOut(StudentSession& s, const SignedIn& in, const Machine& m);

// Counts why the student stopped (its text up to " for ") and stops it.
[[noreturn]] void stopStudent(Tally& t, const std::string& why);

// A result's cell as text ("" when the column or row is missing, or NULL).
std::string cellText(const ResultSet& rs, const std::string& column, size_t row = 0);
// NaN when the cell is missing, NULL or not a number.
double cellFloat(const ResultSet& rs, const std::string& column, size_t row = 0);
int64_t cellInteger(const ResultSet& rs, const std::string& column, size_t row = 0, int64_t fallback = -1);

}  // namespace qzv::bench
