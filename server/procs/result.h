#pragma once
// Building the one-row answers procedures give, and reading rows the store
// gives back (SQLite answers dates as text and flags as 0/1).

#include <initializer_list>
#include <string>
#include <utility>

#include "common/value.h"
#include "server/catalog/catalog.h"
#include "server/store/connection.h"

namespace qzv::procs {

// One row: {"Err", Value::integer(0)}, {"NoiDung", Value::text("…")}.
ResultSet oneRow(std::initializer_list<std::pair<std::string, Value>> cells);

// The columns of a schema table, as the catalog declares them.
std::vector<catalog::ColumnDef> tableColumns(const std::string& table);

// Statements of the server's own, written with "?" markers.
ResultSet rawQuery(store::Connection& c, std::string_view sql, const std::vector<Value>& params = {});
int64_t execute(store::Connection& c, std::string_view sql, const std::vector<Value>& params = {});
// The same, every value converted to the type declared for its column
// (SQLite answers storage classes).
ResultSet typedQuery(store::Connection& c, std::string_view sql, const std::vector<Value>& params,
                     std::vector<Column> columns);

// Lenient readers of raw values: NULL gives 0 / 0.0 / "".
int64_t toInt(const Value& v);
double toFloat(const Value& v);
std::string toText(const Value& v);

// One verdict row: (codeColumn integer, "NoiDung" text).
ResultSet outcome(std::string codeColumn, int64_t code, std::string text);

}  // namespace qzv::procs
