#pragma once
// SELECT queries: the select list, one source (table, view or table-valued
// function), filters, grouping and ordering.

#include <optional>
#include <string>
#include <vector>

#include "server/sql/ast_expr.h"

namespace qzv::sql {

enum class AliasStyle { None, As, Equals, Bare };  // x | x as A | A = x | x A

struct SelectItem {
  Expr expr;
  std::string alias;
  AliasStyle style = AliasStyle::None;
  bool operator==(const SelectItem&) const = default;
};

struct TableRef {
  std::string schema;  // "dbo" or empty
  std::string name;
  bool call = false;  // written with an argument list: a table-valued function
  std::vector<Expr> args;
  std::string alias;
  bool operator==(const TableRef&) const = default;
};

struct SelectQuery {
  std::vector<SelectItem> items;
  std::optional<TableRef> from;
  std::optional<Expr> where;
  std::vector<Expr> groupBy;
  std::optional<Expr> having;
  std::vector<OrderItem> orderBy;
  bool operator==(const SelectQuery&) const = default;
};

// Written out: clang 14 crashes on the defaulted form of this recursive type.
inline bool Expr::operator==(const Expr& o) const {
  return kind == o.kind && text == o.text && qualifier == o.qualifier && national == o.national &&
         negated == o.negated && hasElse == o.hasElse && args == o.args && type == o.type && orderBy == o.orderBy &&
         query == o.query && value == o.value;
}

}  // namespace qzv::sql
