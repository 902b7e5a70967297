/*
 * Shared setup of the blocking-rush students: a session on the given channel, a student code and
 * machine derived from the index, and the confirmation-code check run before each change.
 */
#include "bench/blocking_student.h"

#include <utility>

#include "bench/statements.h"

namespace qzv::bench {

BlockingStudent::BlockingStudent(const RushOptions& o, const Credentials& cred, std::shared_ptr<grpc::Channel> channel,
                                 Tally& t, std::mt19937_64& rng, int index, const char* macPrefix)
    : o_(o),
      cred_(cred),
      s_(std::move(channel), t, rng),
      t_(t),
      rng_(rng),
      maSV_(studentCode(o.firstCode, index)),
      m_(machineOf(index, macPrefix)) {}

void BlockingStudent::code() {
  // The KQ cell of the MaCode reply must be exactly five characters long, or the student stops.
  if (cellText(s_.open("MaCode", sql::kMaCode), "KQ").size() != 5) stop("confirmation code not 5 characters");
}

}  // namespace qzv::bench
