#pragma once
// A small deterministic generator (SplitMix64): the same seed gives the
// same demo university on every platform and library, which the standard
// distributions do not promise.

#include <cstdint>
#include <string>
#include <vector>

namespace qzv::seed {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 <= result < n (n > 0).
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  // lo <= result <= hi.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  // 0 <= result < 1.
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  bool chance(double p) { return unit() < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(below(static_cast<int>(v.size())))];
  }
  // A child generator for one part of the university, so that changing how
  // one part draws numbers leaves the others as they were.
  Random fork(uint64_t salt) { return Random(next() ^ (salt * 0xD6E8FEB86659FD93ULL)); }

 private:
  uint64_t state_;
};

}  // namespace qzv::seed
