#pragma once
// The university's tables, described once: the migrations create them in
// each backend's dialect and the catalog learns their columns from here.

#include <optional>
#include <string>
#include <vector>

#include "common/value.h"

namespace qzv::store {

struct ColumnSchema {
  std::string name;
  ValueType type = ValueType::Text;
  bool nullable = true;
  bool primaryKey = false;      // part of the primary key
  bool autoIncrement = false;   // integer identity column
  std::optional<Value> defaultValue;
};

struct TableSchema {
  std::string name;
  std::vector<ColumnSchema> columns;
  std::vector<std::vector<std::string>> uniques;  // unique column sets
  std::vector<std::vector<std::string>> indexes;  // plain indexes
  // Foreign keys: (columns, referenced table, referenced columns).
  struct ForeignKey {
    std::vector<std::string> columns;
    std::string table;
    std::vector<std::string> refColumns;
  };
  std::vector<ForeignKey> foreignKeys;
  std::vector<std::string> checks;  // portable CHECK expressions
  // Columns over the rows a portable condition selects (for example only
  // registrations not cancelled: "NgayDelete" IS NULL).
  struct Partial {
    std::vector<std::string> columns;
    std::string where;
  };
  // Unique among those rows.
  std::vector<Partial> partialUniques;
  // Plain indexes of those rows: small, and a query that states the same
  // condition reads only them.
  std::vector<Partial> partialIndexes;
  std::string comment;  // what a row is

  const ColumnSchema* column(const std::string& name) const;
};

// Every table of the current schema version, in creation order (a table
// comes after the tables its foreign keys name). Names are used quoted and
// in this exact case by every backend.
const std::vector<TableSchema>& universitySchema();

// The table of that name (ASCII case ignored), or nullptr.
const TableSchema* findTable(const std::string& name);

}  // namespace qzv::store
