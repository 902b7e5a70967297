/*
 * Turns an AST back into statement text by recursive descent. Each print() entry point starts an
 * empty string and hands it to printStatement, printSelect or printExpr, which append to that one
 * buffer and call each other for nested queries, lists and operands. Keywords come out in a fixed
 * spelling, and aliases in the style recorded on each select item. Every compound operand is
 * wrapped in parentheses, so precedence never has to be worked out again. Text literals go through
 * quoteText, which doubles embedded quotes.
 */
#include "server/sql/printer.h"

#include "common/value.h"

namespace qzv::sql {
namespace {

// Declared ahead because expressions hold subqueries and queries hold expressions, so the two
// printers recurse into each other.
void printExpr(std::string& out, const Expr& e);
void printSelect(std::string& out, const SelectQuery& q);

// The kinds printed with an operator before or between their operands. Only these are
// parenthesised when nested: (a + b) * c keeps its grouping, while a column or a call prints bare.
bool isCompound(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Binary:
    case ExprKind::Not:
    case ExprKind::Negate:
    case ExprKind::IsNull:
    case ExprKind::InSubquery:
      return true;
    default:
      return false;
  }
}

// Operands of operators are parenthesised when compound, so the printed
// text never depends on precedence rules.
void printOperand(std::string& out, const Expr& e) {
  if (!isCompound(e)) return printExpr(out, e);
  out += '(';
  printExpr(out, e);
  out += ')';
}

void printList(std::string& out, const std::vector<Expr>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    printExpr(out, list[i]);
  }
}

// A negative length prints as (max), a length of 50 prints as (50), and no length prints the bare
// type name.
void printType(std::string& out, const TypeName& t) {
  out += t.name;
  if (t.length) out += *t.length < 0 ? std::string("(max)") : "(" + std::to_string(*t.length) + ")";
}

// A direction that is neither Asc nor Desc prints nothing, so an item written without a direction
// stays without one.
void printOrder(std::string& out, const std::vector<OrderItem>& order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i) out += ", ";
    printExpr(out, order[i].expr);
    if (order[i].direction == SortDirection::Asc) out += " asc";
    if (order[i].direction == SortDirection::Desc) out += " desc";
  }
}

// A Boolean prints as 1 or 0 and text as an N'...' literal. A date-time prints as its display text
// in plain quotes, and a Blob as the parameter name :para instead of its bytes.
void printValue(std::string& out, const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      out += "NULL";
      break;
    case ValueType::Integer:
      out += std::to_string(v.asInteger());
      break;
    case ValueType::Boolean:
      out += v.asBoolean() ? "1" : "0";
      break;
    case ValueType::Float:
      out += displayText(v);
      break;
    case ValueType::Text:
      out += quoteText(v.asText(), true);
      break;
    case ValueType::DateTime:
      out += quoteText(displayText(v), false);
      break;
    case ValueType::Blob:
      out += ":para";
      break;
  }
}

// Literal and name kinds keep their source text, such as the digits of 5.5 or an @variable, so
// they print verbatim.
void printExpr(std::string& out, const Expr& e) {
  switch (e.kind) {
    case ExprKind::Integer:
    case ExprKind::Decimal:
    case ExprKind::Variable:
    case ExprKind::Parameter:
    case ExprKind::BareWord:
      out += e.text;
      break;
    case ExprKind::String:
      out += quoteText(e.text, e.national);
      break;
    case ExprKind::Null:
      out += "NULL";
      break;
    case ExprKind::Star:
      out += '*';
      break;
    case ExprKind::Column:
      if (!e.qualifier.empty()) out += e.qualifier + ".";
      out += e.text;
      break;
    case ExprKind::Call:
      if (!e.qualifier.empty()) out += e.qualifier + ".";
      out += e.text + "(";
      printList(out, e.args);
      out += ')';
      break;
    case ExprKind::Binary:
      printOperand(out, e.args[0]);
      out += " " + e.text + " ";
      printOperand(out, e.args[1]);
      break;
    case ExprKind::Not:
      out += "not ";
      printOperand(out, e.args[0]);
      break;
    case ExprKind::Negate:
      out += '-';
      printOperand(out, e.args[0]);
      break;
    case ExprKind::IsNull:
      printOperand(out, e.args[0]);
      out += e.negated ? " is not null" : " is null";
      break;
    case ExprKind::InSubquery:
      printOperand(out, e.args[0]);
      out += " in (";
      printSelect(out, *e.query);
      out += ')';
      break;
    case ExprKind::Case: {
      out += "case";
      // args holds when/then pairs, followed by the else expression when hasElse is set. Five args
      // with an else give (5 - 1) / 2 = 2 pairs, with args[4] as the else.
      std::size_t pairs = (e.args.size() - (e.hasElse ? 1 : 0)) / 2;
      for (std::size_t i = 0; i < pairs; ++i) {
        out += " when ";
        printExpr(out, e.args[2 * i]);
        out += " then ";
        printExpr(out, e.args[2 * i + 1]);
      }
      if (e.hasElse) {
        out += " else ";
        printExpr(out, e.args.back());
      }
      out += " end";
      break;
    }
    case ExprKind::Cast:
      out += "cast(";
      printExpr(out, e.args[0]);
      out += " as ";
      printType(out, e.type);
      out += ')';
      break;
    case ExprKind::RowNumber:
      out += "Row_number() over (order by ";
      printOrder(out, e.orderBy);
      out += ')';
      break;
    case ExprKind::Subquery:
      out += '(';
      printSelect(out, *e.query);
      out += ')';
      break;
    case ExprKind::Value:
      printValue(out, e.value);
      break;
  }
}

