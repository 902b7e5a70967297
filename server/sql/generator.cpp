/*
 * Turns a bound, folded SelectQuery into SQL text and an ordered parameter list for one backend.
 * TableGenerator has no dialect logic of its own: markers, function renderers, cast names, the
 * concat operator, truncation and value binding all come from its DialectTables. Each generate
 * call builds a fresh Walk, which renders the select, its expressions and any catalog bodies
 * recursively while collecting bound values into one GeneratedSql. Literals never appear inline;
 * every constant goes out as a marker. Evaluator::fold must have run first, since variable,
 * parameter, bare-word and app-level call nodes are logic errors here.
 */
#include "server/sql/generator.h"

#include <cctype>
#include <optional>
#include <stdexcept>

#include "server/sql/binder.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"

namespace qzv::sql {
namespace {

// Far above the largest statement the client's texts generate.
constexpr std::size_t kMaxGeneratedBytes = 256 * 1024;

class TableGenerator : public Generator {
 public:
  explicit TableGenerator(DialectTables t) : t_(std::move(t)) {}
  store::Dialect dialect() const override { return t_.dialect; }

  GeneratedSql generate(const SelectQuery& query, const Binding& binding,
                        const GenerationContext& context) const override {
    // A new Walk per call keeps parameters from one statement out of the next while the generator
    // itself stays const and shared.
    Walk w{t_, binding, context, {}};
    std::string sql = w.select(query);
    if (sql.size() > kMaxGeneratedBytes) throw unsupported("a statement this large");
    w.out.sql = std::move(sql);
    return std::move(w.out);
  }

 private:
  struct Walk {
    const DialectTables& t;
    const Binding& b;
    const GenerationContext& ctx;
    GeneratedSql out;

    // Equal values share one marker, so that an expression repeated in
    // GROUP BY and ORDER BY stays the same expression for the backend.
    std::string bind(const Value& v) {
      // Values are compared in their bound form, and markers count from 1: a 5 met twice yields
      // marker(1) both times and one entry in params.
      Value bound = t.bindValue(v);
      for (std::size_t i = 0; i < out.params.size(); ++i)
        if (out.params[i] == bound) return t.marker(i + 1);
      out.params.push_back(std::move(bound));
      return t.marker(out.params.size());
    }

    const QueryBinding& queryOf(const SelectQuery& q) const {
      auto it = b.queries.find(&q);
      // A missing binding is a programming error, so it throws logic_error rather than a client
      // SqlError.
      if (it == b.queries.end()) throw std::logic_error("generator: query not bound");
      return it->second;
    }

    std::string select(const SelectQuery& q) {
      const QueryBinding& qb = queryOf(q);
      std::string s = "SELECT ";
      // outIndex walks qb.outputs in step with the select list; a star advances it once per source
      // column, so in SELECT *, x over a three-column source x takes outputs[3].
      std::size_t outIndex = 0;
      bool first = true;
      for (const SelectItem& item : q.items) {
        if (item.expr.kind == ExprKind::Star) {
          for (const auto& c : qb.source->columns) {
            if (!first) s += ", ";
            first = false;
            // Star columns are qualified with the query's alias so they stay unambiguous inside
            // nested queries.
            s += quoteIdentifier(qb.alias) + "." + quoteIdentifier(c.name);
            ++outIndex;
          }
          continue;
        }
        if (!first) s += ", ";
        first = false;
        s += expr(item.expr);
        const std::string& name = qb.outputs[outIndex++].name;
        if (!name.empty()) s += " AS " + quoteIdentifier(name);
      }
      // A bound source is always written with its alias, which column references use for
      // qualification.
      if (qb.source) s += " FROM " + source(*q.from, *qb.source) + " AS " + quoteIdentifier(qb.alias);
      if (q.where) s += " WHERE " + expr(*q.where);
      if (!q.groupBy.empty()) s += " GROUP BY " + list(q.groupBy, "GROUP BY");
      if (q.having) s += " HAVING " + expr(*q.having);
      if (!q.orderBy.empty()) s += " ORDER BY " + order(q.orderBy);
      return s;
    }

    std::string list(const std::vector<Expr>& l, std::string_view clause) {
      std::string s;
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (i) s += ", ";
        refuseLiteral(l[i], clause);
        s += expr(l[i]);
      }
      return s;
    }

    // A bound constant in GROUP BY / ORDER BY would silently mean
    // something else than a column position: refuse it.
    static void refuseLiteral(const Expr& e, std::string_view clause) {
      // Value nodes are included because folded variables become Value nodes; ORDER BY 1 means a
      // column position, but as a bound marker it would sort by a constant.
      if (e.kind == ExprKind::Integer || e.kind == ExprKind::Decimal || e.kind == ExprKind::String ||
          e.kind == ExprKind::Value || e.kind == ExprKind::Null)
        throw unsupported("a constant in " + std::string(clause));
    }

