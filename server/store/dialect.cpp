/*
 * Dialect text helpers: parameter markers, quoted identifiers, and rewriting ? markers into
 * PostgreSQL's numbered form.
 */
#include "server/store/dialect.h"

namespace qzv::store {

std::string paramMarker(Dialect d, int index) {
  return d == Dialect::Sqlite ? std::string("?") : "$" + std::to_string(index);
}

// An embedded double quote is doubled, so a"b becomes "a""b".
std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Outside quotes each ? becomes the next $N, so a = ? and b = '?' gives a = $1 and b = '?'. SQLite
// text is returned unchanged.
std::string bindMarkers(Dialect d, std::string_view sql) {
  if (d == Dialect::Sqlite) return std::string(sql);
  std::string out;
  out.reserve(sql.size() + 16);
  char quote = 0;
  int n = 0;
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += "$" + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace qzv::store
