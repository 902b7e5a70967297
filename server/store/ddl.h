#pragma once
// DDL of the schema description in each backend's dialect.

#include <string>
#include <vector>

#include "server/store/connection.h"
#include "server/store/schema.h"

namespace qzv::store {

// Column type in the dialect (INTEGER/REAL/TEXT/BLOB vs bigint/double
// precision/text/bytea/boolean/timestamp(3)).
std::string columnTypeName(Dialect d, ValueType t);

// A literal of a trusted schema default in the dialect.
std::string literalText(Dialect d, const Value& v);

// CREATE TABLE IF NOT EXISTS plus its CREATE INDEX IF NOT EXISTS statements.
std::vector<std::string> createTableStatements(Dialect d, const TableSchema& table);

}  // namespace qzv::store
