#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "server/sql/token.h"

namespace qzv::sql {

// Splits a batch into tokens, ending with one End token. Blanks, tabs,
// carriage returns and line feeds separate tokens. Comments are refused:
// the client never sends them and they are the usual way to hide a second
// statement.
//
// Cost is bounded before it is paid: a text longer than kMaxStatementBytes
// is refused unread, and lexing stops at kMaxTokens.
std::vector<Token> tokenize(std::string_view text);

inline constexpr std::size_t kMaxStatementBytes = 64 * 1024;
// The client's longest statement has a few hundred tokens.
inline constexpr std::size_t kMaxTokens = 4096;

}  // namespace qzv::sql