// Clauses are appended in T-SQL order, each only when present. A query without from prints a bare
// Select of expressions.
void printSelect(std::string& out, const SelectQuery& q) {
  out += "Select ";
  for (std::size_t i = 0; i < q.items.size(); ++i) {
    const SelectItem& item = q.items[i];
    if (i) out += ", ";
    // The parser's alias style is kept, so x as a, x a and a = x each reprint in their own form.
    switch (item.style) {
      case AliasStyle::None:
        printExpr(out, item.expr);
        break;
      case AliasStyle::As:
        printExpr(out, item.expr);
        out += " as " + item.alias;
        break;
      case AliasStyle::Bare:
        printExpr(out, item.expr);
        out += " " + item.alias;
        break;
      case AliasStyle::Equals:
        out += item.alias + " = ";
        printExpr(out, item.expr);
        break;
    }
  }
  if (q.from) {
    out += " From ";
    if (!q.from->schema.empty()) out += q.from->schema + ".";
    out += q.from->name;
    if (q.from->call) {
      out += '(';
      printList(out, q.from->args);
      out += ')';
    }
    if (!q.from->alias.empty()) out += " as " + q.from->alias;
  }
  if (q.where) {
    out += " where ";
    printExpr(out, *q.where);
  }
  if (!q.groupBy.empty()) {
    out += " group by ";
    printList(out, q.groupBy);
  }
  if (q.having) {
    out += " having ";
    printExpr(out, *q.having);
  }
  if (!q.orderBy.empty()) {
    out += " order by ";
    printOrder(out, q.orderBy);
  }
}

void printStatement(std::string& out, const Statement& s) {
  // Each statement kind is matched in turn; any other alternative appends nothing.
  if (auto* f = std::get_if<SetDateFormat>(&s)) {
    out += "SET DATEFORMAT " + f->format;
  } else if (auto* d = std::get_if<Declare>(&s)) {
    out += "Declare " + d->variable + " ";
    printType(out, d->type);
  } else if (auto* a = std::get_if<Assign>(&s)) {
    out += "Select " + a->variable + " = ";
    printExpr(out, a->value);
  } else if (auto* x = std::get_if<Exec>(&s)) {
    out += "Exec ";
    if (!x->schema.empty()) out += x->schema + ".";
    out += x->procedure;
    for (std::size_t i = 0; i < x->args.size(); ++i) {
      // The first argument follows the procedure name after a blank and later ones follow a comma.
      // A named argument prints as name = value.
      out += i ? ", " : " ";
      if (!x->args[i].name.empty()) out += x->args[i].name + " = ";
      printExpr(out, x->args[i].value);
    }
  } else if (auto* q = std::get_if<Query>(&s)) {
    printSelect(out, q->select);
  }
}

}  // namespace

// Every single quote gets a second one, so it's becomes 'it''s'; national adds the N prefix.
std::string quoteText(std::string_view value, bool national) {
  std::string out = national ? "N'" : "'";
  for (char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

std::string print(const Batch& batch) {
  std::string out;
  for (std::size_t i = 0; i < batch.statements.size(); ++i) {
    // Statements are joined with "; ", a separator the parser accepts. An empty batch gives an
    // empty string.
    if (i) out += "; ";
    printStatement(out, batch.statements[i]);
  }
  return out;
}

std::string print(const Statement& statement) {
  std::string out;
  printStatement(out, statement);
  return out;
}

std::string print(const SelectQuery& query) {
  std::string out;
  printSelect(out, query);
  return out;
}

std::string print(const Expr& expr) {
  std::string out;
  printExpr(out, expr);
  return out;
}

}  // namespace qzv::sql
