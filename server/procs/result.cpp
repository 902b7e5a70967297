/*
 * Turns store access into the values procedures answer with. Statements written with "?" markers
 * are rewritten for the connection's dialect before they run. typedQuery converts each cell of a
 * raw answer to the type its caller declares. The to* readers coerce loose store values, such as
 * text dates and 0/1 flags, into plain C++ values, with zero or empty defaults. oneRow and outcome
 * build the single-row verdicts that procedures return.
 */
#include "server/procs/result.h"

#include <stdexcept>

#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/store/dialect.h"
#include "server/store/schema.h"

namespace qzv::procs {

ResultSet oneRow(std::initializer_list<std::pair<std::string, Value>> cells) {
  ResultSet r;
  Row row;
  for (const auto& [name, value] : cells) {
    // A NULL cell carries no type of its own, so its column is declared Text.
    r.columns.push_back({name, value.isNull() ? ValueType::Text : value.type()});
    row.push_back(value);
  }
  r.rows.push_back(std::move(row));
  return r;
}

std::vector<catalog::ColumnDef> tableColumns(const std::string& table) {
  const store::TableSchema* t = store::findTable(table);
  // A table missing from the schema is a programming error rather than a client's, so it throws
  // logic_error instead of a SQL error.
  if (!t) throw std::logic_error("no table " + table + " in the schema");
  std::vector<catalog::ColumnDef> out;
  for (const auto& c : t->columns) out.push_back({c.name, c.type});
  return out;
}

ResultSet rawQuery(store::Connection& c, std::string_view sql, const std::vector<Value>& params) {
  return c.query(store::bindMarkers(c.dialect(), sql), params);
}

int64_t execute(store::Connection& c, std::string_view sql, const std::vector<Value>& params) {
  return c.execute(store::bindMarkers(c.dialect(), sql), params);
}

ResultSet typedQuery(store::Connection& c, std::string_view sql, const std::vector<Value>& params,
                     std::vector<Column> columns) {
  ResultSet raw = rawQuery(c, sql, params);
  ResultSet out;
  out.columns = std::move(columns);
  out.rows.reserve(raw.rows.size());
  for (Row& r : raw.rows) {
    Row row;
    row.reserve(out.columns.size());
    // Declared columns the store did not return are filled with NULL, and cells beyond the
    // declared columns are dropped, so every row has exactly out.columns.size() cells.
    for (std::size_t i = 0; i < out.columns.size(); ++i)
      row.push_back(i < r.size() ? sql::fromStore(r[i], out.columns[i].type) : Value::null());
    out.rows.push_back(std::move(row));
  }
  return out;
}

int64_t toInt(const Value& v) {
  switch (v.type()) {
    case ValueType::Integer:
      return v.asInteger();
    case ValueType::Float:
      // Beyond a bigint (or NaN) no cast is defined: answer 0, as for other kinds.
      return integerPart(v.asFloat()).value_or(0);
    case ValueType::Boolean:
      return v.asBoolean() ? 1 : 0;
    case ValueType::Text:
      // Text that converts to an integer gives that integer, and any other text gives 0: '42'
      // gives 42, 'abc' gives 0.
      return sql::fromStore(v, ValueType::Integer).type() == ValueType::Integer
                 ? sql::fromStore(v, ValueType::Integer).asInteger()
                 : 0;
    default:
      return 0;
  }
}

double toFloat(const Value& v) {
  switch (v.type()) {
    case ValueType::Integer:
      return static_cast<double>(v.asInteger());
    case ValueType::Float:
      return v.asFloat();
    case ValueType::Text: {
      Value f = sql::fromStore(v, ValueType::Float);
      return f.type() == ValueType::Float ? f.asFloat() : 0.0;
    }
    default:
      return 0.0;
  }
}

std::string toText(const Value& v) {
  if (v.isNull()) return "";
  if (v.type() == ValueType::Text) return v.asText();
  return sql::fromStore(v, ValueType::Text).asText();
}

ResultSet outcome(std::string codeColumn, int64_t code, std::string text) {
  ResultSet rs;
  rs.columns = {{std::move(codeColumn), ValueType::Integer}, {"NoiDung", ValueType::Text}};
  rs.rows = {{Value::integer(code), Value::text(std::move(text))}};
  return rs;
}

}  // namespace qzv::procs
