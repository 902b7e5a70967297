#pragma once
// The other registration rushes: summer courses (placed in a morning or
// afternoon class), re-examinations of a D, and the English entry test
// (placed in a test slot). Each simulated student signs in as the client
// does, then runs that tab's check, confirmation code and change.

#include <ostream>
#include <string>

#include "bench/rush.h"

namespace qzv::bench {

enum class RushKind { Regular, Summer, Retake, English, Waitlist };

// "regular", "summer", "retake", "english", "waitlist"; throws std::invalid_argument.
RushKind rushKindOf(const std::string& name);

// `o.sectionsPerStudent` is the number of changes each student tries; the
// students are spread over `o.servers`. One phase (reported as "window"):
// each student signs in and goes straight on to its changes.
RushResult runExtraRush(RushKind kind, const RushOptions& o);

// What must hold afterwards, read from the database: no class or test slot
// past its capacity, every count equal to its live registrations, nobody
// holding one course, mark or plan twice. Prints and answers whether all hold.
bool checkExtraInvariants(std::ostream& out, RushKind kind, const std::string& dbUrl);

}  // namespace qzv::bench
