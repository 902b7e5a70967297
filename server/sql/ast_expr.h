#pragma once
// Expressions: literals, names, calls, operators, case, cast, row numbering
// and subqueries. One plain node type keeps printing, binding and
// generation as simple walks; `kind` says which fields matter.

#include <optional>
#include <string>
#include <vector>

#include "common/value.h"
#include "server/sql/box.h"

namespace qzv::sql {

struct SelectQuery;
struct OrderItem;

enum class ExprKind {
  Integer,  // text: the digits
  Decimal,  // text: digits.digits
  String,   // text: the value; national: written N'...'
  Null,
  Variable,    // text: @name
  Parameter,   // text: :name (blob parameter)
  BareWord,    // text: a bare word as an Exec argument (True, False)
  Column,      // qualifier (optional) . text
  Star,        // * (select list, count(*))
  Call,        // qualifier: schema ("dbo") or empty; text: function name; args
  Binary,      // text: operator (+ - * / % = <> < <= > >= and or); args: left, right
  Not,         // args: operand
  Negate,      // args: operand
  IsNull,      // args: operand; negated: IS NOT NULL
  InSubquery,  // args: operand; query
  Case,        // args: when, then, when, then, ... [else] ; hasElse
  Cast,        // args: operand; type
  RowNumber,   // orderBy
  Subquery,    // query (scalar subquery)
  Value,       // a value computed by the server (never produced by the parser)
};

struct TypeName {
  std::string name;           // nvarchar, int, ...
  std::optional<int> length;  // nvarchar(n); -1 stands for (max)
  bool operator==(const TypeName&) const = default;
};

struct Expr {
  ExprKind kind = ExprKind::Null;
  std::string text;
  std::string qualifier;
  bool national = false;
  bool negated = false;
  bool hasElse = false;
  std::vector<Expr> args;
  TypeName type;
  std::vector<OrderItem> orderBy;
  Box<SelectQuery> query;
  Value value;

  bool operator==(const Expr&) const;
};

enum class SortDirection { Default, Asc, Desc };

struct OrderItem {
  Expr expr;
  SortDirection direction = SortDirection::Default;
  bool operator==(const OrderItem&) const = default;
};

}  // namespace qzv::sql
