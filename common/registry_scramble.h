#pragma once
// Scrambled number form of the local settings: each value is stored as 251
// numbers, slot 0 the length, then the UTF-16 code units, then random
// padding, each slot raised to a per-position exponent modulo a
// per-position modulus.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qzv {

inline constexpr int kScrambleSlots = 251;
inline constexpr int kScrambleMaxChars = 248;

// Key sets: moduli, unscrambling exponents, scrambling exponents. Each
// modulus is a product of two distinct primes in (65535, 2^31) and
// a*b = 1 modulo the Carmichael function of n, so (v^b)^a = v for every v < n.
extern const std::array<int64_t, 10> n_RSA;
extern const std::array<int64_t, 10> a_RSA;
extern const std::array<int64_t, 10> b_RSA;

// A value or a stored text outside the store's model.
class ScrambleError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

int64_t X_mu_y_Mod_n(int64_t x, int64_t y, int64_t n);
int64_t ERSA(int64_t position, int64_t value);
int64_t DRSA(int64_t position, int64_t value);

// UTF-8 text of 1..248 UTF-16 characters -> 251 decimal numbers each
// followed by one blank.
std::string ERSAS(std::string_view text);
// Inverse of ERSAS; empty text gives empty text.
std::string DRSAS(std::string_view scrambled);

}  // namespace qzv
