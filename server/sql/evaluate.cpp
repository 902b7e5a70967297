/*
 * Computes in the server the values that never reach the database. evaluate reduces a constant
 * expression (literals, variables, the blob parameter, arithmetic, casts, builtin and app-level
 * calls) to a Value. fold walks a bound SelectQuery in place, turning variables, the parameter and
 * app-level calls into Value nodes and converting constants that meet typed slots. The Evaluator
 * keeps references to the catalog, context, variables and parameter, so these must outlive it, and
 * fold needs the Binding built for the same query tree because it looks nodes up by address.
 */
#include "server/sql/evaluate.h"

#include <cmath>

#include "server/sql/binder.h"
#include "server/sql/builder.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"

namespace qzv::sql {
namespace {

// Callers check isNumber before asDouble, which reads an Integer as a double and anything else as
// a Float.
bool isNumber(const Value& v) { return v.type() == ValueType::Integer || v.type() == ValueType::Float; }

double asDouble(const Value& v) {
  return v.type() == ValueType::Integer ? static_cast<double>(v.asInteger()) : v.asFloat();
}

// UTF-8 text of one code point (char(n) answers one character).
std::string codePoint(int64_t n) {
  std::string out;
  if (n < 0x80) {
    out += static_cast<char>(n);
  } else {
    out += static_cast<char>(0xC0 | (n >> 6));
    out += static_cast<char>(0x80 | (n & 0x3F));
  }
  return out;
}

Value arithmetic(const std::string& op, const Value& l, const Value& r) {
  // A null on either side gives null before any type check, so NULL + 'x' is null rather than an
  // error.
  if (l.isNull() || r.isNull()) return Value::null();
  if (op == "+" && l.type() == ValueType::Text && r.type() == ValueType::Text) {
    checkTextSize(l.asText().size() + r.asText().size());
    return Value::text(l.asText() + r.asText());
  }
  Value a = l, b = r;
  // Text meeting a number is read as a number, as the reference dialect does.
  if (a.type() == ValueType::Text && isNumber(b)) a = convertArgument(a, b.type(), catalog::DateOrder::MDY, "+");
  if (b.type() == ValueType::Text && isNumber(a)) b = convertArgument(b, a.type(), catalog::DateOrder::MDY, "+");
  if (!isNumber(a) || !isNumber(b))
    throw badArgument("The data types of the operands of '" + op + "' are incompatible.");
  // Two integers go through checkedInteger with the operator's first character; any float makes
  // both doubles, e.g. 7 / 2.0 = 3.5.
  if (a.type() == ValueType::Integer && b.type() == ValueType::Integer) {
    return Value::integer(checkedInteger(op[0], a.asInteger(), b.asInteger()));
  } else {
    double x = asDouble(a), y = asDouble(b);
    // Checked explicitly because double division by zero would quietly give an infinity instead of
    // an error.
    if (op == "/" && y == 0) throw SqlError(ErrorKind::BadArgument, "Divide by zero error encountered.");
    if (op == "+") return Value::real(x + y);
    if (op == "-") return Value::real(x - y);
    if (op == "*") return Value::real(x * y);
    if (op == "/") return Value::real(x / y);
    if (op == "%") return Value::real(std::fmod(x, y));
  }
  throw refused("'" + op + "' cannot be computed outside a query");
}

}  // namespace

Value Evaluator::assignable(const Value& v, const TypeName& type, std::string_view variable) const {
  ValueType t = typeOfName(type);
  // The conversion uses the session's date order. A positive text length then cuts by characters,
  // e.g. nvarchar(3) holding 'abcdef' keeps 'abc'; a missing or zero length keeps the whole text.
  Value out = convertArgument(v, t, ctx_.dateOrder, variable);
  if (t == ValueType::Text && !out.isNull() && type.length && *type.length > 0)
    out = Value::text(truncateCharacters(out.asText(), static_cast<std::size_t>(*type.length)));
  return out;
}

Value Evaluator::evaluate(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Integer:
    case ExprKind::Decimal:
      return numberLiteral(e.text);
    case ExprKind::String:
      return Value::text(e.text);
    case ExprKind::Null:
      return Value::null();
    case ExprKind::Value:
      return e.value;
    case ExprKind::BareWord:
      return Value::text(e.text);
    case ExprKind::Variable: {
      // Variables are stored under lower-case names with the @, so the lookup lower-cases the
      // written name.
      auto it = variables_.find(lowerName(e.text));
      if (it == variables_.end()) throw undeclaredVariable(e.text);
      return it->second.value;
    }
    case ExprKind::Parameter:
      if (!para_) throw badArgument("No value was given for the parameter '" + e.text + "'.");
      // para_ is empty when the batch carried no blob.
      return *para_;  // shares the bytes
    case ExprKind::Negate: {
      Value v = evaluate(e.args[0]);
      if (v.isNull()) return v;
      // Written as 0 - v so that negating the smallest integer goes through the overflow check.
      if (v.type() == ValueType::Integer) return Value::integer(checkedInteger('-', 0, v.asInteger()));
      if (v.type() == ValueType::Float) return Value::real(-v.asFloat());
      throw badArgument("Operand data type is invalid for the minus operator.");
    }
    case ExprKind::Binary: {
      const std::string& op = e.text;
      if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%")
        return arithmetic(op, evaluate(e.args[0]), evaluate(e.args[1]));
      // Comparisons and and/or are not computed here; they only reach the backend inside a query.
      throw refused("'" + op + "' cannot be computed outside a query");
    }
    case ExprKind::Cast: {
      Value v = evaluate(e.args[0]);
      return assignable(v, e.type, "cast");
    }
    case ExprKind::Call:
      return callFunction(e);
    case ExprKind::Column:
      throw invalidColumn(e.text);  // no source outside a query
    default:
      break;
  }
  throw refused("only constants, variables and functions of them can be computed outside a query");
}

