/*
 * Builds and fills the catalogue search table. searchText and searchPattern fold the same three
 * parts and join them with the same separator, so each criterion lines up with its own part of a
 * row. createLibrarySearch makes the empty, backend-specific table; rebuildLibrarySearch then
 * empties it and inserts one row per title in multi-row batches.
 */
#include "server/store/library_search.h"

#include <map>

#include "common/fold_text.h"
#include "server/store/dialect.h"

namespace qzv::store {

std::string searchText(const std::string& title, const std::string& authors, const std::string& barcodes) {
  return foldForSearch(title) + kSearchSeparator + foldForSearch(authors) + kSearchSeparator + foldForSearch(barcodes);
}

// An empty criterion leaves its part as "%%", which matches any text there, so only the filled
// criteria narrow the search.
std::string searchPattern(const std::string& title, const std::string& authors, const std::string& barcode) {
  return "%" + foldForSearch(title) + "%" + kSearchSeparator + "%" + foldForSearch(authors) + "%" + kSearchSeparator +
         "%" + foldForSearch(barcode) + "%";
}

void createLibrarySearch(Connection& c) {
  c.executeScript("DROP TABLE IF EXISTS \"TV_TraCuu\"");
  if (c.dialect() == Dialect::Sqlite) {
    c.executeScript(
        "CREATE VIRTUAL TABLE \"TV_TraCuu\" USING fts5(\"DauID\" UNINDEXED, \"TraCuu\", tokenize = 'trigram')");
    return;
  }
  // pg_trgm is a trusted extension: the database owner may add it.
  c.executeScript("CREATE EXTENSION IF NOT EXISTS pg_trgm");
  c.executeScript("CREATE TABLE \"TV_TraCuu\" (\"DauID\" text PRIMARY KEY, \"TraCuu\" text NOT NULL)");
  c.executeScript("CREATE INDEX \"TV_TraCuu_TraCuu\" ON \"TV_TraCuu\" USING gin (\"TraCuu\" gin_trgm_ops)");
}

void rebuildLibrarySearch(Connection& c) {
  c.execute("DELETE FROM \"TV_TraCuu\"");
  // Each title's copies' folded barcodes, joined by single spaces and keyed by DauID; a title with
  // no copies has no entry here and gets an empty barcode part.
  std::map<std::string, std::string> barcodes;
  for (const auto& r : c.query("SELECT \"DauID\", \"MaVach\" FROM \"TV_Cuon\"").rows) {
    std::string& all = barcodes[r[0].asText()];
    all += (all.empty() ? "" : " ") + foldForSearch(r[1].asText());
  }
  ResultSet titles = c.query(
      "SELECT \"DauID\", \"TenTaiLieu\", COALESCE(\"TenTacGia1\", ''), COALESCE(\"TenTacGia2\", '') FROM "
      "\"TV_DauSach\"");
  // Each row binds two parameters, so a full batch carries 500.
  constexpr size_t kBatch = 250;
  // Numbers the markers across rows: on PostgreSQL two rows give ($1, $2), ($3, $4).
  auto statement = [&](size_t rows) {
    std::string sql = "INSERT INTO \"TV_TraCuu\" (\"DauID\", \"TraCuu\") VALUES ";
    int n = 0;
    for (size_t i = 0; i < rows; ++i) {
      sql += i ? ", (" : "(";
      for (int k = 0; k < 2; ++k) sql += (k ? ", " : "") + paramMarker(c.dialect(), ++n);
      sql += ")";
    }
    return sql;
  };
  const std::string full = statement(kBatch);
  std::vector<Value> pending;
  size_t rows = 0;
  auto send = [&](const std::string& sql) {
    c.execute(sql, pending);
    pending.clear();
    rows = 0;
  };
  for (const auto& r : titles.rows) {
    const std::string id = r[0].asText();
    pending.push_back(Value::text(id));
    auto b = barcodes.find(id);
    pending.push_back(Value::text(searchText(r[1].asText(), r[2].asText() + " " + r[3].asText(),
                                             b == barcodes.end() ? std::string() : b->second)));
    if (++rows == kBatch) send(full);
  }
  // The remainder goes in its own shorter statement: 600 titles give two full batches and one of
  // 100 rows, and no titles insert nothing.
  if (rows) send(statement(rows));
}

}  // namespace qzv::store
