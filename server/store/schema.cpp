/*
 * Builds the schema once, on first use, by running the group builders in dependency order. Table
 * and column lookups then scan it linearly, ignoring ASCII case.
 */
#include "server/store/schema.h"

#include "server/store/schema_builder.h"

namespace qzv::store {

const ColumnSchema* TableSchema::column(const std::string& n) const {
  for (const auto& c : columns)
    if (equalsIgnoreCase(c.name, n)) return &c;
  return nullptr;
}

const std::vector<TableSchema>& universitySchema() {
  // A function-local static is initialized once, even with concurrent first callers. The vector
  // never changes afterwards, so pointers returned by findTable and column stay valid for the rest
  // of the run.
  static const std::vector<TableSchema> tables = [] {
    std::vector<TableSchema> t;
    schema_detail::addReferenceTables(t);
    schema_detail::addAcademicTables(t);
    schema_detail::addTeachingTables(t);
    schema_detail::addDocumentTables(t);
    schema_detail::addResearchTables(t);
    schema_detail::addServerTables(t);
    return t;
  }();
  return tables;
}

const TableSchema* findTable(const std::string& name) {
  for (const auto& t : universitySchema())
    if (equalsIgnoreCase(t.name, name)) return &t;
  return nullptr;
}

}  // namespace qzv::store
