#pragma once
// A throw-away SQLite database behind the store interface, for tests that
// must run generated SQL on a real engine.

#include <sqlite3.h>

#include <string>

#include "server/store/connection.h"

namespace qzv::test {

class SqliteTestDb : public store::Database, private store::Connection {
 public:
  SqliteTestDb();  // in memory
  ~SqliteTestDb() override;
  store::Dialect dialect() const override { return store::Dialect::Sqlite; }
  void read(const std::function<void(store::Connection&)>& work) override { work(*this); }
  void write(const std::function<void(store::Connection&)>& work) override { work(*this); }

  void exec(const std::string& script) { executeScript(script); }
  ResultSet select(const std::string& sql, const std::vector<Value>& params = {}) { return query(sql, params); }
  // Every statement text SQLite was asked to prepare, in order.
  std::vector<std::string> prepared;

 private:
  ResultSet query(const std::string& sql, const std::vector<Value>& params) override;
  int64_t execute(const std::string& sql, const std::vector<Value>& params) override;
  int64_t lastInsertId() override { return sqlite3_last_insert_rowid(db_); }
  void executeScript(const std::string& sql) override;

  sqlite3* db_ = nullptr;
};

}  // namespace qzv::test
