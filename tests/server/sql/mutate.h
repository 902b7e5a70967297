#pragma once
// Deterministic random edits of statement texts, for the tests that feed
// damaged statements to the parser and the engine.
#include <string>

namespace qzv::test {

class Mutator {
 public:
  Mutator(unsigned seed, std::string alphabet) : state_(seed), alphabet_(std::move(alphabet)) {}

  unsigned next() { return state_ = state_ * 1103515245u + 12345u; }

  // One to maxEdits insertions, deletions or replacements of a character.
  std::string mutate(std::string t, int maxEdits) {
    for (int k = 0, n = 1 + static_cast<int>(next() % static_cast<unsigned>(maxEdits)); k < n; ++k) {
      std::size_t at = next() % (t.size() + 1);
      switch (next() % 3) {
        case 0:
          t.insert(at, 1, alphabet_[next() % alphabet_.size()]);
          break;
        case 1:
          if (at < t.size()) t.erase(at, 1);
          break;
        default:
          if (at < t.size()) t[at] = alphabet_[next() % alphabet_.size()];
      }
    }
    return t;
  }

 private:
  unsigned state_;
  std::string alphabet_;
};

}  // namespace qzv::test
