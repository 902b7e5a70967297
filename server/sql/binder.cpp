/*
 * Checks a parsed SELECT against the catalog and records, keyed by node address, each expression's
 * type, each query's source and outputs, the column each name resolves to and the function each
 * call resolves to. A single-use Binder walks the tree: bindSelect binds the source, then the
 * select list, then WHERE, GROUP BY, HAVING and ORDER BY. Subqueries recurse through bindSubquery
 * with a chain of Scope records, so inner names can reach outer queries' columns. Failures throw
 * SqlError. Because the maps key on node addresses, the AST must stay alive and in place while the
 * Binding is used.
 */
#include "server/sql/binder.h"

#include <array>

#include "server/sql/error.h"

namespace qzv::sql {
namespace {

using catalog::Catalog;

// A built-in is matched only by name and a fixed argument count.
struct BuiltinFunction {
  const char* name;
  std::size_t arity;
};
// Functions of the dialect itself, mapped by each generator.
constexpr std::array kBuiltins = {BuiltinFunction{"left", 2}, BuiltinFunction{"right", 2}, BuiltinFunction{"isnull", 2},
                                  BuiltinFunction{"char", 1}, BuiltinFunction{"count", 1}};

// Case-insensitive linear search; nullptr sends an unqualified call on to the catalog's scalar
// functions.
const BuiltinFunction* builtin(std::string_view name) {
  for (const auto& b : kBuiltins)
    if (equalsIgnoreCase(b.name, name)) return &b;
  return nullptr;
}

// The name as written, for messages: "dbo.f" or "f".
std::string writtenName(const std::string& schema, const std::string& name) {
  return schema.empty() ? name : schema + "." + name;
}

// Only the default schema exists.
void checkSchema(const std::string& schema, const std::string& name) {
  // The schema is compared case-insensitively, so "DBO" passes; any other schema is reported as an
  // invalid object under its full written name.
  if (!schema.empty() && !equalsIgnoreCase(schema, "dbo")) throw invalidObject(writtenName(schema, name));
}

// Links from the innermost query outward; query is null for a table function's argument scope, so
// arguments see only outer queries' columns.
struct Scope {
  const SelectQuery* query;
  const Scope* outer;
};

class Binder {
 public:
  Binder(const Catalog& catalog, const VariableTypes& variables) : catalog_(catalog), variables_(variables) {}

  // The Binding is moved out, so a Binder is used once.
  Binding run(const SelectQuery& q) {
    bindSelect(q, nullptr);
    return std::move(b_);
  }

 private:
  const Catalog& catalog_;
  const VariableTypes& variables_;
  Binding b_;
  // Each bound query gets the next alias t0, t1, ..., in the order queries are entered, so the
  // outermost query is t0.
  int nextAlias_ = 0;

  void bindSelect(const SelectQuery& q, const Scope* outer) {
    QueryBinding& qb = b_.queries[&q];
    qb.alias = "t" + std::to_string(nextAlias_++);
    // The source is bound against the outer scope, so a table function's arguments cannot name
    // this query's own columns.
    if (q.from) qb.source = bindSource(*q.from, outer);
    Scope scope{&q, outer};
    std::vector<Column> outputs;
    for (const SelectItem& item : q.items) {
      // A star expands to the source's columns, so it needs a FROM.
      if (item.expr.kind == ExprKind::Star) {
        if (!b_.queries[&q].source) throw SqlError(ErrorKind::BadArgument, "Must specify table to select from.");
        for (const auto& c : b_.queries[&q].source->columns) outputs.push_back({c.name, c.type});
        continue;
      }
      ValueType t = bindExpr(item.expr, scope);
      std::string name = item.alias;
      // An unaliased column output takes the catalog's spelling of the column; other unaliased
      // expressions get an empty name.
      if (name.empty() && item.expr.kind == ExprKind::Column) name = b_.columns[&item.expr].column;
      outputs.push_back({name, t});
    }
    b_.queries[&q].outputs = outputs;
    if (q.where) requireCondition(*q.where, scope);
    for (const Expr& g : q.groupBy) bindExpr(g, scope);
    if (q.having) requireCondition(*q.having, scope);
    for (const OrderItem& o : q.orderBy) {
      const Expr& e = o.expr;
      // An unqualified ORDER BY name matches a select-list alias first, case-insensitively, and
      // takes its type from the outputs; only otherwise is it bound against the source.
      if (e.kind == ExprKind::Column && e.qualifier.empty()) {
        bool aliased = false;
        for (const SelectItem& item : q.items) {
          if (!item.alias.empty() && equalsIgnoreCase(item.alias, e.text)) {
            b_.columns[&e] = ColumnBinding{&q, item.alias, true};
            b_.types[&e] = typeOfOutput(q, item.alias);
            aliased = true;
            break;
          }
        }
        if (aliased) continue;
      }
      bindExpr(e, scope);
    }
  }