Value Evaluator::callFunction(const Expr& e) {
  if (e.qualifier.empty() && isBuiltinFunction(e.text)) {
    std::string name = lowerName(e.text);
    if (name == "count") throw refused("count cannot be computed outside a query");
    // count is refused first; char takes one argument and every other builtin name reaching here
    // takes two.
    if (e.args.size() != (name == "char" ? 1u : 2u))
      throw badArgument("The " + name + " function requires " + std::to_string(name == "char" ? 1 : 2) +
                        " argument(s).");
    std::vector<Value> a;
    for (const Expr& x : e.args) a.push_back(evaluate(x));
    // Both arguments are evaluated before the choice, so an error in the second one is raised even
    // when the first is not null.
    if (name == "isnull") return a[0].isNull() ? a[1] : a[0];
    if (name == "char") {
      if (a[0].isNull()) return a[0];
      int64_t n = convertArgument(a[0], ValueType::Integer, ctx_.dateOrder, "char").asInteger();
      // Codes outside 0..255 give null rather than an error.
      if (n < 0 || n > 255) return Value::null();
      return Value::text(codePoint(n));
    }
    // left / right, by characters
    if (a[0].isNull() || a[1].isNull()) return Value::null();
    std::string s = convertArgument(a[0], ValueType::Text, ctx_.dateOrder, name).asText();
    int64_t n = convertArgument(a[1], ValueType::Integer, ctx_.dateOrder, name).asInteger();
    if (n < 0) throw badArgument("Invalid length parameter passed to the " + name + " function.");
    // Lengths count characters, not bytes: right('héllo', 2) has len 5, count 2, and takes from
    // character 3, giving 'lo'; a larger n is clamped to len.
    std::size_t len = characterCount(s);
    std::size_t count = static_cast<std::size_t>(n) < len ? static_cast<std::size_t>(n) : len;
    return Value::text(name == "left" ? substrCharacters(s, 0, count) : substrCharacters(s, len - count, count));
  }
  std::string written = e.qualifier.empty() ? e.text : e.qualifier + "." + e.text;
  // Only the dbo qualifier is accepted; any other, or a name the catalog lacks, is an invalid
  // object.
  if (!e.qualifier.empty() && !equalsIgnoreCase(e.qualifier, "dbo")) throw invalidObject(written);
  const auto* f = catalog_.scalarFunction(e.text);
  if (!f) throw invalidObject(written);
  // A catalog function without an app callback is rendered by the generator inside a query and
  // cannot be computed here.
  if (!f->app) throw refused(written + " cannot be computed outside a query");
  // Parameters without a default are required, so the argument count must lie between that number
  // and the full parameter count.
  std::size_t required = 0;
  for (const auto& p : f->params)
    if (!p.defaultValue) ++required;
  if (e.args.size() > f->params.size())
    throw badArgument("Procedure or function " + written + " has too many arguments specified.");
  if (e.args.size() < required)
    throw badArgument("An insufficient number of arguments were supplied for the procedure or function " + written +
                      ".");
  std::vector<Value> args;
  for (std::size_t i = 0; i < f->params.size(); ++i) {
    const auto& p = f->params[i];
    // Trailing missing arguments take their defaults; each value is converted to its parameter's
    // type before the callback sees it.
    Value v = i < e.args.size() ? evaluate(e.args[i]) : *p.defaultValue;
    args.push_back(convertArgument(v, p.type, ctx_.dateOrder, written));
  }
  return f->app(ctx_, args);
}

