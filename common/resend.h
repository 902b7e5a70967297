#pragma once
// What a client may do when a call ends UNAVAILABLE: the server it reached
// died or could not be reached, and the call may or may not have run. Used
// by the student client and by qzv-bench, so both follow one rule.

#include <string_view>

namespace qzv {

enum class AfterUnavailable {
  Resend,     // it changed nothing (a read, a check, a code): send it again,
              // the channel takes it to the next server
  ReadFirst,  // a registration change: read the student's list to learn
              // whether it happened, and send it again only if it did not
  Never,      // a change that cannot be read back: report the failure
};

// `method` is the wire method's name ("Open", "OpenSession", ...);
// `commandText` the statement of an Open. Unknown methods and statements
// that change anything not listed as read-back-able are Never.
AfterUnavailable afterUnavailable(std::string_view method, std::string_view commandText = {});

// Sends of one call, the first included, that a client makes at most.
inline constexpr int kUnavailableAttempts = 3;

}  // namespace qzv
