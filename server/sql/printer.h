#pragma once
// Prints an AST back to statement text that parses to the same AST.

#include <string>

#include "server/sql/ast_statement.h"

namespace qzv::sql {

std::string print(const Batch& batch);
std::string print(const Statement& statement);
std::string print(const SelectQuery& query);
std::string print(const Expr& expr);

// A text literal with its quotes doubled: 'it''s' or N'...'.
std::string quoteText(std::string_view value, bool national);

}  // namespace qzv::sql