void Evaluator::fold(SelectQuery& q, const Binding& binding) {
  for (SelectItem& item : q.items) foldExpr(item.expr, binding);
  if (q.from) {
    for (Expr& a : q.from->args) foldExpr(a, binding);
    // at() throws if the query was never bound. Arguments of a relation source are coerced to its
    // parameter types, labelled "@Name" in errors.
    const auto& source = binding.queries.at(&q).source;
    if (source && source->relation)
      for (std::size_t i = 0; i < q.from->args.size() && i < source->relation->params.size(); ++i)
        coerce(q.from->args[i], source->relation->params[i].type, "@" + source->relation->params[i].name, binding);
  }
  if (q.where) foldExpr(*q.where, binding);
  for (Expr& g : q.groupBy) foldExpr(g, binding);
  if (q.having) foldExpr(*q.having, binding);
  for (OrderItem& o : q.orderBy) foldExpr(o.expr, binding);
}

// Variables and the parameter count as constant because their values are known in the server.
// Calls count only when bound, not template bodies and not count, and all their arguments are
// constant too.
bool Evaluator::isConstant(const Expr& e, const Binding& binding) const {
  switch (e.kind) {
    case ExprKind::Integer:
    case ExprKind::Decimal:
    case ExprKind::String:
    case ExprKind::Null:
    case ExprKind::Value:
    case ExprKind::Variable:
    case ExprKind::Parameter:
      return true;
    case ExprKind::Binary:
      if (e.text != "+" && e.text != "-" && e.text != "*" && e.text != "/" && e.text != "%") return false;
      [[fallthrough]];
    case ExprKind::Negate:
    case ExprKind::Cast:
      for (const Expr& a : e.args)
        if (!isConstant(a, binding)) return false;
      return true;
    case ExprKind::Call: {
      auto it = binding.calls.find(&e);
      if (it == binding.calls.end() || it->second.kind == FunctionKind::Template || it->second.name == "count")
        return false;
      for (const Expr& a : e.args)
        if (!isConstant(a, binding)) return false;
      return true;
    }
    default:
      return false;
  }
}

// A constant meeting a typed slot (a parameter, a date column) takes that
// type here, so that '01/01/2001' reaches a date as a date read in the
// batch's DATEFORMAT order, and a wrong value fails as in the reference
// dialect instead of comparing as text.
void Evaluator::coerce(Expr& e, ValueType type, const std::string& what, const Binding& binding) {
  // A Null target type means no typed slot, and non-constant expressions are left for the backend.
  if (type == ValueType::Null || !isConstant(e, binding)) return;
  Value v = convertArgument(evaluate(e), type, ctx_.dateOrder, what);
  e = build::value(std::move(v));
}

void Evaluator::foldExpr(Expr& e, const Binding& binding) {
  // Variables and the parameter are replaced directly by their current values.
  if (e.kind == ExprKind::Variable || e.kind == ExprKind::Parameter) {
    Value v = evaluate(e);
    e.kind = ExprKind::Value;
    e.value = std::move(v);
    return;
  }
  if (e.kind == ExprKind::Call) {
    auto it = binding.calls.find(&e);
    // An app-level call is computed whole, and its arguments are dropped since the Value node
    // stands alone.
    if (it != binding.calls.end() && it->second.kind == FunctionKind::App) {
      Value v = evaluate(e);
      e.kind = ExprKind::Value;
      e.value = std::move(v);
      e.args.clear();
      return;
    }
  }
  // Children are folded first, so the coercions below see Value nodes instead of variables.
  for (Expr& a : e.args) foldExpr(a, binding);
  for (OrderItem& o : e.orderBy) foldExpr(o.expr, binding);
  if (e.query) fold(*e.query, binding);
  if (e.kind == ExprKind::Call) {
    auto it = binding.calls.find(&e);
    if (it != binding.calls.end() && it->second.kind == FunctionKind::Template) {
      const auto& params = it->second.function->params;
      for (std::size_t i = 0; i < e.args.size() && i < params.size(); ++i)
        coerce(e.args[i], params[i].type, "@" + params[i].name, binding);
    }
  }
  // and/or are skipped since their operands are conditions. For other binary operators a date
  // column against a text constant converts the text side to a datetime in the session's date
  // order instead of comparing as text.
  if (e.kind == ExprKind::Binary && e.text != "and" && e.text != "or") {
    // A date column compared with a text constant.
    ValueType l = binding.typeOf(e.args[0]), r = binding.typeOf(e.args[1]);
    if (l == ValueType::DateTime && r == ValueType::Text) coerce(e.args[1], l, e.text, binding);
    if (r == ValueType::DateTime && l == ValueType::Text) coerce(e.args[0], r, e.text, binding);
  }
}

}  // namespace qzv::sql
