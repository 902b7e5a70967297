/*
 * Converts a text to its stored form of 251 decimal numbers and back. ERSAS and DRSAS handle whole
 * texts and pass each slot through ERSA or DRSA. Those pick one of ten key sets from the slot's
 * position and call X_mu_y_Mod_n. A number only reads back at the position it was written for.
 */
#include "common/registry_scramble.h"

#include <openssl/rand.h>

#include <charconv>
#include <vector>

#include "common/scramble.h"

namespace qzv {

const std::array<int64_t, 10> n_RSA = {103854007, 392809331, 572596543, 59854813,  393794957,
                                       401722499, 144771817, 362197333, 41457071,  145737143};
const std::array<int64_t, 10> a_RSA = {6443611,   60280597, 254942437, 18282459, 51370897,
                                       129503261, 6537731,  46184433,  502751,   56614379};
const std::array<int64_t, 10> b_RSA = {19962931,  112881037, 232018653, 21815499, 150566101,
                                       143342261, 4461235,   173705067, 20230559, 42924779};

// Left-to-right square-and-multiply from the highest set bit of y, and y = 0 gives 1. Example: x =
// 3, y = 5 (binary 101), n = 7 steps r through 3, 2 and 5, which is 243 mod 7. Every modulus in
// the tables is below 2^30, so r * r stays below 2^60.
int64_t X_mu_y_Mod_n(int64_t x, int64_t y, int64_t n) {
  int64_t r = 1;
  int top = 63;
  while (top >= 0 && ((y >> top) & 1) == 0) --top;
  for (int bit = top; bit >= 0; --bit) {
    r = r * r % n;
    if ((y >> bit) & 1) r = r * x % n;
  }
  return r;
}

namespace {
// Only the low byte of the position counts, taken modulo 10: positions 3, 13 and 253 all use key
// set 3.
size_t slotOf(int64_t position) { return static_cast<size_t>(static_cast<uint8_t>(position) % 10); }
}  // namespace

int64_t ERSA(int64_t position, int64_t value) {
  size_t k = slotOf(position);
  return X_mu_y_Mod_n(value, b_RSA[k], n_RSA[k]);
}

int64_t DRSA(int64_t position, int64_t value) {
  size_t k = slotOf(position);
  return X_mu_y_Mod_n(value, a_RSA[k], n_RSA[k]);
}

std::string ERSAS(std::string_view text) {
  std::u16string units = utf8ToUtf16(text);
  // Lengths count UTF-16 code units, so a character outside the BMP uses two of the 248.
  if (units.empty()) throw ScrambleError("ERSAS: an empty value cannot be stored");
  if (units.size() > static_cast<size_t>(kScrambleMaxChars))
    throw ScrambleError("ERSAS: a value holds at most " + std::to_string(kScrambleMaxChars) + " characters, not " +
                        std::to_string(units.size()));

  std::array<unsigned char, kScrambleSlots> noise{};
  if (RAND_bytes(noise.data(), static_cast<int>(noise.size())) != 1)
    throw std::runtime_error("ERSAS: no random source");

  std::string out;
  out.reserve(kScrambleSlots * 10);
  for (int k = 0; k < kScrambleSlots; ++k) {
    int64_t slot;
    if (k == 0) slot = static_cast<int64_t>(units.size());
    else if (static_cast<size_t>(k) <= units.size()) slot = units[static_cast<size_t>(k) - 1];
    else slot = 32 + noise[static_cast<size_t>(k)] % 200;  // 32..231
    out += std::to_string(ERSA(k, slot));
    out += ' ';
  }
  return out;
}

std::string DRSAS(std::string_view y) {
  if (y.empty()) return {};
  std::vector<int64_t> slots;
  while (!y.empty()) {
    size_t blank = y.find(' ');
    // Each piece keeps its trailing blank, which is trimmed below; two blanks in a row leave an
    // empty piece, which is refused.
    std::string_view piece = y.substr(0, blank == std::string_view::npos ? y.size() : blank + 1);
    y.remove_prefix(piece.size());
    while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= ' ') piece.remove_prefix(1);
    while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= ' ') piece.remove_suffix(1);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size())
      throw ScrambleError("DRSAS: '" + std::string(piece) + "' is not a valid integer value");
    if (slots.size() == static_cast<size_t>(kScrambleSlots))
      throw ScrambleError("DRSAS: a stored value holds at most 251 numbers");
    slots.push_back(v);
  }
  int64_t length = DRSA(0, slots[0]);
  if (length <= 0) return {};
  if (length > kScrambleSlots - 1) throw ScrambleError("DRSAS: stored length " + std::to_string(length) + " is above 250");
  // Only slots 0..length must be present: a shorter list still reads back, and numbers past the
  // length are ignored.
  if (static_cast<size_t>(length) >= slots.size())
    throw ScrambleError("DRSAS: stored length " + std::to_string(length) + " exceeds the numbers present");
  std::u16string units;
  for (int64_t k = 1; k <= length; ++k) units.push_back(static_cast<char16_t>(DRSA(k, slots[static_cast<size_t>(k)])));
  return utf16ToUtf8(units);
}

}  // namespace qzv
