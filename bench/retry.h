#pragma once
// What a simulated student does after a failed call. "Busy" means the
// server refused before doing anything: the student clicks again after a
// pause. UNAVAILABLE (a server gone, a connection cut) is resent only when
// the call changed nothing; an add whose outcome is unknown is never resent
// before the registered list shows it did not happen.

#include <grpcpp/support/status_code_enum.h>

#include <string>

namespace qzv::bench {

enum class AfterFailure {
  Stop,       // the student stops, the error counted
  Pause,      // busy: the same call again after a growing pause
  Resend,     // changed nothing: the same call again, on the next server
  ReadFirst,  // an add of unknown outcome: read the registered list, then decide
};

// A busy student tries again for about a minute. An unreachable server is
// tried four times within about a third of a second: enough to reach
// another server that is up, not to wait for one to come back (every
// student still to come would wait as long before giving up).
constexpr int kBusyAttempts = 60;
constexpr int kUnavailableAttempts = 4;

// The regular add, whose effect the registered list shows.
bool isAdd(const std::string& statement);

// `statement` is the Open text, or "" for the session calls (which change
// the session). `attempt` counts the tries of this call that ended with
// the same status, from 0.
AfterFailure afterFailure(grpc::StatusCode code, const std::string& statement, int attempt);

}  // namespace qzv::bench