  // Returns Null when no output has that name.
  ValueType typeOfOutput(const SelectQuery& q, const std::string& name) {
    for (const Column& c : b_.queries[&q].outputs)
      if (equalsIgnoreCase(c.name, name)) return c.type;
    return ValueType::Null;
  }

  // Lookup order is table, view, table function, so a name found as a table never reaches the
  // later lookups.
  SourceBinding bindSource(const TableRef& ref, const Scope* outer) {
    checkSchema(ref.schema, ref.name);
    std::string written = writtenName(ref.schema, ref.name);
    SourceBinding s;
    if (const auto* t = catalog_.table(ref.name)) {
      if (ref.call) throw badArgument("'" + written + "' is not a function; it takes no arguments.");
      s.kind = SourceKind::Table;
      s.name = t->name;
      s.columns = t->columns;
      return s;
    }
    if (const auto* v = catalog_.view(ref.name)) {
      if (ref.call) throw badArgument("'" + written + "' is not a function; it takes no arguments.");
      s.kind = SourceKind::View;
      s.name = v->name;
      s.relation = v;
      s.columns = v->columns;
      return s;
    }
    if (const auto* f = catalog_.tableFunction(ref.name)) {
      if (!ref.call) throw badArgument("Parameters were not supplied for the function '" + written + "'.");
      checkArity(written, f->params, ref.args.size());
      Scope argScope{nullptr, outer};
      for (const Expr& a : ref.args) bindExpr(a, argScope);
      s.kind = SourceKind::TableFunction;
      s.name = f->name;
      s.relation = f;
      s.columns = f->columns;
      return s;
    }
    throw invalidObject(written);
  }

  // Parameters with defaults are optional; with 3 parameters, one defaulted, 2 or 3 arguments
  // pass.
  static void checkArity(const std::string& written, const std::vector<catalog::ParameterDef>& params,
                         std::size_t given) {
    std::size_t required = 0;
    for (const auto& p : params)
      if (!p.defaultValue) ++required;
    if (given > params.size())
      throw badArgument("Procedure or function " + written + " has too many arguments specified.");
    if (given < required)
      throw badArgument("An insufficient number of arguments were supplied for the procedure or function " + written +
                        ".");
  }

  void requireCondition(const Expr& e, const Scope& scope) {
    if (bindExpr(e, scope) != ValueType::Boolean)
      throw badArgument("An expression of non-boolean type specified in a context where a condition is expected.");
  }

  // Every node bound is given a type in b_.types, including those whose type a caller ignores.
  ValueType bindExpr(const Expr& e, const Scope& scope) {
    ValueType t = infer(e, scope);
    b_.types[&e] = t;
    return t;
  }

