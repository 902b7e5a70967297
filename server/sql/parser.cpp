/*
 * Recursive-descent parser that turns the lexer's tokens into a Batch of statements, then checks
 * the batch's overall shape. batch() dispatches each statement on its first word. Expressions
 * descend through one method per precedence level, from OR down to primary, and subqueries
 * re-enter select(). The Nesting guard shares the depth counter nesting_ across select,
 * expression, NOT and unary minus, so every recursive path is bounded. Forms outside the accepted
 * subset are refused with a readable message instead of a bare syntax error, and checkShape runs
 * only after every statement has parsed.
 */
#include "server/sql/parser.h"

#include <array>
#include <optional>

#include "common/value.h"
#include "server/sql/builder.h"
#include "server/sql/error.h"
#include "server/sql/lexer.h"

namespace qzv::sql {
namespace {

// Words that never name a column or an alias.
constexpr std::array kReserved = {"select",    "from",  "where",   "group",     "by",         "having",
                                  "order",     "and",   "or",      "not",       "in",         "is",
                                  "null",      "case",  "when",    "then",      "else",       "end",
                                  "as",        "over",  "exec",    "execute",   "declare",    "set",
                                  "union",     "join",  "on",      "insert",    "update",     "delete",
                                  "drop",      "asc",   "desc",    "cast",      "into",       "top",
                                  "distinct",  "like",  "between", "exists",    "inner",      "outer",
                                  "cross",     "full",  "create",  "alter",     "truncate",   "grant",
                                  "revoke",    "merge", "begin",   "commit",    "rollback",   "use",
                                  "go",        "with",  "except",  "intersect", "waitfor",    "shutdown",
                                  "kill",      "dbcc",  "backup",  "restore",   "openrowset", "opendatasource",
                                  "openquery", "all",   "any",     "some"};

// Statement openers outside the subset: refused with a clear text rather
// than a syntax error, so that an operator sees what was tried.
constexpr std::array kForbiddenStatements = {
    "insert", "update", "delete", "drop",     "create",     "alter", "truncate",    "grant",   "revoke",
    "merge",  "begin",  "commit", "rollback", "use",        "go",    "with",        "waitfor", "shutdown",
    "kill",   "dbcc",   "backup", "restore",  "print",      "if",    "while",       "return",  "raiserror",
    "throw",  "open",   "fetch",  "close",    "deallocate", "bulk",  "reconfigure", "deny",    "setuser"};

// The match ignores case and only Identifier tokens can be reserved, so a quoted string "select"
// never counts.
bool isReserved(const Token& t) {
  if (t.kind != TokenKind::Identifier) return false;
  for (const char* w : kReserved)
    if (equalsIgnoreCase(t.text, w)) return true;
  return false;
}

// Keeps every recursive walk of the AST (binder, evaluator, generator,
// printer) far from the end of a thread's stack; the token count is
// bounded by the lexer.
constexpr int kMaxNesting = 128;

class Parser {
 public:
  // The token list must be non-empty and end with End, as tokenize guarantees: at() falls back to
  // tokens_.back() and fail() reads earlier tokens.
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Batch batch() {
    Batch b;
    while (at().kind != TokenKind::End) {
      if (at().isSymbol(";")) {
        next();
        continue;
      }
      b.statements.push_back(statement());
    }
    checkShape(b);
    return b;
  }

 private:
  std::vector<Token> tokens_;
  // Index of the current token. next() never moves it past the last token, so it stays on End once
  // reached.
  std::size_t pos_ = 0;
  // Current depth of guarded recursion, raised and lowered only through Nesting.
  int nesting_ = 0;

  // A scoped depth counter: each guarded call adds one on entry and removes it on exit, and the
  // 129th nested level is refused at the current token.
  struct Nesting {
    explicit Nesting(Parser& p) : parser(p) {
      if (++parser.nesting_ > kMaxNesting) throw refused("the statement nests too deeply", p.at().position);
    }
    ~Nesting() { --parser.nesting_; }
    Parser& parser;
  };