    std::string order(const std::vector<OrderItem>& items) {
      std::string s;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) s += ", ";
        refuseLiteral(items[i].expr, "ORDER BY");
        s += expr(items[i].expr);
        // Any other direction writes nothing, leaving the backend's default order.
        if (items[i].direction == SortDirection::Asc) s += " ASC";
        if (items[i].direction == SortDirection::Desc) s += " DESC";
      }
      return s;
    }

    std::string source(const TableRef& ref, const SourceBinding& src) {
      if (src.kind == SourceKind::Table) return quoteIdentifier(src.name);
      // A relation is its catalog body for this dialect, spliced with the call's arguments and
      // wrapped as a derived table.
      return "(" + splice(src.relation->body.forDialect(t.dialect), src.relation->params, ref.args) + ")";
    }

    // Replaces the @Name markers of a trusted body by the generated
    // arguments; quoted text in the body is copied untouched.
    std::string splice(const std::string& body, const std::vector<catalog::ParameterDef>& params,
                       const std::vector<Expr>& args) {
      // Each argument is generated once. A body naming a parameter more
      // than once would copy a computed argument at every use, and nested
      // calls would grow the SQL exponentially: only values and columns,
      // which stand for themselves, may be used more than once.
      std::vector<std::optional<std::string>> generated(args.size());
      // Generated texts are cached per argument and uses are counted, so an argument is rendered
      // once and only plain values and columns may be repeated.
      std::vector<int> uses(args.size(), 0);
      auto argumentText = [&](std::size_t k) -> const std::string& {
        if (++uses[k] > 1 && !standsForItself(args[k]))
          throw unsupported("a computed argument of a function that uses it more than once");
        if (!generated[k]) generated[k] = expr(args[k]);
        return *generated[k];
      };
      std::string s;
      for (std::size_t i = 0; i < body.size();) {
        char c = body[i];
        // A raw ? or $ outside quoted text is treated as a broken catalog body.
        if (c == '?' || c == '$') throw std::logic_error("catalog body holds a parameter marker: " + body);
        if (c == '\'') {
          std::size_t j = body.find('\'', i + 1);
          while (j != std::string::npos && j + 1 < body.size() && body[j + 1] == '\'') j = body.find('\'', j + 2);
          if (j == std::string::npos) throw std::logic_error("catalog body has an open quote: " + body);
          s.append(body, i, j + 1 - i);
          i = j + 1;
          continue;
        }
        if (c == '@') {
          std::size_t j = i + 1;
          while (j < body.size() && (std::isalnum(static_cast<unsigned char>(body[j])) || body[j] == '_')) ++j;
          std::string name = body.substr(i + 1, j - i - 1);
          // Each substitution is parenthesized so an argument keeps its precedence, e.g. @X * 2
          // with a + b becomes ((a + b)) * 2.
          s += "(" + marker(name, params, args, argumentText) + ")";
          // Checked inside the loop so a body that grows through substitution stops early instead
          // of after the whole splice.
          if (s.size() > kMaxGeneratedBytes) throw unsupported("a statement this large");
          i = j;
          continue;
        }
        s += c;
        ++i;
      }
      return s;
    }

    static bool standsForItself(const Expr& e) {
      switch (e.kind) {
        case ExprKind::Integer:
        case ExprKind::Decimal:
        case ExprKind::String:
        case ExprKind::Value:
        case ExprKind::Null:
        case ExprKind::Column:
          return true;
        default:
          return false;
      }
    }

    template <typename ArgumentText>
    std::string marker(const std::string& name, const std::vector<catalog::ParameterDef>& params,
                       const std::vector<Expr>& args, ArgumentText& argumentText) {
      // Parameters match case-insensitively by name; a given argument is taken by position,
      // otherwise the parameter's default is bound as a value.
      for (std::size_t k = 0; k < params.size(); ++k) {
        if (!equalsIgnoreCase(params[k].name, name)) continue;
        if (k < args.size()) return argumentText(k);
        return bind(*params[k].defaultValue);
      }
      // Names that are not parameters fall back to the clock, the session student and then the
      // context's value map; any other name is a catalog error.
      if (equalsIgnoreCase(name, "Now")) return bind(Value::dateTime(ctx.now));
      if (equalsIgnoreCase(name, "SessionMaSV")) return bind(Value::text(ctx.sessionStudent));
      if (ctx.values)
        if (auto it = ctx.values->find(name); it != ctx.values->end()) return bind(it->second);
      throw std::logic_error("catalog body names an unknown parameter @" + name);
    }

