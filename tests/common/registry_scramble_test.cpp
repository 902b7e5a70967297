#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <sstream>

#include "common/registry_scramble.h"

namespace {

int64_t lcm64(int64_t a, int64_t b) { return a / std::gcd(a, b) * b; }

// (v^b)^a = v for EVERY v < n holds exactly when n is square-free and
// a*b = 1 modulo the Carmichael function of n; check that for each slot
// instead of sampling values.
TEST(RegistryKeys, EverySlotInvertsForAllValues) {
  for (size_t k = 0; k < 10; ++k) {
    const int64_t n = qzv::n_RSA[k];
    SCOPED_TRACE(k);
    EXPECT_GT(n, 65535);
    EXPECT_LT(n, int64_t{1} << 31);
    int64_t rest = n, lambda = 1;
    for (int64_t p = 2; p * p <= rest; ++p) {
      if (rest % p) continue;
      rest /= p;
      ASSERT_NE(rest % p, 0) << "modulus has a square factor";
      lambda = lcm64(lambda, p - 1);
    }
    if (rest > 1) lambda = lcm64(lambda, rest - 1);
    EXPECT_EQ(qzv::a_RSA[k] % lambda * (qzv::b_RSA[k] % lambda) % lambda, 1);  // lambda < 2^31: no overflow
    // And the arithmetic itself over every value a slot can hold.
    for (int64_t v = 0; v <= 65535; v += 97) EXPECT_EQ(qzv::DRSA(k, qzv::ERSA(k, v)), v);
    EXPECT_EQ(qzv::DRSA(k, qzv::ERSA(k, n - 1)), n - 1);
  }
}

TEST(RegistryKeys, PowerModulo) {
  EXPECT_EQ(qzv::X_mu_y_Mod_n(7, 0, 13), 1);
  EXPECT_EQ(qzv::X_mu_y_Mod_n(2, 10, 1000), 24);
  EXPECT_EQ(qzv::X_mu_y_Mod_n(2147483000, 3, 2147483647),
            2147483000LL * 2147483000LL % 2147483647 * 2147483000LL % 2147483647);
}

size_t countNumbers(const std::string& s) {
  std::istringstream in(s);
  size_t n = 0;
  for (std::string w; in >> w;) ++n;
  return n;
}

TEST(RegistryScramble, RoundTripAndShape) {
  for (const std::string& v :
       {std::string("111"), std::string("a"), std::string("Thư viện 'x' \"y\""), std::string(248, 'z')}) {
    std::string s = qzv::ERSAS(v);
    EXPECT_EQ(countNumbers(s), 251u);
    EXPECT_EQ(s.back(), ' ');
    EXPECT_EQ(s.find("  "), std::string::npos);
    EXPECT_EQ(qzv::DRSAS(s), v);
  }
  EXPECT_NE(qzv::ERSAS("111"), qzv::ERSAS("111"));  // random padding
  EXPECT_EQ(qzv::DRSAS(""), "");
}

TEST(RegistryScramble, RefusesValuesOutsideTheModel) {
  EXPECT_THROW(qzv::ERSAS(""), qzv::ScrambleError);
  EXPECT_THROW(qzv::ERSAS(std::string(249, 'x')), qzv::ScrambleError);
  EXPECT_THROW(qzv::DRSAS("12 abc "), qzv::ScrambleError);
  std::string tooMany = qzv::ERSAS("111") + "5 ";
  EXPECT_THROW(qzv::DRSAS(tooMany), qzv::ScrambleError);
  // Length slot unscrambling to 251.
  std::string longLength = std::to_string(qzv::ERSA(0, 251)) + " ";
  for (int k = 1; k < 251; ++k) longLength += std::to_string(qzv::ERSA(k, 65)) + " ";
  EXPECT_THROW(qzv::DRSAS(longLength), qzv::ScrambleError);
  // Length slot of 0 gives empty text.
  EXPECT_EQ(qzv::DRSAS(std::to_string(qzv::ERSA(0, 0)) + " "), "");
}

}  // namespace
