/*
 * Declares one function per expression kind, each returning a complete Expr by value with its
 * operands moved in, so nodes compose by nesting calls.
 */
#pragma once
// Builder functions the parser's actions call; tests and rewrites use them too.

#include <string>
#include <vector>

#include "server/sql/ast_statement.h"

namespace qzv::sql::build {

Expr integer(std::string digits);
Expr decimal(std::string text);
Expr string(std::string value, bool national);
Expr null();
Expr variable(std::string name);
Expr parameter(std::string name);
Expr bareWord(std::string word);
Expr column(std::string qualifier, std::string name);
Expr star();
Expr call(std::string schema, std::string name, std::vector<Expr> args);
Expr binary(std::string op, Expr left, Expr right);
Expr negation(Expr operand);  // NOT
Expr minus(Expr operand);     // unary -
// negated true gives IS NOT NULL, false gives IS NULL.
Expr isNull(Expr operand, bool negated);
Expr inSubquery(Expr operand, SelectQuery query);
// An empty otherwise means a CASE without ELSE.
Expr caseWhen(std::vector<std::pair<Expr, Expr>> whens, std::optional<Expr> otherwise);
Expr cast(Expr operand, TypeName type);
Expr rowNumber(std::vector<OrderItem> order);
Expr subquery(SelectQuery query);
Expr value(Value v);

}  // namespace qzv::sql::build
