#pragma once
// Parses one batch of the accepted T-SQL subset into an AST. Anything
// outside the subset is refused here, before any name is looked up.
//
// Accepted shape of a batch: any number of SET DATEFORMAT, Declare and
// Select @v = ... statements, then exactly one Exec or one query, which
// gives the batch's result set. Statements may be separated by ';'.

#include <string_view>
#include <vector>

#include "server/sql/ast_statement.h"
#include "server/sql/token.h"

namespace qzv::sql {

Batch parseBatch(std::string_view text);

// The same from the tokens of tokenize(); the text they view must outlive
// the call.
Batch parseTokens(std::vector<Token> tokens);

}  // namespace qzv::sql
