#pragma once
// Order fairness at sign-in: did students get through in the order they
// arrived? Arrival is when a student sent its sign-in check (its first try,
// a busy answer and a retry included), completion when the check's answer
// came back.

#include <cstdint>
#include <vector>

namespace qzv::bench {

struct SignInTimes {
  int64_t arrivalUs = 0, completionUs = 0;  // on one clock
};

struct Fairness {
  int64_t students = 0;
  // The largest (later arrival - earlier arrival) over pairs in which the
  // later one finished first; 0 when the order held.
  int64_t largestLeadUs = 0;
  // Students finished after someone who arrived `lateUs` or more after them.
  int64_t overtaken = 0;
};

Fairness orderFairness(std::vector<SignInTimes> times, int64_t lateUs = 1'000'000);

}  // namespace qzv::bench
