#pragma once
// UTF-8 as stored and sent: the store refuses text that is not valid UTF-8,
// answers are repaired before they leave, and bounded texts are cut between
// characters, never inside one.

#include <cstddef>
#include <string>
#include <string_view>

namespace qzv {

// Length of the valid UTF-8 prefix of `s` (s.size() when all of it is
// valid). Overlong forms, surrogates and code points past U+10FFFF are
// invalid, as protobuf and PostgreSQL see them.
std::size_t validUtf8Prefix(std::string_view s);
inline bool validUtf8(std::string_view s) { return validUtf8Prefix(s) == s.size(); }

// `s` with every byte that starts no valid character replaced by U+FFFD.
std::string repairedUtf8(std::string_view s);

// The first or the last `n` characters of valid UTF-8 text (all of it when
// shorter), cut on a character boundary.
std::string_view firstCharacters(std::string_view s, std::size_t n);
std::string_view lastCharacters(std::string_view s, std::size_t n);

}  // namespace qzv
