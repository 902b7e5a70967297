#pragma once
// Computes in the server what never goes to the database: variables,
// app-level functions (newID(), GetDate(), ...) and the constant
// expressions around them. Folding replaces those nodes of a bound query
// by their values, which the generator then binds as parameters.

#include <map>
#include <optional>
#include <string>

#include "server/catalog/catalog.h"
#include "server/sql/ast_statement.h"
#include "server/sql/binding.h"

namespace qzv::sql {

struct Variable {
  TypeName type;
  Value value;
};
// Lower-case name (with the @) -> variable.
using Variables = std::map<std::string, Variable>;

class Evaluator {
 public:
  Evaluator(const catalog::Catalog& catalog, catalog::ExecContext& ctx, const Variables& variables,
            const std::optional<Value>& para)
      : catalog_(catalog), ctx_(ctx), variables_(variables), para_(para) {}

  // Value of a constant expression.
  Value evaluate(const Expr& e);

  // Replaces variables, the blob parameter and app-level calls in a bound
  // query by Value nodes, in place.
  void fold(SelectQuery& query, const Binding& binding);

  // The value a variable of this declared type holds after assignment.
  Value assignable(const Value& v, const TypeName& type, std::string_view variable) const;

 private:
  Value callFunction(const Expr& e);
  void foldExpr(Expr& e, const Binding& binding);
  bool isConstant(const Expr& e, const Binding& binding) const;
  void coerce(Expr& e, ValueType type, const std::string& what, const Binding& binding);

  const catalog::Catalog& catalog_;
  catalog::ExecContext& ctx_;
  const Variables& variables_;
  const std::optional<Value>& para_;
};

}  // namespace qzv::sql
