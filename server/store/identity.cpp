/*
 * On PostgreSQL, moves each auto-increment column's sequence one past its table's largest id: max
 * 41 gives setval(…, 42, false), so the next insert gets 42, and an empty table gets 1.
 */
#include "server/store/identity.h"

#include "server/store/dialect.h"
#include "server/store/schema.h"

namespace qzv::store {

void resetIdentitySequences(Connection& c) {
  if (c.dialect() != Dialect::Postgres) return;
  for (const auto& t : universitySchema())
    for (const auto& col : t.columns) {
      if (!col.autoIncrement) continue;
      std::string table = quoteIdentifier(t.name), column = quoteIdentifier(col.name);
      // Schema names only: trusted text.
      c.query("SELECT setval(pg_get_serial_sequence('" + table + "', '" + col.name + "'), coalesce(max(" + column +
              "), 0) + 1, false) FROM " + table);
    }
}

}  // namespace qzv::store
