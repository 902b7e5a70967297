#pragma once
// Building statement texts: every single quote inside a value placed between
// quotes is doubled, so the server receives exactly the typed text.
#include <string>
#include <string_view>

namespace qzv {

inline std::string doubleQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// 'value'
inline std::string quoted(std::string_view s) { return "'" + doubleQuotes(s) + "'"; }
// N'value'
inline std::string nQuoted(std::string_view s) { return "N'" + doubleQuotes(s) + "'"; }

}  // namespace qzv
