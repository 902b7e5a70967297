/*
 * Validates, repairs and cuts UTF-8 text. Validation and repair rest on characterAt, which
 * measures one well-formed character under strict rules. firstCharacters and lastCharacters only
 * count lead bytes and expect valid input.
 */
#include "common/utf8.h"

namespace qzv {
namespace {

// Bytes of the valid character starting at s[i], 0 when none starts there.
std::size_t characterAt(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // Lead bytes C0, C1 and F5 and above start nothing, and the narrowed second-byte ranges after E0
  // and F0 exclude overlong forms.
  if (c >= 0xC2 && c <= 0xDF) len = 2;
  else if (c == 0xE0) len = 3, lo = 0xA0;
  else if (c == 0xED) len = 3, hi = 0x9F;  // no surrogates
  else if (c >= 0xE1 && c <= 0xEF) len = 3;
  else if (c == 0xF0) len = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) len = 4;
  else if (c == 0xF4) len = 4, hi = 0x8F;  // at most U+10FFFF
  else return 0;
  // The length test comes first, so b never reads past the end.
  if (i + len > s.size() || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((b(k) & 0xC0) != 0x80) return 0;
  return len;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t validUtf8Prefix(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Plain ASCII runs are the common case.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = characterAt(s, i);
    if (len == 0) return i;
    i += len;
  }
  return i;
}

std::string repairedUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = characterAt(s, i);
    if (len == 0) {
      // Each bad byte gets its own U+FFFD: a 3-byte sequence cut after two bytes becomes two
      // replacement characters.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string_view firstCharacters(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size(); ++i) {
    if (continuation(s[i])) continue;
    // Stops at the lead byte of character n+1, so the continuation bytes of character n stay
    // inside; "héllo" with n = 2 gives "hé", three bytes.
    if (count++ == n) break;
  }
  return s.substr(0, i);
}

std::string_view lastCharacters(std::string_view s, std::size_t n) {
  std::size_t i = s.size();
  for (std::size_t count = 0; i > 0 && count < n;) {
    --i;
    if (!continuation(s[i])) ++count;
  }
  return s.substr(i);
}

}  // namespace qzv