  ValueType infer(const Expr& e, const Scope& scope) {
    switch (e.kind) {
      case ExprKind::Integer:
        return ValueType::Integer;
      case ExprKind::Decimal:
        return ValueType::Float;
      case ExprKind::String:
        return ValueType::Text;
      case ExprKind::Null:
        return ValueType::Null;
      case ExprKind::Value:
        return e.value.type();
      // Parameters are typed as blobs.
      case ExprKind::Parameter:
        return ValueType::Blob;
      // Bare words belong only to Exec arguments, so in a query they are syntax errors.
      case ExprKind::BareWord:
        throw syntaxError(e.text, SqlError::npos);
      case ExprKind::Star:
        throw syntaxError("*", SqlError::npos);
      case ExprKind::Variable: {
        auto it = variables_.find(lowerName(e.text));
        if (it == variables_.end()) throw undeclaredVariable(e.text);
        return typeOfName(it->second);
      }
      case ExprKind::Column:
        return bindColumn(e, scope);
      case ExprKind::Call:
        return bindCall(e, scope);
      // Both operands are bound before the operator is checked. Comparisons return Boolean without
      // comparing operand types. After that, Text with + means concatenation; other Text or Blob
      // operands, any DateTime and any Boolean throw; Float wins over Integer; Null takes the
      // other side's type. So 1 + 2.5 is Float, 'a' + 1 is Text and 'a' - 1 throws.
      case ExprKind::Binary: {
        ValueType l = bindExpr(e.args[0], scope);
        ValueType r = bindExpr(e.args[1], scope);
        const std::string& op = e.text;
        if (op == "and" || op == "or") {
          if (l != ValueType::Boolean || r != ValueType::Boolean)
            throw badArgument(
                "An expression of non-boolean type specified in a context where a condition is "
                "expected, near '" +
                op + "'.");
          return ValueType::Boolean;
        }
        if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=") return ValueType::Boolean;
        if (l == ValueType::Boolean || r == ValueType::Boolean) throw syntaxError(op, SqlError::npos);
        if (op == "+" && (l == ValueType::Text || r == ValueType::Text)) return ValueType::Text;
        if (l == ValueType::DateTime || r == ValueType::DateTime) throw unsupported("arithmetic on dates");
        if (l == ValueType::Text || r == ValueType::Text || l == ValueType::Blob || r == ValueType::Blob)
          throw badArgument("The data types of the operands of '" + op + "' are incompatible.");
        if (l == ValueType::Float || r == ValueType::Float) return ValueType::Float;
        return l == ValueType::Null ? r : l;
      }
      case ExprKind::Not:
        if (bindExpr(e.args[0], scope) != ValueType::Boolean) throw syntaxError("not", SqlError::npos);
        return ValueType::Boolean;
      case ExprKind::Negate: {
        ValueType t = bindExpr(e.args[0], scope);
        if (t != ValueType::Integer && t != ValueType::Float && t != ValueType::Null)
          throw badArgument("Operand data type is invalid for the minus operator.");
        return t;
      }
      case ExprKind::IsNull:
        bindExpr(e.args[0], scope);
        return ValueType::Boolean;
      case ExprKind::InSubquery: {
        bindExpr(e.args[0], scope);
        bindSubquery(*e.query, scope);
        return ValueType::Boolean;
      }
      case ExprKind::Subquery:
        return bindSubquery(*e.query, scope);
      // args hold when/then pairs plus an optional else; 5 args with else make 2 pairs. The result
      // is the first non-Null branch type, and later branches are not checked against it.
      case ExprKind::Case: {
        ValueType result = ValueType::Null;
        std::size_t pairs = (e.args.size() - (e.hasElse ? 1 : 0)) / 2;
        for (std::size_t i = 0; i < pairs; ++i) {
          if (bindExpr(e.args[2 * i], scope) != ValueType::Boolean)
            throw badArgument(
                "An expression of non-boolean type specified in a context where a condition is "
                "expected, near 'then'.");
          ValueType t = bindExpr(e.args[2 * i + 1], scope);
          if (result == ValueType::Null) result = t;
        }
        if (e.hasElse) {
          ValueType t = bindExpr(e.args.back(), scope);
          if (result == ValueType::Null) result = t;
        }
        return result;
      }
      // typeOfName throws for an unknown type name.
      case ExprKind::Cast:
        bindExpr(e.args[0], scope);
        return typeOfName(e.type);
      case ExprKind::RowNumber:
        for (const OrderItem& o : e.orderBy) bindExpr(o.expr, scope);
        return ValueType::Integer;
    }
    return ValueType::Null;
  }

  // The current scope becomes the subquery's outer scope, so correlated names resolve.
  ValueType bindSubquery(const SelectQuery& q, const Scope& scope) {
    bindSelect(q, &scope);
    const auto& outputs = b_.queries[&q].outputs;
    if (outputs.size() != 1)
      throw badArgument(
          "Only one expression can be specified in the select list when the subquery is not "
          "introduced with EXISTS.");
    return outputs[0].type;
  }

  // Scopes are searched from innermost outward. A qualifier must equal the alias when there is
  // one, otherwise the table name. A qualified name whose source matches but lacks the column
  // throws at once, without searching further out.
  ValueType bindColumn(const Expr& e, const Scope& scope) {
    for (const Scope* s = &scope; s; s = s->outer) {
      if (!s->query) continue;
      const QueryBinding& qb = b_.queries[s->query];
      if (!qb.source) continue;
      if (!e.qualifier.empty()) {
        const TableRef& ref = *s->query->from;
        bool named =
            ref.alias.empty() ? equalsIgnoreCase(ref.name, e.qualifier) : equalsIgnoreCase(ref.alias, e.qualifier);
        if (!named) continue;
      }
      for (const auto& c : qb.source->columns) {
        if (equalsIgnoreCase(c.name, e.text)) {
          b_.columns[&e] = ColumnBinding{s->query, c.name, false};
          return c.type;
        }
      }
      if (!e.qualifier.empty()) throw invalidColumn(e.text);
    }
    if (!e.qualifier.empty())
      throw SqlError(ErrorKind::InvalidColumn,
                     "The multi-part identifier \"" + e.qualifier + "." + e.text + "\" could not be bound.");
    throw invalidColumn(e.text);
  }

