/*
 * Stands in for the store with an in-memory SQLite database, acting as both its Database and its
 * Connection. read and write pass the same object to the work callback. query prepares exactly one
 * statement, binds values by position and converts each result cell by its storage class. execute
 * reuses query and reports SQLite's change count. Every text passed to query is appended to
 * prepared before preparing, including texts that then fail, and failures surface as
 * store::StoreError.
 */
#include "sqlite_test_db.h"

#include <cstdio>

namespace qzv::test {
namespace {

// Writes yyyy-mm-dd hh:mm:ss.mmm, the text form the test schema stores dates in; DateTime{2024, 1,
// 2} gives "2024-01-02 00:00:00.000".
std::string dateText(const DateTime& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour, d.minute,
                d.second, d.millisecond);
  return buf;
}

}  // namespace

SqliteTestDb::SqliteTestDb() {
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw store::StoreError(store::StoreError::Kind::Connection, "open");
}

SqliteTestDb::~SqliteTestDb() { sqlite3_close(db_); }

// sqlite3_exec runs every statement in the script, unlike query; SQLite's message is copied and
// freed before throwing.
void SqliteTestDb::executeScript(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string what = err ? err : "exec";
    sqlite3_free(err);
    throw store::StoreError(store::StoreError::Kind::Generic, what);
  }
}

ResultSet SqliteTestDb::query(const std::string& sql, const std::vector<Value>& params) {
  prepared.push_back(sql);
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, &tail) != SQLITE_OK)
    throw store::StoreError(store::StoreError::Kind::Generic, sqlite3_errmsg(db_));
  // One statement per call, as the real store does.
  if (tail && *tail) {
    sqlite3_finalize(st);
    throw store::StoreError(store::StoreError::Kind::Generic, "more than one statement");
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Markers are one-based, so params[0] fills ?1 or $1.
    int n = static_cast<int>(i + 1);
    const Value& v = params[i];
    switch (v.type()) {
      case ValueType::Null:
        sqlite3_bind_null(st, n);
        break;
      case ValueType::Integer:
        sqlite3_bind_int64(st, n, v.asInteger());
        break;
      case ValueType::Float:
        sqlite3_bind_double(st, n, v.asFloat());
        break;
      case ValueType::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes; the DateTime case below relies on it,
        // because the dateText temporary dies at the end of its statement.
        sqlite3_bind_text(st, n, v.asText().c_str(), -1, SQLITE_TRANSIENT);
        break;
      case ValueType::Blob:
        sqlite3_bind_blob(st, n, v.asBlob().data(), static_cast<int>(v.asBlob().size()), SQLITE_TRANSIENT);
        break;
      case ValueType::Boolean:
        // Booleans go in as integers 1 and 0, which is how the INTEGER Duyet column holds them.
        sqlite3_bind_int(st, n, v.asBoolean() ? 1 : 0);
        break;
      case ValueType::DateTime:
        sqlite3_bind_text(st, n, dateText(v.asDateTime()).c_str(), -1, SQLITE_TRANSIENT);
        break;
    }
  }
  ResultSet rs;
  int cols = sqlite3_column_count(st);
  // Every column is reported as Text, whatever its declared type or its contents.
  for (int c = 0; c < cols; ++c) rs.columns.push_back({sqlite3_column_name(st, c), ValueType::Text});
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Row row;
    for (int c = 0; c < cols; ++c) {
      // Each cell is converted by its own storage class, so one column can yield different Value
      // types on different rows; the default branch covers SQLITE_TEXT.
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
          row.push_back(Value::null());
          break;
        case SQLITE_INTEGER:
          row.push_back(Value::integer(sqlite3_column_int64(st, c)));
          break;
        case SQLITE_FLOAT:
          row.push_back(Value::real(sqlite3_column_double(st, c)));
          break;
        case SQLITE_BLOB:
          row.push_back(Value::blob(std::string(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                                static_cast<std::size_t>(sqlite3_column_bytes(st, c)))));
          break;
        default:
          row.push_back(Value::text(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
      }
    }
    rs.rows.push_back(std::move(row));
  }
  // Any step result other than SQLITE_DONE is an error; its message is copied before finalize and
  // thrown after it.
  std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  if (!err.empty()) throw store::StoreError(store::StoreError::Kind::Generic, err);
  return rs;
}

// Goes through query, so the text is also recorded in prepared, then returns sqlite3_changes, the
// row count of the most recent INSERT, UPDATE or DELETE on this connection.
int64_t SqliteTestDb::execute(const std::string& sql, const std::vector<Value>& params) {
  query(sql, params);
  return sqlite3_changes(db_);
}

}  // namespace qzv::test
