#pragma once
// Database access behind one interface; SQLite and PostgreSQL implement it.
// Every value reaches the database as a bound parameter: statement texts
// given here come from the server's own code or its SQL generator, never
// from a client.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/value.h"

namespace qzv::store {

enum class Dialect { Sqlite, Postgres };

// A failure of the database itself (constraint, busy, lost connection).
class StoreError : public std::runtime_error {
 public:
  enum class Kind { Generic, Constraint, Busy, Serialization, Connection };
  StoreError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;

  // Runs one statement with positional parameters and answers its rows
  // (empty result for statements without rows). Parameter markers are the
  // dialect's own: "?" for SQLite, "$1".. for PostgreSQL.
  virtual ResultSet query(const std::string& sql, const std::vector<Value>& params = {}) = 0;

  // Runs one statement and answers the number of rows changed.
  virtual int64_t execute(const std::string& sql, const std::vector<Value>& params = {}) = 0;

  // Id of the row the last INSERT created (integer primary keys).
  virtual int64_t lastInsertId() = 0;

  // Runs several statements of trusted schema text (migrations only).
  virtual void executeScript(const std::string& sql) = 0;
};

// A source of connections. Work runs inside read() or write(); write()
// runs in one transaction that takes the write lock up front, commits when
// the function returns and rolls back when it throws. Serialization
// failures are retried a few times before the error reaches the caller.
class Database {
 public:
  virtual ~Database() = default;
  virtual Dialect dialect() const = 0;
  virtual void read(const std::function<void(Connection&)>& work) = 0;
  virtual void write(const std::function<void(Connection&)>& work) = 0;
};

// "sqlite:PATH" or "postgres://..." / "postgresql://...".
std::unique_ptr<Database> openDatabase(const std::string& url);

// Brings the schema up to the newest version (idempotent).
void migrate(Database& db);

}  // namespace qzv::store
