// PostgreSQL: "$N" markers, native left/right, chr for char.
#include "server/sql/convert.h"
#include "server/sql/generator.h"

namespace qzv::sql {

std::unique_ptr<Generator> makePostgresGenerator() {
  DialectTables t;
  t.dialect = store::Dialect::Postgres;
  t.marker = [](std::size_t n) { return "$" + std::to_string(n); };
  t.castTypes = {
      {ValueType::Text, "text"},       {ValueType::Integer, "bigint"},        {ValueType::Float, "double precision"},
      {ValueType::Boolean, "boolean"}, {ValueType::DateTime, "timestamp(3)"}, {ValueType::Blob, "bytea"}};
  using Args = std::vector<std::string>;
  t.functions = {
      // left/right take (text, integer): a bound text has no type of its own
      // and a bound integer is a bigint, so both are cast.
      {"left",
       [](const Args& a) { return "left(CAST(" + a[0] + " AS text), CAST(greatest(" + a[1] + ", 0) AS integer))"; }},
      {"right",
       [](const Args& a) { return "right(CAST(" + a[0] + " AS text), CAST(greatest(" + a[1] + ", 0) AS integer))"; }},
      {"isnull", [](const Args& a) { return "coalesce(" + a[0] + ", " + a[1] + ")"; }},
      // chr takes an integer; a bound number is a bigint.
      {"char",
       [](const Args& a) {
         return "(CASE WHEN " + a[0] + " BETWEEN 1 AND 255 THEN chr(CAST(" + a[0] + " AS integer)) END)";
       }},
      {"count", [](const Args& a) { return "count(" + a[0] + ")"; }},
  };
  t.concat = "||";
  t.truncate = "trunc";
  t.bindValue = [](const Value& v) { return v; };
  return makeGenerator(std::move(t));
}

}  // namespace qzv::sql
