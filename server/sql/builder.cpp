/*
 * Builds expression nodes: each function starts from a node of one kind holding its main text,
 * then fills only the fields that kind reads. Operands go into args in a fixed order that readers
 * of the node rely on, and a subquery is moved into a Box so the node owns its own copy. Every
 * piece is taken by value and moved in, so callers passing temporaries copy nothing.
 */
#include "server/sql/builder.h"

namespace qzv::sql::build {
namespace {

// Every builder below begins here; fields other than kind and text keep the defaults of Expr.
Expr node(ExprKind kind, std::string text = {}) {
  Expr e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

}  // namespace

Expr integer(std::string digits) { return node(ExprKind::Integer, std::move(digits)); }
Expr decimal(std::string text) { return node(ExprKind::Decimal, std::move(text)); }

Expr string(std::string value, bool national) {
  Expr e = node(ExprKind::String, std::move(value));
  e.national = national;
  return e;
}

Expr null() { return node(ExprKind::Null); }
Expr variable(std::string name) { return node(ExprKind::Variable, std::move(name)); }
Expr parameter(std::string name) { return node(ExprKind::Parameter, std::move(name)); }
Expr bareWord(std::string word) { return node(ExprKind::BareWord, std::move(word)); }

// The name goes in text and the qualifier, which may be empty, in its own field; call reuses
// qualifier for the schema.
Expr column(std::string qualifier, std::string name) {
  Expr e = node(ExprKind::Column, std::move(name));
  e.qualifier = std::move(qualifier);
  return e;
}

Expr star() { return node(ExprKind::Star); }

Expr call(std::string schema, std::string name, std::vector<Expr> args) {
  Expr e = node(ExprKind::Call, std::move(name));
  e.qualifier = std::move(schema);
  e.args = std::move(args);
  return e;
}

// args[0] is the left operand and args[1] the right; the operator spelling is the node's text.
Expr binary(std::string op, Expr left, Expr right) {
  Expr e = node(ExprKind::Binary, std::move(op));
  e.args.push_back(std::move(left));
  e.args.push_back(std::move(right));
  return e;
}

Expr negation(Expr operand) {
  Expr e = node(ExprKind::Not);
  e.args.push_back(std::move(operand));
  return e;
}

Expr minus(Expr operand) {
  Expr e = node(ExprKind::Negate);
  e.args.push_back(std::move(operand));
  return e;
}

Expr isNull(Expr operand, bool negated) {
  Expr e = node(ExprKind::IsNull);
  e.negated = negated;
  e.args.push_back(std::move(operand));
  return e;
}

Expr inSubquery(Expr operand, SelectQuery query) {
  Expr e = node(ExprKind::InSubquery);
  e.args.push_back(std::move(operand));
  e.query = Box<SelectQuery>(std::move(query));
  return e;
}

// Flattened into args as when, then pairs with any ELSE appended last: two WHENs and an ELSE give
// five args. hasElse marks the ELSE, so readers need not infer it from the count.
Expr caseWhen(std::vector<std::pair<Expr, Expr>> whens, std::optional<Expr> otherwise) {
  Expr e = node(ExprKind::Case);
  for (auto& [when, then] : whens) {
    e.args.push_back(std::move(when));
    e.args.push_back(std::move(then));
  }
  if (otherwise) {
    e.hasElse = true;
    e.args.push_back(std::move(*otherwise));
  }
  return e;
}

Expr cast(Expr operand, TypeName type) {
  Expr e = node(ExprKind::Cast);
  e.args.push_back(std::move(operand));
  e.type = std::move(type);
  return e;
}

Expr rowNumber(std::vector<OrderItem> order) {
  Expr e = node(ExprKind::RowNumber);
  e.orderBy = std::move(order);
  return e;
}

Expr subquery(SelectQuery query) {
  Expr e = node(ExprKind::Subquery);
  e.query = Box<SelectQuery>(std::move(query));
  return e;
}

Expr value(Value v) {
  Expr e = node(ExprKind::Value);
  e.value = std::move(v);
  return e;
}

}  // namespace qzv::sql::build