  // Built-ins are tried only for unqualified names, so dbo.left is looked up in the catalog.
  ValueType bindCall(const Expr& e, const Scope& scope) {
    std::string written = writtenName(e.qualifier, e.text);
    if (e.qualifier.empty()) {
      if (const BuiltinFunction* fn = builtin(e.text)) {
        if (e.args.size() != fn->arity)
          throw badArgument("The " + std::string(fn->name) + " function requires " + std::to_string(fn->arity) +
                            " argument(s).");
        b_.calls[&e] = CallBinding{FunctionKind::Builtin, fn->name, nullptr};
        std::string n = fn->name;
        // count(*) leaves the star unbound, since binding a Star throws.
        if (n == "count") {
          if (e.args[0].kind != ExprKind::Star) bindExpr(e.args[0], scope);
          return ValueType::Integer;
        }
        std::vector<ValueType> types;
        for (const Expr& a : e.args) types.push_back(bindExpr(a, scope));
        // isnull takes its first argument's type unless that is Null.
        if (n == "isnull") return types[0] == ValueType::Null ? types[1] : types[0];
        if ((n == "left" || n == "right") && types[1] != ValueType::Integer && types[1] != ValueType::Null)
          throw badArgument("Argument data type is invalid for argument 2 of " + n + " function.");
        if (n == "char" && types[0] != ValueType::Integer && types[0] != ValueType::Null)
          throw badArgument("Argument data type is invalid for argument 1 of char function.");
        return ValueType::Text;
      }
    }
    checkSchema(e.qualifier, e.text);
    const auto* f = catalog_.scalarFunction(e.text);
    if (!f) throw invalidObject(written);
    checkArity(written, f->params, e.args.size());
    for (const Expr& a : e.args) bindExpr(a, scope);
    // App functions are computed before the query runs, so their arguments must be constant; this
    // check follows argument binding so nested calls already have entries that isConstant can
    // find.
    if (f->app) {
      for (const Expr& a : e.args)
        if (!isConstant(a)) throw badArgument("The arguments of " + written + " must be constants or variables.");
      b_.calls[&e] = CallBinding{FunctionKind::App, f->name, f};
    } else {
      b_.calls[&e] = CallBinding{FunctionKind::Template, f->name, f};
    }
    return f->returns;
  }

  // Computable in the server before the query runs.
  bool isConstant(const Expr& e) const {
    // A call counts only if already bound and not a template; columns, case, subqueries and row
    // numbering never do.
    switch (e.kind) {
      case ExprKind::Integer:
      case ExprKind::Decimal:
      case ExprKind::String:
      case ExprKind::Null:
      case ExprKind::Variable:
      case ExprKind::Value:
      case ExprKind::Parameter:
        return true;
      case ExprKind::Negate:
      case ExprKind::Binary:
      case ExprKind::Cast:
        for (const Expr& a : e.args)
          if (!isConstant(a)) return false;
        return true;
      case ExprKind::Call: {
        auto it = b_.calls.find(&e);
        if (it == b_.calls.end() || it->second.kind == FunctionKind::Template) return false;
        for (const Expr& a : e.args)
          if (!isConstant(a)) return false;
        return true;
      }
      default:
        return false;
    }
  }
};

}  // namespace

// Only ASCII A-Z is lowered; other bytes pass unchanged.
std::string lowerName(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

bool isBuiltinFunction(std::string_view name) { return builtin(name) != nullptr; }

// Matched case-insensitively and ignoring length; decimal, numeric and money all map to Float.
ValueType typeOfName(const TypeName& type) {
  static const std::array<std::pair<const char*, ValueType>, 20> kTypes = {{
      {"nvarchar", ValueType::Text},
      {"varchar", ValueType::Text},
      {"nchar", ValueType::Text},
      {"char", ValueType::Text},
      {"ntext", ValueType::Text},
      {"text", ValueType::Text},
      {"int", ValueType::Integer},
      {"bigint", ValueType::Integer},
      {"smallint", ValueType::Integer},
      {"tinyint", ValueType::Integer},
      {"bit", ValueType::Boolean},
      {"float", ValueType::Float},
      {"real", ValueType::Float},
      {"decimal", ValueType::Float},
      {"numeric", ValueType::Float},
      {"money", ValueType::Float},
      {"datetime", ValueType::DateTime},
      {"date", ValueType::DateTime},
      {"smalldatetime", ValueType::DateTime},
      {"varbinary", ValueType::Blob},
  }};
  for (const auto& [n, t] : kTypes)
    if (equalsIgnoreCase(type.name, n)) return t;
  throw SqlError(ErrorKind::BadArgument, "Column, parameter, or variable: Cannot find data type " + type.name + ".");
}

Binding bindQuery(const SelectQuery& query, const catalog::Catalog& catalog, const VariableTypes& variables) {
  return Binder(catalog, variables).run(query);
}

// A schema other than dbo is reported as a missing procedure rather than an invalid object.
const catalog::ProcedureDef& bindProcedure(const Exec& exec, const catalog::Catalog& catalog) {
  std::string written = writtenName(exec.schema, exec.procedure);
  if (!exec.schema.empty() && !equalsIgnoreCase(exec.schema, "dbo")) throw procedureNotFound(written);
  const auto* p = catalog.procedure(exec.procedure);
  if (!p) throw procedureNotFound(written);
  return *p;
}

}  // namespace qzv::sql
