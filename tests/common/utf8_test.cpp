/*
 * Checks that validUtf8Prefix stops at the first byte that cannot begin a well-formed character,
 * that repairedUtf8 output is valid UTF-8, and that firstCharacters and lastCharacters count
 * characters, not bytes.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

namespace qzv {
namespace {

TEST(Utf8, ValidPrefixStopsAtTheFirstByteThatStartsNoCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t valid;
  };
  // Each case's valid is the byte length before the first rejected byte; NUL is a character, so
  // all three bytes of "a\0b" count.
  for (const Case& c : std::vector<Case>{
           {"ascii and Vietnamese", "Nguyễn Văn Ánh", std::string("Nguyễn Văn Ánh").size()},
           {"four bytes", "a\xF0\x9F\x98\x80", 5},
           {"cut three-byte character", "ab\xE1\xBB", 2},
           {"lone continuation", "a\x80z", 1},
           {"overlong slash", "\xC0\xAF", 0},
           {"overlong three bytes", "\xE0\x80\xAF", 0},
           {"surrogate", "x\xED\xA0\x80", 1},
           {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
           {"NUL is a character", std::string("a\0b", 3), 3},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validUtf8Prefix(c.text), c.valid);
  }
  // The two bytes of the cut sequence become two EF BF BD replacements, and the c after them
  // stays.
  EXPECT_EQ(repairedUtf8("ab\xE1\xBB" "c"), "ab\xEF\xBF\xBD\xEF\xBF\xBD" "c");
  EXPECT_TRUE(validUtf8(repairedUtf8("\xC0\xAF\xED\xA0\x80")));
}

TEST(Utf8, CutsFallBetweenCharacters) {
  const std::string s = "Đề tài";  // 6 characters, 10 bytes
  EXPECT_EQ(firstCharacters(s, 2), "Đề");
  EXPECT_EQ(lastCharacters(s, 2), "ài");
  EXPECT_EQ(firstCharacters(s, 0), "");
  EXPECT_EQ(lastCharacters(s, 0), "");
  EXPECT_EQ(firstCharacters(s, 6), s);
  EXPECT_EQ(lastCharacters(s, 60), s);
}

}  // namespace
}  // namespace qzv
