#pragma once
// The waiting-list rush: the registration term's sections are narrowed to a
// few free seats, then every student signs in and adds or, finding the
// section full, joins its waiting list (phase "join"); then half the
// students drop a section while the other half join more lists (phase
// "churn"), so that promotions run in the drops' transactions while lists
// grow. The invariants are read from the database afterwards.

#include <ostream>
#include <string>

#include "bench/rush.h"

namespace qzv::bench {

struct WaitlistRushResult {
  Phase join, churn;
  double seconds = 0;
};

// `dbUrl` (required) is narrowed first: SLMax = SL + `seats` for every open
// section of the registration term.
WaitlistRushResult runWaitlistRush(const RushOptions& o, const std::string& dbUrl, int seats);

// Never over capacity; promotions in place order among those who qualify;
// nobody promoted into a clash, over the credit maximum or into a course
// held; every promotion mailed once; every waiting row promoted, passed over
// with a reason, ended with a reason or still waiting. Prints and answers
// whether all hold.
bool checkWaitlistInvariants(std::ostream& out, const std::string& dbUrl);

}  // namespace qzv::bench