  const Token& at(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  const Token& next() {
    const Token& t = at();
    // The token is returned before the index moves, and references stay valid because tokens_ is
    // never changed after construction.
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }

  [[noreturn]] void fail(const Token& t) const {
    if (t.kind == TokenKind::End) {
      // The reference dialect names the last token when the text stops short.
      const Token& last = pos_ > 0 ? tokens_[pos_ - 1] : t;
      throw syntaxError(last.text, last.position);
    }
    if (isForbiddenStatement(t)) throw refused("'" + std::string(t.text) + "' statements are not accepted", t.position);
    throw syntaxError(t.text, t.position);
  }

  static bool isForbiddenStatement(const Token& t) {
    if (t.kind != TokenKind::Identifier) return false;
    for (const char* w : kForbiddenStatements)
      if (equalsIgnoreCase(t.text, w)) return true;
    return false;
  }

  void expectWord(std::string_view word) {
    if (!at().is(word)) fail(at());
    next();
  }
  void expectSymbol(std::string_view symbol) {
    if (!at().isSymbol(symbol)) fail(at());
    next();
  }
  bool acceptWord(std::string_view word) {
    if (!at().is(word)) return false;
    next();
    return true;
  }
  bool acceptSymbol(std::string_view symbol) {
    if (!at().isSymbol(symbol)) return false;
    next();
    return true;
  }
  // Reserved words cannot serve as names, so FROM in the alias slot is never taken as an alias.
  std::string name() {
    const Token& t = at();
    if (t.kind != TokenKind::Identifier || isReserved(t)) fail(t);
    next();
    return std::string(t.text);
  }

  // ---- statements ----

  Statement statement() {
    const Token& t = at();
    if (t.is("set")) return setStatement();
    if (t.is("declare")) return declare();
    if (t.is("exec") || t.is("execute")) return exec();
    if (t.is("select")) {
      // Two tokens of lookahead tell Select @v = x, which assigns, from a query that begins with a
      // variable.
      if (at(1).kind == TokenKind::Variable && at(2).isSymbol("=")) return assign();
      return Query{select()};
    }
    if (isForbiddenStatement(t)) throw refused("'" + std::string(t.text) + "' statements are not accepted", t.position);
    fail(t);
  }

  Statement setStatement() {
    next();
    if (!at().is("dateformat")) throw refused("only SET DATEFORMAT is accepted", at().position);
    next();
    const Token& f = at();
    // The stored format is the lower-case constant, whatever case the text used, so DMY and dmy
    // both give dmy.
    static constexpr std::array kFormats = {"dmy", "mdy", "ymd", "ydm", "myd", "dym"};
    for (const char* fmt : kFormats) {
      if (f.is(fmt)) {
        next();
        return SetDateFormat{fmt};
      }
    }
    fail(f);
  }

  TypeName typeName() {
    TypeName type;
    type.name = name();
    if (acceptSymbol("(")) {
      if (at().is("max")) {
        // MAX is stored as length -1.
        type.length = -1;
      } else if (at().kind == TokenKind::Number && at().text.find('.') == std::string_view::npos &&
                 at().text.size() < 6) {
        type.length = std::stoi(std::string(at().text));
      } else {
        fail(at());
      }
      next();
      expectSymbol(")");
    }
    return type;
  }

  Statement declare() {
    next();
    if (at().kind != TokenKind::Variable) fail(at());
    Declare d;
    d.variable = std::string(next().text);
    acceptWord("as");
    d.type = typeName();
    // The type ends the Declare, so a following comma means a second variable and is refused
    // instead of reported as a syntax error.
    if (at().isSymbol(",")) throw refused("declare one variable per Declare", at().position);
    return d;
  }

  Statement assign() {
    next();
    Assign a;
    a.variable = std::string(next().text);
    expectSymbol("=");
    a.value = expression();
    // Only one expression is read, so a trailing comma or FROM is refused here instead of failing
    // later.
    if (at().isSymbol(",") || at().is("from"))
      throw refused("Select @variable = accepts one expression and no FROM", at().position);
    return a;
  }

  Statement exec() {
    next();
    Exec e;
    std::string first = name();
    if (acceptSymbol(".")) {
      e.schema = first;
      e.procedure = name();
    } else {
      e.procedure = first;
    }
    // A procedure with no arguments ends at End, a semicolon or a word that opens the next
    // statement; checkShape then decides whether that next statement may follow.
    if (at().kind == TokenKind::End || at().isSymbol(";") || startsStatement(at())) return e;
    do {
      ExecArgument arg;
      // A named argument is @name followed by =; the two tokens are consumed and the value
      // follows.
      if (at().kind == TokenKind::Variable && at(1).isSymbol("=")) {
        arg.name = std::string(next().text);
        next();
      }
      arg.value = execValue();
      e.args.push_back(std::move(arg));
    } while (acceptSymbol(","));
    return e;
  }

  static bool startsStatement(const Token& t) {
    return t.is("select") || t.is("exec") || t.is("execute") || t.is("declare") || t.is("set") ||
           isForbiddenStatement(t);
  }

  // Numbers, texts, variables and the blob parameter: the same in an Exec
  // argument and in an expression.
  std::optional<Expr> literal() {
    switch (at().kind) {
      case TokenKind::Number:
        return number(next());
      case TokenKind::String:
        return build::string(stringValue(next()), false);
      case TokenKind::NString:
        return build::string(stringValue(next()), true);
      case TokenKind::Variable:
        return build::variable(std::string(next().text));
      case TokenKind::Parameter:
        return build::parameter(std::string(next().text));
      default:
        return std::nullopt;
    }
  }

  Expr execValue() {
    if (auto v = literal()) return std::move(*v);
    const Token& t = at();
    switch (t.kind) {
      case TokenKind::Identifier:
        if (t.is("null")) {
          next();
          return build::null();
        }
        if (isReserved(t)) fail(t);
        return build::bareWord(std::string(next().text));
      case TokenKind::Symbol:
        // Exec arguments are not general expressions: the only operator allowed is a minus
        // directly before a number, so -5 parses but -x or 1+2 fails.
        if (t.isSymbol("-") && at(1).kind == TokenKind::Number) {
          next();
          return build::minus(number(next()));
        }
        fail(t);
      default:
        fail(t);
    }
  }

  static Expr number(const Token& t) {
    // The lexer puts a dot in a Number only between digits, so a dot here always means a decimal
    // literal.
    if (t.text.find('.') != std::string_view::npos) return build::decimal(std::string(t.text));
    return build::integer(std::string(t.text));
  }

  // ---- queries ----

  SelectQuery select() {
    Nesting guard(*this);
    expectWord("select");
    if (at().is("top") || at().is("distinct") || at().is("all"))
      throw refused("'" + std::string(at().text) + "' is not accepted", at().position);
    SelectQuery q;
    do q.items.push_back(selectItem());
    while (acceptSymbol(","));
    if (at().is("into")) throw refused("SELECT INTO is not accepted", at().position);
    if (acceptWord("from")) q.from = tableRef();
    // Left, right and the other join words are checked right after the source, because the alias
    // rule below declines left and right.
    if (at().isSymbol(",") || at().is("join") || at().is("inner") || at().is("left") || at().is("right") ||
        at().is("cross") || at().is("full") || at().is("outer"))
      throw refused("one source per query; joins are not accepted", at().position);
    if (acceptWord("where")) q.where = expression();
    if (acceptWord("group")) {
      expectWord("by");
      do q.groupBy.push_back(expression());
      while (acceptSymbol(","));
    }
    if (acceptWord("having")) q.having = expression();
    if (acceptWord("order")) {
      expectWord("by");
      q.orderBy = orderList();
    }
    if (at().is("union") || at().is("except") || at().is("intersect"))
      throw refused("'" + std::string(at().text) + "' is not accepted", at().position);
    if (at().is("for") || at().is("option")) throw refused("query options are not accepted", at().position);
    return q;
  }

  std::vector<OrderItem> orderList() {
    std::vector<OrderItem> items;
    do {
      OrderItem item;
      item.expr = expression();
      // With neither ASC nor DESC, direction keeps the default that OrderItem gives it.
      if (acceptWord("asc"))
        item.direction = SortDirection::Asc;
      else if (acceptWord("desc"))
        item.direction = SortDirection::Desc;
      items.push_back(std::move(item));
    } while (acceptSymbol(","));
    return items;
  }

  SelectItem selectItem() {
    SelectItem item;
    if (at().isSymbol("*")) {
      next();
      item.expr = build::star();
      return item;
    }
    // The name = expression alias form needs one token of lookahead to tell it from a comparison
    // that starts with a column.
    if (at().kind == TokenKind::Identifier && !isReserved(at()) && at(1).isSymbol("=")) {
      item.alias = std::string(next().text);
      next();
      item.style = AliasStyle::Equals;
      item.expr = expression();
      return item;
    }
    // Select @v = as the first item is caught in statement(), so this branch sees only later
    // items, as in select a, @v = 1.
    if (at().kind == TokenKind::Variable && at(1).isSymbol("="))
      throw refused("a query cannot also assign variables", at().position);
    item.expr = expression();
    if (acceptWord("as")) {
      item.alias = name();
      item.style = AliasStyle::As;
    } else if (at().kind == TokenKind::Identifier && !isReserved(at()) && !at().is("left") && !at().is("right")) {
      item.alias = name();
      item.style = AliasStyle::Bare;
    }
    return item;
  }

  TableRef tableRef() {
    TableRef ref;
    if (at().isSymbol("(")) throw refused("derived tables are not accepted", at().position);
    std::string first = name();
    if (acceptSymbol(".")) {
      ref.schema = first;
      ref.name = name();
    } else {
      ref.name = first;
    }
    // Parentheses after the name make the source a call with argument expressions; an empty list
    // is allowed.
    if (acceptSymbol("(")) {
      ref.call = true;
      if (!at().isSymbol(")")) {
        do ref.args.push_back(expression());
        while (acceptSymbol(","));
      }
      expectSymbol(")");
    }
    if (acceptWord("as")) {
      ref.alias = name();
    } else if (at().kind == TokenKind::Identifier && !isReserved(at()) && !at().is("left") && !at().is("right")) {
      ref.alias = name();
    }
    return ref;
  }

  // ---- expressions, lowest precedence first ----

  Expr expression() {
    Nesting guard(*this);
    return orExpr();
  }

  Expr orExpr() {
    Expr e = andExpr();
    while (acceptWord("or")) e = build::binary("or", std::move(e), andExpr());
    return e;
  }

  Expr andExpr() {
    Expr e = notExpr();
    while (acceptWord("and")) e = build::binary("and", std::move(e), notExpr());
    return e;
  }

  Expr notExpr() {
    Nesting guard(*this);
    if (acceptWord("not")) return build::negation(notExpr());
    return comparison();
  }

  Expr comparison() {
    Expr e = additive();
    for (;;) {
      const Token& t = at();
      if (t.isSymbol("=") || t.isSymbol("<>") || t.isSymbol("<") || t.isSymbol("<=") || t.isSymbol(">") ||
          t.isSymbol(">=") || t.isSymbol("!=")) {
        // != is stored as <>, so later stages see one spelling of not-equal.
        std::string op = t.isSymbol("!=") ? "<>" : std::string(t.text);
        next();
        e = build::binary(op, std::move(e), additive());
      } else if (t.is("is")) {
        next();
        bool negated = acceptWord("not");
        expectWord("null");
        e = build::isNull(std::move(e), negated);
      } else if (t.is("in") || (t.is("not") && at(1).is("in"))) {
        bool negated = acceptWord("not");
        next();
        e = inTail(std::move(e));
        if (negated) e = build::negation(std::move(e));
      } else if (t.is("like") || t.is("between") || (t.is("not") && (at(1).is("like") || at(1).is("between")))) {
        // LIKE and BETWEEN, plain or with NOT, are refused by name instead of failing as syntax.
        throw refused("'" + std::string(t.text) + "' is not accepted", t.position);
      } else {
        return e;
      }
    }
  }

  Expr inTail(Expr operand) {
    expectSymbol("(");
    if (!at().is("select")) throw refused("IN accepts a subquery only", at().position);
    SelectQuery q = select();
    expectSymbol(")");
    return build::inSubquery(std::move(operand), std::move(q));
  }

  Expr additive() {
    Expr e = multiplicative();
    while (at().isSymbol("+") || at().isSymbol("-")) {
      std::string op(next().text);
      e = build::binary(op, std::move(e), multiplicative());
    }
    return e;
  }

  Expr multiplicative() {
    Expr e = unary();
    while (at().isSymbol("*") || at().isSymbol("/") || at().isSymbol("%")) {
      std::string op(next().text);
      e = build::binary(op, std::move(e), unary());
    }
    return e;
  }

  Expr unary() {
    Nesting guard(*this);
    // Each minus recurses through the guard, so a long run of minus signs is stopped by the
    // nesting limit.
    if (acceptSymbol("-")) return build::minus(unary());
    return primary();
  }

  Expr primary() {
    if (auto v = literal()) return std::move(*v);
    const Token& t = at();
    switch (t.kind) {
      case TokenKind::Symbol:
        if (t.isSymbol("(")) {
          next();
          // A parenthesis that opens with SELECT is a scalar subquery; any other parenthesis only
          // groups an expression.
          if (at().is("select")) {
            SelectQuery q = select();
            expectSymbol(")");
            return build::subquery(std::move(q));
          }
          Expr e = expression();
          expectSymbol(")");
          return e;
        }
        fail(t);
      case TokenKind::Identifier:
        return identifierExpr();
      default:
        fail(t);
    }
  }

  Expr identifierExpr() {
    const Token& t = at();
    if (t.is("null")) {
      next();
      return build::null();
    }
    if (t.is("case")) return caseExpr();
    if (t.is("cast")) return castExpr();
    if (t.is("exists")) throw refused("EXISTS is not accepted", t.position);
    if (isReserved(t)) fail(t);
    std::string first(next().text);
    if (acceptSymbol(".")) {
      std::string second = name();
      if (at().isSymbol("(")) return callTail(first, second);
      // At most two dotted parts are accepted, so a.b.c fails at the second dot.
      if (at().isSymbol(".")) fail(at());
      return build::column(first, second);
    }
    if (at().isSymbol("(")) return callTail("", first);
    return build::column("", first);
  }

  Expr callTail(std::string schema, std::string fname) {
    expectSymbol("(");
    std::vector<Expr> args;
    // Row_number takes no arguments and needs OVER (ORDER BY ...) without PARTITION BY; a
    // schema-qualified row_number is parsed as an ordinary call.
    if (equalsIgnoreCase(fname, "row_number") && schema.empty()) {
      expectSymbol(")");
      expectWord("over");
      expectSymbol("(");
      if (at().is("partition")) throw refused("PARTITION BY is not accepted", at().position);
      expectWord("order");
      expectWord("by");
      auto order = orderList();
      expectSymbol(")");
      return build::rowNumber(std::move(order));
    }
    if (at().isSymbol("*")) {
      // * is an argument only for unqualified Count.
      if (!equalsIgnoreCase(fname, "count") || !schema.empty()) fail(at());
      next();
      args.push_back(build::star());
    } else if (!at().isSymbol(")")) {
      if (at().is("distinct")) throw refused("DISTINCT is not accepted", at().position);
      do args.push_back(expression());
      while (acceptSymbol(","));
    }
    expectSymbol(")");
    // OVER after any other call is refused here, which leaves Row_number as the only windowed
    // form.
    if (at().is("over")) throw refused("OVER is accepted with Row_number() only", at().position);
    return build::call(std::move(schema), std::move(fname), std::move(args));
  }

  Expr caseExpr() {
    next();
    // Only the searched CASE form is accepted, so the word after CASE must be WHEN.
    if (!at().is("when")) throw refused("CASE accepts the form CASE WHEN ... THEN ... END only", at().position);
    std::vector<std::pair<Expr, Expr>> whens;
    while (acceptWord("when")) {
      Expr cond = expression();
      expectWord("then");
      whens.emplace_back(std::move(cond), expression());
    }
    std::optional<Expr> otherwise;
    if (acceptWord("else")) otherwise = expression();
    expectWord("end");
    return build::caseWhen(std::move(whens), std::move(otherwise));
  }

  Expr castExpr() {
    next();
    expectSymbol("(");
    Expr e = expression();
    expectWord("as");
    TypeName type = typeName();
    expectSymbol(")");
    return build::cast(std::move(e), std::move(type));
  }

  // One result set per batch, and it comes last: a second query or
  // anything after the Exec is refused.
  static void checkShape(const Batch& b) {
    // Every statement has parsed by now, so a shape error is reported only for syntactically valid
    // text; a batch of nothing but semicolons is empty.
    if (b.statements.empty()) throw refused("the batch is empty");
    std::size_t results = 0;
    for (const Statement& s : b.statements)
      if (std::holds_alternative<Exec>(s) || std::holds_alternative<Query>(s)) ++results;
    if (results > 1) throw refused("one query or one Exec per batch");
    const Statement& last = b.statements.back();
    // Declare, Set and assignment may come first, but the single query or Exec must be the final
    // statement.
    if (results == 0 || !(std::holds_alternative<Exec>(last) || std::holds_alternative<Query>(last)))
      throw refused("the batch must end with one query or one Exec");
  }
};

}  // namespace

Batch parseBatch(std::string_view text) { return Parser(tokenize(text)).batch(); }

Batch parseTokens(std::vector<Token> tokens) { return Parser(std::move(tokens)).batch(); }

}  // namespace qzv::sql
