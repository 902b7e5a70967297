/*
 * Picks index i with weight 1/(i+1)^s; for n = 3 and s = 1 the weights 1, 1/2, 1/3 give index 0
 * with chance 6/11.
 */
#include "bench/choice.h"

#include <cmath>
#include <vector>

namespace qzv::bench {

size_t skewedIndex(size_t n, double s, std::mt19937_64& rng) {
  // With n of 0 or 1 the answer is 0, and no distribution is built.
  if (n <= 1) return 0;
  std::vector<double> w(n);
  for (size_t i = 0; i < n; ++i) w[i] = 1.0 / std::pow(static_cast<double>(i + 1), s);
  std::discrete_distribution<size_t> pick(w.begin(), w.end());
  return pick(rng);
}

}  // namespace qzv::bench
