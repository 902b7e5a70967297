// SQLite: numbered "?N" markers, dates stored as text, Booleans as 0/1.
#include "server/sql/convert.h"
#include "server/sql/generator.h"

namespace qzv::sql {

std::unique_ptr<Generator> makeSqliteGenerator() {
  DialectTables t;
  t.dialect = store::Dialect::Sqlite;
  t.marker = [](std::size_t n) { return "?" + std::to_string(n); };
  t.castTypes = {{ValueType::Text, "TEXT"},
                 {ValueType::Integer, "INTEGER"},
                 {ValueType::Float, "REAL"},
                 {ValueType::Boolean, "INTEGER"},
                 {ValueType::Blob, "BLOB"}};
  using Args = std::vector<std::string>;
  t.functions = {
      {"left", [](const Args& a) { return "substr(" + a[0] + ", 1, " + a[1] + ")"; }},
      // substr with a negative start counts from the end; max() keeps
      // right(x, 0) empty instead of the whole text.
      {"right", [](const Args& a) { return "substr(" + a[0] + ", -max(" + a[1] + ", 0), max(" + a[1] + ", 0))"; }},
      {"isnull", [](const Args& a) { return "coalesce(" + a[0] + ", " + a[1] + ")"; }},
      {"char", [](const Args& a) { return "(CASE WHEN " + a[0] + " BETWEEN 0 AND 255 THEN char(" + a[0] + ") END)"; }},
      {"count", [](const Args& a) { return "count(" + a[0] + ")"; }},
  };
  t.concat = "||";
  t.bindValue = [](const Value& v) {
    if (v.type() == ValueType::DateTime) return Value::text(storeDateTimeText(v.asDateTime()));
    if (v.type() == ValueType::Boolean) return Value::integer(v.asBoolean() ? 1 : 0);
    return v;
  };
  return makeGenerator(std::move(t));
}

}  // namespace qzv::sql
