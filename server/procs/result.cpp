#include "server/procs/result.h"

#include <stdexcept>

#include "server/store/dialect.h"
#include "server/store/schema.h"

namespace qzv::procs {

ResultSet oneRow(std::initializer_list<std::pair<std::string, Value>> cells) {
  ResultSet r;
  Row row;
  for (const auto& [name, value] : cells) {
    r.columns.push_back({name, value.isNull() ? ValueType::Text : value.type()});
    row.push_back(value);
  }
  r.rows.push_back(std::move(row));
  return r;
}

std::vector<catalog::ColumnDef> tableColumns(const std::string& table) {
  const store::TableSchema* t = store::findTable(table);
  if (!t) throw std::logic_error("no table " + table + " in the schema");
  std::vector<catalog::ColumnDef> out;
  for (const auto& c : t->columns) out.push_back({c.name, c.type});
  return out;
}

std::string textOf(const Value& v) {
  switch (v.type()) {
    case ValueType::Text: return v.asText();
    case ValueType::Null: return {};
    default: return displayText(v);
  }
}

int64_t integerOf(const Value& v) {
  switch (v.type()) {
    case ValueType::Integer: return v.asInteger();
    case ValueType::Float: return static_cast<int64_t>(v.asFloat());
    case ValueType::Boolean: return v.asBoolean() ? 1 : 0;
    case ValueType::Text:
      try {
        return std::stoll(v.asText());
      } catch (const std::exception&) {
        return 0;
      }
    default: return 0;
  }
}

bool booleanOf(const Value& v) { return v.type() == ValueType::Boolean ? v.asBoolean() : integerOf(v) != 0; }

std::string sqlFor(const store::Connection& c, std::string_view sql) { return store::bindMarkers(c.dialect(), sql); }

}  // namespace qzv::procs
