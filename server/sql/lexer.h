#pragma once
#include <string_view>
#include <vector>

#include "server/sql/token.h"

namespace qzv::sql {

// Splits a batch into tokens, ending with one End token. Blanks, tabs,
// carriage returns and line feeds separate tokens. Comments are refused:
// the client never sends them and they are the usual way to hide a second
// statement.
std::vector<Token> tokenize(std::string_view text);

}  // namespace qzv::sql
