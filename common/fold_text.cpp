/*
 * Folds UTF-8 text for searching in one pass. eachCodePoint decodes the bytes, and foldForSearch
 * maps each code point to a lowercase ASCII letter or digit. For accented letters, a lookup table
 * built once from lists of marked letters supplies the base letter. Anything else acts as a
 * separator, and runs of separators collapse to single blanks.
 */
#include "common/fold_text.h"

#include <cstdint>
#include <unordered_map>

namespace qzv {
namespace {

// Code points of one UTF-8 text; a broken sequence reads as a blank.
template <typename F>
void eachCodePoint(std::string_view s, F&& f) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t len = 1;
    // The lead byte gives the sequence length and its payload bits; each continuation byte then
    // adds six bits.
    if (c >= 0xF0) cp = c & 0x07, len = 4;
    else if (c >= 0xE0) cp = c & 0x0F, len = 3;
    else if (c >= 0xC0) cp = c & 0x1F, len = 2;
    else if (c >= 0x80) len = 0;  // a stray continuation byte
    if (len == 0 || i + len > s.size()) {
      f(uint32_t{' '});
      ++i;
      continue;
    }
    for (size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) {
        cp = ' ';
        // On a bad continuation byte, only the bytes read so far are consumed, so that byte is
        // decoded again as a new lead: "\xC3" followed by "A" gives a blank, then 'A'.
        len = k;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    f(cp);
    i += len;
  }
}

const std::unordered_map<uint32_t, char>& marked() {
  // Built on first use from UTF-8 literals, decoded by the same eachCodePoint.
  static const std::unordered_map<uint32_t, char> table = [] {
    std::unordered_map<uint32_t, char> t;
    const std::pair<char, const char*> groups[] = {
        {'a', "àáảãạăằắẳẵặâầấẩẫậÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬäåÄÅ"},
        {'e', "èéẻẽẹêềếểễệÈÉẺẼẸÊỀẾỂỄỆëË"},
        {'i', "ìíỉĩịÌÍỈĨỊîïÎÏ"},
        {'o', "òóỏõọôồốổỗộơờớởỡợÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢöÖ"},
        {'u', "ùúủũụưừứửữựÙÚỦŨỤƯỪỨỬỮỰûüÛÜ"},
        {'y', "ỳýỷỹỵỲÝỶỸỴ"},
        {'d', "đĐ"},
        {'c', "çÇ"},
        {'n', "ñÑ"},
    };
    for (const auto& group : groups) {
      const char base = group.first;
      eachCodePoint(group.second, [&](uint32_t cp) { t[cp] = base; });
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string foldForSearch(std::string_view utf8) {
  std::string out;
  // Each code point takes at least one input byte and gives at most one output character, so this
  // reserve covers the whole result.
  out.reserve(utf8.size());
  bool blank = true;  // no leading blank
  eachCodePoint(utf8, [&](uint32_t cp) {
    // Skipped without adding a separator, so a base letter followed by a combining accent folds
    // like the precomposed letter.
    if (cp >= 0x300 && cp <= 0x36F) return;  // combining marks of decomposed text
    char c = 0;
    if (cp >= 'A' && cp <= 'Z') c = static_cast<char>(cp - 'A' + 'a');
    else if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) c = static_cast<char>(cp);
    else if (auto it = marked().find(cp); it != marked().end()) c = it->second;
    if (c) {
      out += c;
      blank = false;
    } else if (!blank) {
      out += ' ';
      blank = true;
    }
  });
  // The blank flag prevents leading and repeated blanks, but a text ending in a separator leaves
  // one blank here: "  Giải tích, " gives "giai tich".
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace qzv