    std::string expr(const Expr& e) {
      switch (e.kind) {
        case ExprKind::Integer:
        case ExprKind::Decimal:
          return bind(numberLiteral(e.text));
        case ExprKind::String:
          return bind(Value::text(e.text));
        case ExprKind::Value:
          return bind(e.value);
        case ExprKind::Null:
          // NULL is written literally rather than bound.
          return "NULL";
        case ExprKind::Column: {
          const ColumnBinding& c = b.columns.at(&e);
          // A reference to an output alias is written unqualified, since the alias belongs to no
          // source.
          if (c.outputAlias) return quoteIdentifier(c.column);
          return quoteIdentifier(queryOf(*c.query).alias) + "." + quoteIdentifier(c.column);
        }
        case ExprKind::Star:
          return "*";
        case ExprKind::Call:
          return call(e);
        case ExprKind::Binary: {
          std::string op = e.text;
          // Text concatenation uses the dialect's operator, chosen by the bound type of the whole
          // expression.
          if (op == "+" && b.typeOf(e) == ValueType::Text)
            op = t.concat;
          else if (op == "and")
            op = "AND";
          else if (op == "or")
            op = "OR";
          bool comparison = op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
          if (comparison) {
            // Flags compared with 0/1 (Duyet=1): the constant becomes a
            // Boolean, which each backend binds in its own form.
            if (b.typeOf(e.args[0]) == ValueType::Boolean && e.args[1].kind == ExprKind::Integer)
              return "(" + expr(e.args[0]) + " " + op + " " + bind(Value::boolean(e.args[1].text != "0")) + ")";
            if (b.typeOf(e.args[1]) == ValueType::Boolean && e.args[0].kind == ExprKind::Integer)
              return "(" + bind(Value::boolean(e.args[0].text != "0")) + " " + op + " " + expr(e.args[1]) + ")";
          }
          // The left side is generated into its own variable first so its markers are numbered
          // before the right side's, matching their order in the text.
          std::string l = expr(e.args[0]);
          return "(" + l + " " + op + " " + expr(e.args[1]) + ")";
        }
        case ExprKind::Not:
          return "(NOT " + expr(e.args[0]) + ")";
        case ExprKind::Negate:
          return "(-" + expr(e.args[0]) + ")";
        case ExprKind::IsNull:
          return "(" + expr(e.args[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
        case ExprKind::InSubquery: {
          std::string l = expr(e.args[0]);
          return "(" + l + " IN (" + select(*e.query) + "))";
        }
        case ExprKind::Subquery:
          return "(" + select(*e.query) + ")";
        case ExprKind::Case: {
          std::string s = "CASE";
          // Arguments are laid out as WHEN/THEN pairs followed by an optional ELSE, so five
          // arguments with an ELSE give two pairs.
          std::size_t pairs = (e.args.size() - (e.hasElse ? 1 : 0)) / 2;
          for (std::size_t i = 0; i < pairs; ++i) {
            s += " WHEN " + expr(e.args[2 * i]);
            s += " THEN " + expr(e.args[2 * i + 1]);
          }
          if (e.hasElse) s += " ELSE " + expr(e.args.back());
          return s + " END";
        }
        case ExprKind::Cast: {
          ValueType target = typeOfName(e.type);
          auto it = t.castTypes.find(target);
          if (it == t.castTypes.end()) throw unsupported("cast to " + e.type.name);
          std::string operand = expr(e.args[0]);
          // A float cast to integer is first wrapped in the dialect's truncate function when the
          // dialect names one.
          if (target == ValueType::Integer && b.typeOf(e.args[0]) == ValueType::Float && !t.truncate.empty())
            operand = t.truncate + "(" + operand + ")";
          std::string s = "CAST(" + operand + " AS " + it->second + ")";
          // nvarchar(n) keeps n characters, as the reference dialect does.
          if (target == ValueType::Text && e.type.length && *e.type.length > 0)
            s = t.functions.at("left")({s, std::to_string(*e.type.length)});
          return s;
        }
        case ExprKind::RowNumber:
          return "ROW_NUMBER() OVER (ORDER BY " + order(e.orderBy) + ")";
        case ExprKind::Variable:
        case ExprKind::Parameter:
        case ExprKind::BareWord:
          break;
      }
      // Reached for the kinds listed just above and for any kind the switch does not handle.
      throw std::logic_error("generator: expression not folded before generation");
    }

    std::string call(const Expr& e) {
      const CallBinding& c = b.calls.at(&e);
      std::vector<std::string> args;
      if (c.kind == FunctionKind::Builtin) {
        // Builtins render their generated arguments through the dialect's table, and a name the
        // table lacks is unsupported on this backend.
        for (const Expr& a : e.args) args.push_back(expr(a));
        auto it = t.functions.find(c.name);
        if (it == t.functions.end()) throw unsupported("the function " + c.name);
        return it->second(args);
      }
      if (c.kind == FunctionKind::Template)
        return "(" + splice(c.function->body->forDialect(t.dialect), c.function->params, e.args) + ")";
      throw std::logic_error("generator: app-level function not folded");
    }
  };

  DialectTables t_;
};

}  // namespace

std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    // Embedded double quotes are doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::unique_ptr<Generator> makeGenerator(DialectTables tables) {
  return std::make_unique<TableGenerator>(std::move(tables));
}

}  // namespace qzv::sql
