// Verification runs the hash itself (to reuse its working memory); it must
// agree with the library's own check on every stored form.

#include <argon2.h>
#include <gtest/gtest.h>

#include "server/store/password_hash.h"

namespace qzv::store {
namespace {

bool libraryVerifies(const std::string& encoded, const std::string& password) {
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

TEST(PasswordHash, VerificationAgreesWithTheLibrary) {
  const Argon2Params small{1, 256, 1}, wide{2, 512, 2};
  const std::string a = hashPassword("Mat khau#2026", small), b = hashPassword("Mat khau#2026", wide);
  Argon2Scratch scratch;
  struct Case {
    std::string encoded, password;
  } cases[] = {
      {a, "Mat khau#2026"},
      {a, "Mat khau#2027"},
      {a, ""},
      {b, "Mat khau#2026"},  // another cost: the scratch grows
      {a, "Mat khau#2026"},  // and still serves the smaller one
      {hashPassword("", small), ""},
      {a.substr(0, a.size() - 3), "Mat khau#2026"},          // hash cut short
      {a.substr(0, a.size() - 1) + "!", "Mat khau#2026"},    // not base64
      {"$argon2i$" + a.substr(10), "Mat khau#2026"},         // another variant
      {"$argon2id$v=19$m=256,t=1$AAAAAAAAAAA$AAAA", "x"},     // no lanes
      {"$argon2id$v=19$m=256,t=1,p=1$$AAAAAAAAAAAAAAAAAAAAAA", "x"},  // no salt
      {"", "x"},
  };
  for (const auto& c : cases) {
    const bool want = libraryVerifies(c.encoded, c.password);
    EXPECT_EQ(verifyPassword(c.encoded, c.password, &scratch), want) << c.encoded << " / " << c.password;
    EXPECT_EQ(verifyPassword(c.encoded, c.password), want) << c.encoded << " / " << c.password;
  }
  EXPECT_TRUE(verifyPassword(b, "Mat khau#2026", &scratch));
  EXPECT_GE(scratch.size, 512u * 1024);
}

}  // namespace
}  // namespace qzv::store
