#pragma once
// Skewed picks: in a registration rush most students want the same few
// courses and the first sections listed for them. A Zipf-like weight
// 1/(rank+1)^s over the candidates' order gives that crowding; s = 0 is a
// uniform pick.

#include <cstddef>
#include <random>

namespace qzv::bench {

// Index in [0, n); n must be > 0.
size_t skewedIndex(size_t n, double s, std::mt19937_64& rng);

}  // namespace qzv::bench
