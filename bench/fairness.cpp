#include "bench/fairness.h"

#include <algorithm>
#include <limits>

namespace qzv::bench {

Fairness orderFairness(std::vector<SignInTimes> t, int64_t lateUs) {
  Fairness f;
  f.students = static_cast<int64_t>(t.size());
  if (t.empty()) return f;
  std::sort(t.begin(), t.end(), [](const SignInTimes& a, const SignInTimes& b) {
    return a.arrivalUs != b.arrivalUs ? a.arrivalUs < b.arrivalUs : a.completionUs < b.completionUs;
  });
  const size_t n = t.size();
  // Largest lead: for each student j, the earliest arrival i < j that
  // finished after j. The running maximum of completions rises at exactly
  // the first student finishing later than any given time.
  std::vector<int64_t> latestSoFar(n);
  for (size_t i = 0; i < n; ++i) latestSoFar[i] = std::max(i ? latestSoFar[i - 1] : t[0].completionUs, t[i].completionUs);
  for (size_t j = 1; j < n; ++j) {
    auto first = std::upper_bound(latestSoFar.begin(), latestSoFar.begin() + static_cast<long>(j), t[j].completionUs);
    if (first == latestSoFar.begin() + static_cast<long>(j)) continue;
    const size_t i = static_cast<size_t>(first - latestSoFar.begin());
    f.largestLeadUs = std::max(f.largestLeadUs, t[j].arrivalUs - t[i].arrivalUs);
  }
  // Overtaken: someone arriving lateUs or more later finished earlier.
  std::vector<int64_t> earliestFrom(n + 1, std::numeric_limits<int64_t>::max());
  for (size_t i = n; i-- > 0;) earliestFrom[i] = std::min(earliestFrom[i + 1], t[i].completionUs);
  for (size_t i = 0; i < n; ++i) {
    const int64_t late = t[i].arrivalUs + lateUs;
    auto k = std::lower_bound(t.begin(), t.end(), late,
                              [](const SignInTimes& a, int64_t v) { return a.arrivalUs < v; });
    if (earliestFrom[static_cast<size_t>(k - t.begin())] < t[i].completionUs) ++f.overtaken;
  }
  return f;
}

}  // namespace qzv::bench
