/*
 * Runs one client batch. The text is tokenized, checked against the statement shapes the catalog
 * declares, and parsed; the leading date-format, declare and assignment statements then run in
 * order before the last statement, a procedure call or a SELECT. A SELECT is bound, folded, has
 * its opening relations opened and is generated as SQL for the connection's dialect; the rows read
 * back are size-checked and converted to the declared column types. A shape whose student slot
 * fails the session check answers with columns and no rows.
 */
#include "server/sql/engine.h"

#include "server/sql/binder.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/sql/evaluate.h"
#include "server/sql/lexer.h"
#include "server/sql/parser.h"

namespace qzv::sql {
namespace {

// Far above any list the client shows; files travel one per row.
constexpr std::size_t kMaxResultRows = 100000;
// Counts text and blob lengths and 8 bytes for every other value, summed over all rows.
constexpr std::size_t kMaxResultBytes = 256u * 1024 * 1024;

// Case-sensitive; any text other than the five listed gives MDY.
catalog::DateOrder dateOrderOf(const std::string& format) {
  using catalog::DateOrder;
  if (format == "dmy") return DateOrder::DMY;
  if (format == "ymd") return DateOrder::YMD;
  if (format == "ydm") return DateOrder::YDM;
  if (format == "myd") return DateOrder::MYD;
  if (format == "dym") return DateOrder::DYM;
  return DateOrder::MDY;
}

// Runs the statements before the batch's result and hands back what the
// last one needs.
struct BatchState {
  // Keyed by lower-case name; types holds the same keys with only the declared types, which is all
  // the binder needs.
  Variables variables;
  VariableTypes types;
};

// Resets the date order to MDY, so each batch starts from it. Statements act in text order, so an
// assignment sees only variables declared above it, and its value is converted to the declared
// type by assignable.
void prepare(const Batch& batch, const catalog::Catalog& catalog, catalog::ExecContext& ctx,
             const std::optional<Value>& para, BatchState& st) {
  ctx.dateOrder = catalog::DateOrder::MDY;
  for (const Statement& s : batch.statements) {
    if (auto* f = std::get_if<SetDateFormat>(&s)) {
      ctx.dateOrder = dateOrderOf(f->format);
    } else if (auto* d = std::get_if<Declare>(&s)) {
      // Case-insensitive: @X and @x collide.
      std::string key = lowerName(d->variable);
      if (st.variables.count(key))
        throw badArgument("The variable name '" + d->variable +
                          "' has already been declared. Variable names must be unique within a query batch or "
                          "stored procedure.");
      typeOfName(d->type);  // refuses unknown types
      st.variables[key] = Variable{d->type, Value::null()};
      st.types[key] = d->type;
    } else if (auto* a = std::get_if<Assign>(&s)) {
      auto it = st.variables.find(lowerName(a->variable));
      if (it == st.variables.end()) throw undeclaredVariable(a->variable);
      Evaluator ev(catalog, ctx, st.variables, para);
      Value v = ev.evaluate(a->value);
      it->second.value = ev.assignable(v, it->second.type, a->variable);
    }
  }
}

// Positional arguments fill slots by index and named ones by name; after one named argument no
// positional one is allowed, and a slot filled twice is "too many arguments". Unfilled slots take
// the parameter's default or fail; given values are converted under the batch's date order.
ResultSet callProcedure(const Exec& exec, const catalog::Catalog& catalog, catalog::ExecContext& ctx,
                        const std::optional<Value>& para, const Variables& variables) {
  const catalog::ProcedureDef& proc = bindProcedure(exec, catalog);
  const auto& params = proc.params;
  std::vector<std::optional<Value>> given(params.size());
  Evaluator ev(catalog, ctx, variables, para);
  bool named = false;
  for (std::size_t i = 0; i < exec.args.size(); ++i) {
    const ExecArgument& arg = exec.args[i];
    std::size_t slot = params.size();
    if (arg.name.empty()) {
      if (named)
        throw badArgument("Must pass parameter number " + std::to_string(i + 1) +
                          " and subsequent parameters as '@name = value'. After the form '@name = value' has been "
                          "used, all subsequent parameters must be passed in the form '@name = value'.");
      slot = i;
      if (slot >= params.size())
        throw badArgument("Procedure or function " + proc.name + " has too many arguments specified.");
    } else {
      named = true;
      for (std::size_t k = 0; k < params.size(); ++k)
        if (equalsIgnoreCase(params[k].name, std::string_view(arg.name).substr(1))) slot = k;
      if (slot == params.size()) throw badArgument(arg.name + " is not a parameter for procedure " + proc.name + ".");
      if (given[slot]) throw badArgument("Procedure or function " + proc.name + " has too many arguments specified.");
    }
    given[slot] = ev.evaluate(arg.value);
  }
  std::vector<Value> values;
  for (std::size_t k = 0; k < params.size(); ++k) {
    const auto& p = params[k];
    if (!given[k]) {
      if (!p.defaultValue)
        throw badArgument("Procedure or function '" + proc.name + "' expects parameter '@" + p.name +
                          "', which was not supplied.");
      values.push_back(*p.defaultValue);
    } else {
      values.push_back(convertArgument(*given[k], p.type, ctx.dateOrder, "@" + p.name));
    }
  }
  return proc.call(ctx, catalog::Args(&params, std::move(values)));
}

// Relations with a server-side opening step see their constant arguments.
void openRelations(const Binding& binding, const catalog::Catalog& catalog, catalog::ExecContext& ctx,
                   const Variables& variables, const std::optional<Value>& para) {
  // Queries are visited in the map's pointer order, not text order; FROM arguments are evaluated
  // with the batch's variables and file value.
  for (const auto& [q, qb] : binding.queries) {
    if (!qb.source || !qb.source->relation || !qb.source->relation->onOpen || !q->from) continue;
    Evaluator ev(catalog, ctx, variables, para);
    std::vector<Value> args;
    for (const Expr& a : q->from->args) args.push_back(ev.evaluate(a));
    qb.source->relation->onOpen(ctx, args);
  }
}

// Names the batch uses, looked up without running anything, so that an
// undeclared statement naming a missing object gets the reference text.
void bindNames(const Batch& batch, const catalog::Catalog& catalog) {
  // Only declarations are read, so binding gets the variable types without running anything.
  VariableTypes types;
  for (const Statement& s : batch.statements)
    if (auto* d = std::get_if<Declare>(&s)) types[lowerName(d->variable)] = d->type;
  // std::get throws if the last statement is neither an Exec nor a Query.
  const Statement& last = batch.statements.back();
  if (auto* exec = std::get_if<Exec>(&last))
    bindProcedure(*exec, catalog);
  else
    bindQuery(std::get<Query>(last).select, catalog, types);
}

// The procedure a text starting "Exec name" calls, read without the lexer
// (the text may not lex); nullptr for anything else.
const catalog::ProcedureDef* calledProcedure(std::string_view text, const catalog::Catalog& catalog) {
  // Only ASCII letters, digits and underscore form a word, so a bracketed name gives an empty name
  // and a dotted one only its first part.
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto isWord = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::size_t i = 0;
  auto word = [&] {
    while (i < text.size() && isSpace(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && isWord(text[i])) ++i;
    return text.substr(start, i - start);
  };
  std::string_view first = word();
  if (!equalsIgnoreCase(first, "exec") && !equalsIgnoreCase(first, "execute")) return nullptr;
  std::string_view name = word();
  return name.empty() ? nullptr : catalog.procedure(name);
}

std::string excerpt(std::string_view text) {
  constexpr std::size_t kMax = 200;
  return std::string(text.substr(0, kMax)) + (text.size() > kMax ? "…" : "");
}

}  // namespace

// Each shape is keyed from its tokenized example, with the literal kind of each slot and the slots
// holding the student marker. An OwnStudent shape without a marker, or two shapes with one key and
// kinds but different access, throws logic_error; an exact duplicate is kept once.
Engine::Engine(const catalog::Catalog& catalog)
    : catalog_(catalog), sqlite_(makeSqliteGenerator()), postgres_(makePostgresGenerator()) {
  for (const catalog::ShapeDef& def : catalog.shapes()) {
    Shape shape = shapeOf(tokenize(def.example));
    Admitted a{&def, {}, {}};
    for (std::size_t i = 0; i < shape.literals.size(); ++i) {
      a.kinds.push_back(shape.literals[i].kind);
      if (shape.literals[i].kind == SlotKind::Text && shape.literals[i].value.asText() == catalog::kStudentMarker)
        a.studentSlots.push_back(i);
    }
    if (def.access == catalog::Access::OwnStudent && a.studentSlots.empty())
      throw std::logic_error("shape names no student: " + def.example);
    bool known = false;
    for (auto [it, end] = shapes_.equal_range(shape.key); it != end; ++it) {
      if (it->second.kinds != a.kinds) continue;
      if (it->second.def->access != def.access)
        throw std::logic_error("two declarations of one statement shape: " + def.example);
      known = true;
    }
    if (!known) shapes_.emplace(shape.key, a);
  }
}

// Same-key shapes are tried in insertion order; the first whose slot count matches and whose every
// slot accepts the literal's kind wins.
const Engine::Admitted* Engine::match(const Shape& shape) const {
  for (auto [it, end] = shapes_.equal_range(shape.key); it != end; ++it) {
    if (it->second.kinds.size() != shape.literals.size()) continue;
    bool accepts = true;
    for (std::size_t i = 0; i < shape.literals.size() && accepts; ++i)
      accepts = slotAccepts(it->second.kinds[i], shape.literals[i].kind);
    if (accepts) return &it->second;
  }
  return nullptr;
}

const Engine::Admitted* Engine::admitted(std::string_view text) const { return match(shapeOf(tokenize(text))); }

// Tokenizer errors and unmatched texts answer false.
bool Engine::checksPassword(std::string_view text) const {
  try {
    const Admitted* a = admitted(text);
    return a && a->def->checksPassword;
  } catch (const std::exception&) {
    return false;  // not even tokens: refused later, where it runs
  }
}

// Returns whether only columns should be answered. An unmatched text is parsed and bound first, so
// a missing object gives the reference not-found error rather than the refusal.
bool Engine::admit(const std::vector<Token>& tokens, catalog::ExecContext& ctx) const {
  Shape shape = shapeOf(tokens);
  const Admitted* found = match(shape);
  if (!found) {
    Batch batch = parseTokens(tokens);
    bindNames(batch, catalog_);
    throw refused("this statement is not one the client sends");
  }
  const Admitted& a = *found;
  if (a.def->access != catalog::Access::OwnStudent) return false;
  const auto& s = ctx.session;
  // Each student slot must hold the session's own code under a verified logon.
  bool own = s.passwordVerified && s.logonId > 0 && !s.studentCode.empty();
  for (std::size_t i : a.studentSlots) {
    const Value& v = shape.literals[i].value;
    if (!own || v.isNull() || v.asText() != s.studentCode) {
      // The client views its own student's lists before the password is
      // given; only another student's code is a refusal worth auditing.
      if (!v.isNull() && v.asText() == s.studentCode) return true;
      // Any other value is audited with why the session did not qualify, and still answers empty
      // instead of failing.
      ctx.refuse("read", "student " + (v.isNull() ? std::string("NULL") : excerpt(v.asText())) +
                             (s.studentCode.empty() ? ": no student" : ": session is " + s.studentCode) +
                             (own ? "" : " without a verified logon"));
      return true;
    }
  }
  return false;
}

const Generator& Engine::generatorFor(store::Dialect dialect) const {
  return dialect == store::Dialect::Postgres ? *postgres_ : *sqlite_;
}

// Errors from tokenizing, admission or parsing are rethrown unless the procedure named at the
// text's start has its own malformed-call message.
ResultSet Engine::run(std::string_view text, std::optional<std::string> paraBytes, catalog::ExecContext& ctx) const {
  // The file becomes one value that every use shares.
  std::optional<Value> para;
  if (paraBytes) para = Value::blob(std::move(*paraBytes));
  paraBytes.reset();
  Batch batch;
  bool emptyAnswer = false;
  try {
    std::vector<Token> tokens = tokenize(text);
    // Admission reads the tokens before they are moved into the parser; anyStatement skips it.
    if (!ctx.anyStatement) emptyAnswer = admit(tokens, ctx);
    batch = parseTokens(std::move(tokens));
  } catch (const SqlError& e) {
    // A procedure may say in its callers' words what was wrong with a call
    // it does not accept (a bare value that is neither a number nor a flag).
    if (e.kind() == ErrorKind::Refused || e.kind() == ErrorKind::Syntax)
      if (const catalog::ProcedureDef* p = calledProcedure(text, catalog_); p && !p->malformedCall.empty()) {
        ctx.refuse("statement", excerpt(text));
        throw SqlError(ErrorKind::Refused, p->malformedCall);
      }
    // A form outside the subset is a deliberate attempt more often than a
    // slip: it goes to the audit trail.
    if (e.kind() == ErrorKind::Refused) ctx.refuse("statement", e.what());
    throw;
  }
  BatchState st;
  // Binding keys on addresses inside batch, so batch must not move until generation is done.
  Statement& last = batch.statements.back();
  if (emptyAnswer) {
    // Another student's data: the columns, no rows. A read procedure runs
    // for its columns only.
    if (auto* exec = std::get_if<Exec>(&last)) {
      prepare(batch, catalog_, ctx, para, st);
      ResultSet r = callProcedure(*exec, catalog_, ctx, para, st.variables);
      r.rows.clear();
      return r;
    }
    // Declarations are read for types only; assignments do not run on this path.
    for (const Statement& s : batch.statements)
      if (auto* d = std::get_if<Declare>(&s)) st.types[lowerName(d->variable)] = d->type;
    SelectQuery& query = std::get<Query>(last).select;
    Binding binding = bindQuery(query, catalog_, st.types);
    return ResultSet{binding.queries.at(&query).outputs, {}};
  }
  prepare(batch, catalog_, ctx, para, st);
  if (auto* exec = std::get_if<Exec>(&last)) return callProcedure(*exec, catalog_, ctx, para, st.variables);

  SelectQuery& query = std::get<Query>(last).select;
  Binding binding = bindQuery(query, catalog_, st.types);
  Evaluator(catalog_, ctx, st.variables, para).fold(query, binding);
  openRelations(binding, catalog_, ctx, st.variables, para);
  const std::vector<Column>& columns = binding.queries.at(&query).outputs;
  GeneratedSql sql = generatorFor(ctx.db.dialect())
                         .generate(query, binding, {ctx.now(), ctx.session.studentCode, &ctx.bodyValues});

  ResultSet raw;
  ctx.db.read([&](store::Connection& c) { raw = c.query(sql.sql, sql.params); });
  // The row cap applies to the whole raw result; the byte cap is checked as rows are summed, so it
  // can throw partway.
  if (raw.rows.size() > kMaxResultRows) throw refused("a result of more than " + std::to_string(kMaxResultRows) + " rows");
  ResultSet out;
  out.columns = columns;
  out.rows.reserve(raw.rows.size());
  std::size_t bytes = 0;
  for (Row& r : raw.rows) {
    for (const Value& v : r)
      if (v.type() == ValueType::Text) bytes += v.asText().size();
      else if (v.type() == ValueType::Blob) bytes += v.asBlob().size();
      else bytes += 8;
    if (bytes > kMaxResultBytes) throw refused("a result larger than " + std::to_string(kMaxResultBytes) + " bytes");
    if (r.size() != columns.size())
      throw std::logic_error("engine: the store answered " + std::to_string(r.size()) + " columns for " +
                             std::to_string(columns.size()));
    Row row;
    row.reserve(r.size());
    // A value that does not convert stays as stored.
    for (std::size_t i = 0; i < r.size(); ++i) row.push_back(fromStore(r[i], columns[i].type));
    out.rows.push_back(std::move(row));
  }
  return out;
}

// Parses, prepares, binds, folds and opens as run does, but without the shape check or a file
// value, and returns the SQL without reading the store; a procedure call is only checked to exist.
GeneratedSql Engine::explain(std::string_view text, catalog::ExecContext& ctx) const {
  Batch batch = parseBatch(text);
  BatchState st;
  prepare(batch, catalog_, ctx, std::nullopt, st);
  Statement& last = batch.statements.back();
  if (auto* exec = std::get_if<Exec>(&last)) {
    bindProcedure(*exec, catalog_);
    return {};
  }
  SelectQuery& query = std::get<Query>(last).select;
  Binding binding = bindQuery(query, catalog_, st.types);
  Evaluator(catalog_, ctx, st.variables, std::nullopt).fold(query, binding);
  openRelations(binding, catalog_, ctx, st.variables, std::nullopt);
  return generatorFor(ctx.db.dialect())
      .generate(query, binding, {ctx.now(), ctx.session.studentCode, &ctx.bodyValues});
}

}  // namespace qzv::sql
