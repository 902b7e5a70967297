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

std::string textOf(const Value& v);    // "" for NULL
int64_t integerOf(const Value& v);     // 0 for NULL
bool booleanOf(const Value& v);        // false for NULL

// A statement of the server's own with "?" markers, in the dialect of `c`.
std::string sqlFor(const store::Connection& c, std::string_view sql);

}  // namespace qzv::procs
