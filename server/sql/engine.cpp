#include "server/sql/engine.h"

#include "server/sql/binder.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/sql/evaluate.h"
#include "server/sql/parser.h"

namespace qzv::sql {
namespace {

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
  Variables variables;
  VariableTypes types;
};

void prepare(const Batch& batch, const catalog::Catalog& catalog, catalog::ExecContext& ctx,
             const std::optional<std::string>& para, BatchState& st) {
  ctx.dateOrder = catalog::DateOrder::MDY;
  for (const Statement& s : batch.statements) {
    if (auto* f = std::get_if<SetDateFormat>(&s)) {
      ctx.dateOrder = dateOrderOf(f->format);
    } else if (auto* d = std::get_if<Declare>(&s)) {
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

ResultSet callProcedure(const Exec& exec, const catalog::Catalog& catalog, catalog::ExecContext& ctx,
                        const std::optional<std::string>& para, const Variables& variables) {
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
                   const Variables& variables, const std::optional<std::string>& para) {
  for (const auto& [q, qb] : binding.queries) {
    if (!qb.source || !qb.source->relation || !qb.source->relation->onOpen || !q->from) continue;
    Evaluator ev(catalog, ctx, variables, para);
    std::vector<Value> args;
    for (const Expr& a : q->from->args) args.push_back(ev.evaluate(a));
    qb.source->relation->onOpen(ctx, args);
  }
}

}  // namespace

Engine::Engine(const catalog::Catalog& catalog)
    : catalog_(catalog), sqlite_(makeSqliteGenerator()), postgres_(makePostgresGenerator()) {}

const Generator& Engine::generatorFor(store::Dialect dialect) const {
  return dialect == store::Dialect::Postgres ? *postgres_ : *sqlite_;
}

ResultSet Engine::run(std::string_view text, const std::optional<std::string>& para, catalog::ExecContext& ctx) const {
  Batch batch;
  try {
    batch = parseBatch(text);
  } catch (const SqlError& e) {
    // A form outside the subset is a deliberate attempt more often than a
    // slip: it goes to the audit trail.
    if (e.kind() == ErrorKind::Refused) ctx.refuse("statement", e.what());
    throw;
  }
  BatchState st;
  prepare(batch, catalog_, ctx, para, st);
  Statement& last = batch.statements.back();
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
  ResultSet out;
  out.columns = columns;
  out.rows.reserve(raw.rows.size());
  for (Row& r : raw.rows) {
    if (r.size() != columns.size())
      throw std::logic_error("engine: the store answered " + std::to_string(r.size()) + " columns for " +
                             std::to_string(columns.size()));
    Row row;
    row.reserve(r.size());
    for (std::size_t i = 0; i < r.size(); ++i) row.push_back(fromStore(r[i], columns[i].type));
    out.rows.push_back(std::move(row));
  }
  return out;
}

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
