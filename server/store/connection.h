#pragma once
// Database access behind one interface; SQLite and PostgreSQL implement it.
// Every value reaches the database as a bound parameter: statement texts
// given here come from the server's own code or its SQL generator, never
// from a client.

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"

namespace qzv::store {

enum class Dialect { Sqlite, Postgres };

// A failure of the database itself (constraint, busy, lost connection), or
// a value it must not take (InvalidText: a text parameter that is not valid
// UTF-8; nothing of the statement is run).
class StoreError : public std::runtime_error {
 public:
  enum class Kind { Generic, Constraint, Busy, Serialization, Connection, Timeout, InvalidText };
  StoreError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Refuses text that is not valid UTF-8: every backend calls it on each Text
// parameter as it binds it, so nothing else can reach a stored row.
void checkText(std::string_view text);

// Values, by backend.
//  Parameters: Integer, Float, Text, Blob, Boolean, DateTime and Null bind as
//  themselves; a Text parameter must be valid UTF-8, or the statement is
//  refused with StoreError(InvalidText) before it runs (checkText). SQLite keeps Boolean as INTEGER 0/1, DateTime as TEXT
//  "YYYY-MM-DD HH:MM:SS.mmm", Float as REAL, Blob as BLOB. PostgreSQL binds
//  them as bigint, double precision, text, bytea, boolean and timestamp.
//  Results: SQLite answers each value with the storage class SQLite gives it
//  (a Boolean column comes back as Integer 0/1, a DateTime column as Text);
//  the statement engine converts to the types the catalog declares.
//  PostgreSQL answers native types: bigint/integer/smallint -> Integer,
//  double/real/numeric -> Float, boolean -> Boolean, timestamp/date ->
//  DateTime, bytea -> Blob, everything else -> Text.
//  ResultSet column types: PostgreSQL from the result's type; SQLite from the
//  declared column type when the value comes straight from a table column,
//  otherwise from the first non-null value (Text when all are null).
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
// failures are retried a few times before the error reaches the caller, so
// the work of write() may run more than once: it must not have effects
// outside the database that cannot be repeated.
// A write() inside a write() on the same thread joins the outer transaction;
// a read() inside either reuses the connection the thread holds (inside a
// write() it sees the transaction's own changes); a write() inside a read()
// never waits for the connection its read() holds.
// Let a StoreError raised inside write() propagate: on PostgreSQL a failed
// statement aborts the transaction, so work that catches it and goes on
// makes write() throw at commit instead of committing half the work.
// read() sees committed data only (on SQLite: a snapshot of the last commit).
class Database {
 public:
  virtual ~Database() = default;
  virtual Dialect dialect() const = 0;
  virtual void read(const std::function<void(Connection&)>& work) = 0;
  virtual void write(const std::function<void(Connection&)>& work) = 0;
  // Short point reads of the server's own bookkeeping (sessions): a lane of
  // their own, so they never wait behind slow client statements.
  virtual void lookup(const std::function<void(Connection&)>& work) { read(work); }
  // In this process: a read waits for no other machine, and may be tried
  // on a thread that must not wait.
  virtual bool inProcess() const { return false; }
};

struct DatabaseOptions {
  int readers = 4;            // SQLite reader connections (0: reads share the writer)
  int pool = 8;               // PostgreSQL connections
  int busyTimeoutMs = 10000;  // SQLite busy_timeout
  int writeAttempts = 40;     // write() attempts on serialization failure / busy
  int waitMs = 10000;         // longest wait for a free connection or the writer, then Busy
  int statementMs = 0;        // PostgreSQL statement_timeout (0: none); SQLite uses the call budget
  int cacheKiB = 0;           // SQLite page caches together (0: large, for seeding and imports)
};

// The time the call a thread serves may still spend in the store, and
// whether its caller gave up. Statements past it stop with a Timeout error
// (SQLite: progress handler; PostgreSQL: statement_timeout as well).
struct CallBudget {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::function<bool()> cancelled;
  // Asking gRPC whether the caller left takes its locks and a system call,
  // and SQLite asks every thousand steps: the answer is fetched at most
  // every few milliseconds and kept once it is yes.
  mutable std::chrono::steady_clock::time_point nextCancelCheck{};
  mutable bool callerLeft = false;
  bool over() const {
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline || callerLeft) return true;
    if (!cancelled || now < nextCancelCheck) return false;
    nextCancelCheck = now + std::chrono::milliseconds(5);
    callerLeft = cancelled();
    return callerLeft;
  }
};
const CallBudget& currentBudget();
// The call's budget is over, or the slice of a thread that must not wait.
bool outOfTime();
// Sets the budget of this thread for its lifetime.
class BudgetScope {
 public:
  explicit BudgetScope(CallBudget budget);
  ~BudgetScope();
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

 private:
  CallBudget previous_;
};

// Work tried on a thread that must not wait (the network's own): instead
// of waiting for a connection or the writer, writing, or running past the
// thread's slice, the store throws this, and the caller runs the whole work
// again where it may wait. Such work has only read, so the try costs at
// most its slice. Not a std::exception: nothing on the way may take it for
// an ordinary failure and carry on.
struct MustNotWait {};

// While it lives, this thread must not wait, and its statements get
// `slice` in all.
class NoWaitScope {
 public:
  explicit NoWaitScope(std::chrono::steady_clock::duration slice);
  ~NoWaitScope();
  NoWaitScope(const NoWaitScope&) = delete;
  NoWaitScope& operator=(const NoWaitScope&) = delete;
  // The work gave way (MustNotWait was thrown) in this thread's scope.
  static bool gaveWay();
};
bool mustNotWait();
// Throws MustNotWait when this thread must not wait.
void mayWaitHere();
[[noreturn]] void giveWay();

// "sqlite:PATH" (":memory:" keeps everything on one connection) or
// "postgres://..." / "postgresql://..." (a libpq connection URI).
// Throws StoreError(Connection) when the database cannot be opened.
std::unique_ptr<Database> openDatabase(const std::string& url, const DatabaseOptions& options = {});

// Brings the schema up to the newest version (idempotent). The applied
// versions are rows of the table SchemaVersion.
void migrate(Database& db);
// The version the database is at (0: no schema yet) and the newest known.
int schemaVersion(Database& db);
int latestSchemaVersion();
// Drops every table of the schema with its data (init-demo --force).
void dropSchema(Database& db);

}  // namespace qzv::store
