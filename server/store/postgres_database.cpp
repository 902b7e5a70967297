/*
 * Implements Database and Connection over libpq. PgConnection sends each parameterized statement
 * as a named prepared statement cached by SQL and parameter types, turns text results into Values
 * by column type oid, and remembers the first failure's SQLSTATE so that a transaction whose work
 * swallowed an error is still recognised. PostgresDatabase lends these from a bounded pool;
 * write() wraps the work in a SERIALIZABLE transaction retried after random pauses, and a
 * thread-local stack of held connections lets nested calls reuse the one already held.
 */
#include "server/store/postgres_database.h"

#include <libpq-fe.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>

#include "server/store/datetime_text.h"
#include "server/store/retry_stats.h"

namespace qzv::store {
namespace {

// Type oids of the built-in types (pg_type.h).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

// Exact codes 40001 and 40P01 map to Serialization, the kind write() retries; classes 23, 08 and
// 57P are matched by prefix.
StoreError::Kind kindOfState(const std::string& state) {
  if (state == "40001" || state == "40P01") return StoreError::Kind::Serialization;
  if (state.rfind("23", 0) == 0) return StoreError::Kind::Constraint;
  if (state == "55P03") return StoreError::Kind::Busy;
  if (state == "57014") return StoreError::Kind::Timeout;  // statement_timeout
  if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0) return StoreError::Kind::Connection;
  return StoreError::Kind::Generic;
}

std::string trimmed(const char* s) {
  std::string out = s ? s : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex output ("\x" then digit pairs) is decoded here pair by pair; any other text is taken as the
// escape form and handed to PQunescapeBytea, whose failure gives an empty blob.
std::string decodeBytea(const char* text, size_t len) {
  std::string out;
  if (len >= 2 && text[0] == '\\' && text[1] == 'x') {
    out.reserve((len - 2) / 2);
    for (size_t i = 2; i + 1 < len; i += 2) out += static_cast<char>(hexValue(text[i]) * 16 + hexValue(text[i + 1]));
    return out;
  }
  size_t outLen = 0;
  unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &outLen);
  if (raw) {
    out.assign(reinterpret_cast<char*>(raw), outLen);
    PQfreemem(raw);
  }
  return out;
}

ValueType typeOfOid(Oid t) {
  switch (t) {
    case kInt8: case kInt2: case kInt4: case kOid: return ValueType::Integer;
    case kFloat4: case kFloat8: case kNumeric: return ValueType::Float;
    case kBool: return ValueType::Boolean;
    case kDate: case kTimestamp: case kTimestampTz: return ValueType::DateTime;
    case kBytea: return ValueType::Blob;
    default: return ValueType::Text;
  }
}

// Fields arrive in text format. Float specials are matched before strtod, booleans arrive as t or
// f, and a date or time that parseDateTimeText rejects stays text instead of failing the query.
Value valueOf(const PGresult* r, int row, int col, ValueType type) {
  if (PQgetisnull(r, row, col)) return Value::null();
  const char* text = PQgetvalue(r, row, col);
  size_t len = static_cast<size_t>(PQgetlength(r, row, col));
  switch (type) {
    case ValueType::Integer: return Value::integer(std::strtoll(text, nullptr, 10));
    case ValueType::Float: {
      if (std::strcmp(text, "NaN") == 0) return Value::real(std::nan(""));
      if (std::strcmp(text, "Infinity") == 0) return Value::real(HUGE_VAL);
      if (std::strcmp(text, "-Infinity") == 0) return Value::real(-HUGE_VAL);
      return Value::real(std::strtod(text, nullptr));
    }
    case ValueType::Boolean: return Value::boolean(text[0] == 't');
    case ValueType::DateTime: {
      auto d = parseDateTimeText(std::string_view(text, len));
      return d ? Value::dateTime(*d) : Value::text(std::string(text, len));
    }
    case ValueType::Blob: return Value::blob(decodeBytea(text, len));
    default: return Value::text(std::string(text, len));
  }
}

class PgResult {
 public:
  explicit PgResult(PGresult* r) : r_(r) {}
  ~PgResult() { PQclear(r_); }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  PGresult* get() const { return r_; }

 private:
  PGresult* r_;
};

class PgConnection final : public Connection {
 public:
  // DateStyle ISO, YMD makes dates come back in year-month-day order and extra_float_digits = 3
  // sends floats at full precision; statement_timeout is set only for a positive statementMs.
  PgConnection(const std::string& url, int statementMs) {
    conn_ = PQconnectdb(url.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = trimmed(PQerrorMessage(conn_));
      PQfinish(conn_);
      conn_ = nullptr;
      throw StoreError(StoreError::Kind::Connection, "postgres: cannot connect: " + msg);
    }
    PQsetClientEncoding(conn_, "UTF8");
    executeScript("SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'postgres'; SET extra_float_digits = 3");
    if (statementMs > 0) executeScript("SET statement_timeout = " + std::to_string(statementMs));
  }
  ~PgConnection() override {
    if (conn_) PQfinish(conn_);
  }

  Dialect dialect() const override { return Dialect::Postgres; }
  // A call past its budget, or given up by its caller, starts no more
  // statements; statement_timeout bounds each one that starts.
  static void checkBudget() {
    if (currentBudget().over()) throw StoreError(StoreError::Kind::Timeout, "postgres: the call's time is over");
  }
  bool broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }
  // SQLSTATE of the last failure since the transaction began (empty: none).
  const std::string& failedState() const { return failedState_; }
  void clearFailure() { failedState_.clear(); }

  // Each column's type is resolved once from its oid, then every field of that column is converted
  // with it.
  ResultSet query(const std::string& sql, const std::vector<Value>& params) override {
    checkBudget();
    PgResult r(run(sql, params));
    ResultSet rs;
    int cols = PQnfields(r.get()), rows = PQntuples(r.get());
    std::vector<ValueType> types(static_cast<size_t>(cols));
    rs.columns.resize(static_cast<size_t>(cols));
    for (int i = 0; i < cols; ++i) {
      types[static_cast<size_t>(i)] = typeOfOid(PQftype(r.get(), i));
      rs.columns[static_cast<size_t>(i)] = {PQfname(r.get(), i), types[static_cast<size_t>(i)]};
    }
    rs.rows.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
      Row out;
      out.reserve(static_cast<size_t>(cols));
      for (int i = 0; i < cols; ++i) out.push_back(valueOf(r.get(), row, i, types[static_cast<size_t>(i)]));
      rs.rows.push_back(std::move(out));
    }
    return rs;
  }

  int64_t execute(const std::string& sql, const std::vector<Value>& params) override {
    checkBudget();
    PgResult r(run(sql, params));
    const char* n = PQcmdTuples(r.get());
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }

  // lastval() is this session's most recent sequence value, so it answers for the last insert on
  // this connection that drew from a sequence.
  int64_t lastInsertId() override {
    auto rs = query("SELECT lastval()", {});
    return rs.rows.at(0).at(0).asInteger();
  }

  // Unprepared and unparameterized, so the text may hold several statements; no budget check is
  // made here.
  void executeScript(const std::string& sql) override {
    PgResult r(PQexec(conn_, sql.c_str()));
    check(r.get());
  }

  // Runs a transaction-control statement and answers its command status.
  std::string control(const char* sql) {
    PgResult r(PQexec(conn_, sql));
    check(r.get());
    // COMMIT of a transaction the server already aborted answers ROLLBACK instead of failing,
    // which write() relies on.
    return PQcmdStatus(r.get());
  }

 private:
  static constexpr size_t kCacheLimit = 512;

  // Fills libpq's parallel arrays: oid 0 lets the server infer a null's or a text's type, and
  // format 1 sends a blob as binary. The cache key is the SQL, a 0x1f byte, then each parameter's
  // oid and a comma, so an integer and a null key as the SQL, 0x1f, "20,0,", and the same SQL with
  // two integers prepares a second statement.
  PGresult* run(const std::string& sql, const std::vector<Value>& params) {
    size_t n = params.size();
    std::vector<Oid> types(n, 0);
    std::vector<std::string> texts(n);
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0), formats(n, 0);
    std::string key = sql;
    key += '\x1f';
    for (size_t i = 0; i < n; ++i) {
      const Value& v = params[i];
      switch (v.type()) {
        case ValueType::Null: break;
        case ValueType::Integer: types[i] = kInt8; texts[i] = std::to_string(v.asInteger()); break;
        case ValueType::Float: {
          types[i] = kFloat8;
          double d = v.asFloat();
          if (std::isnan(d)) texts[i] = "NaN";
          else if (std::isinf(d)) texts[i] = d > 0 ? "Infinity" : "-Infinity";
          else {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", d);
            texts[i] = buf;
          }
          break;
        }
        case ValueType::Text: checkText(v.asText()); break;
        case ValueType::Blob: types[i] = kBytea; formats[i] = 1; break;
        case ValueType::Boolean: types[i] = kBool; texts[i] = v.asBoolean() ? "t" : "f"; break;
        case ValueType::DateTime: types[i] = kTimestamp; texts[i] = dateTimeText(v.asDateTime()); break;
      }
      // Texts and blobs are passed in place, not copied once more.
      if (v.type() == ValueType::Blob) {
        values[i] = v.asBlob().data();
        lengths[i] = static_cast<int>(v.asBlob().size());
      } else if (v.type() == ValueType::Text) {
        // libpq reads texts as NUL-terminated, so an inner NUL would silently cut the value; it is
        // refused instead.
        if (v.asText().find('\0') != std::string::npos)
          throw StoreError(StoreError::Kind::Generic, "postgres: text parameter holds a NUL character");
        values[i] = v.asText().c_str();
      } else if (!v.isNull()) {
        values[i] = texts[i].c_str();
      }
      key += std::to_string(types[i]);
      key += ',';
    }
    const std::string& name = prepare(key, sql, types);
    PGresult* r = PQexecPrepared(conn_, name.c_str(), static_cast<int>(n), values.data(), lengths.data(),
                                 formats.data(), 0);
    // A failed result is cleared here because no PgResult owns it yet.
    try {
      check(r);
    } catch (...) {
      PQclear(r);
      throw;
    }
    return r;
  }

  // Each new key is prepared once per connection; names come from an ever-growing counter, so
  // after the cache is dropped at kCacheLimit entries no name is reused.
  const std::string& prepare(const std::string& key, const std::string& sql, const std::vector<Oid>& types) {
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    if (cache_.size() >= kCacheLimit) {
      PgResult d(PQexec(conn_, "DEALLOCATE ALL"));
      check(d.get());
      cache_.clear();
    }
    std::string name = "q" + std::to_string(++counter_);
    PgResult r(PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(types.size()), types.data()));
    check(r.get());
    return cache_.emplace(key, name).first->second;
  }

  // A null result counts as fatal and takes the connection's message. Only the first failure's
  // SQLSTATE is kept, XX000 when none is given, until clearFailure; a broken connection makes the
  // kind Connection whatever the SQLSTATE says.
  void check(PGresult* r) {
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY) return;
    std::string state = r ? trimmed(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : "";
    std::string msg = r ? trimmed(PQresultErrorMessage(r)) : trimmed(PQerrorMessage(conn_));
    // Strips the eight-character severity prefix libpq puts on server errors.
    if (msg.rfind("ERROR:  ", 0) == 0) msg = msg.substr(8);
    StoreError::Kind kind = broken() ? StoreError::Kind::Connection : kindOfState(state);
    if (failedState_.empty()) failedState_ = state.empty() ? "XX000" : state;
    throw StoreError(kind, "postgres: " + msg);
  }

  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> cache_;
  uint64_t counter_ = 0;
  std::string failedState_;
};

class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(std::string url, const DatabaseOptions& options)
      : url_(std::move(url)), options_(options), jitter_(std::random_device{}()) {
    // Fail at open, not at the first statement, when the address is wrong.
    idle_.push_back(std::make_unique<PgConnection>(url_, options_.statementMs));
    // The first connection is already in idle_, so it counts toward the pool.
    created_ = 1;
  }

  Dialect dialect() const override { return Dialect::Postgres; }

  // Every statement here waits for the database's answer.
  void read(const std::function<void(Connection&)>& work) override {
    mayWaitHere();
    // Any connection this thread already holds for this database, reader or writer, serves a
    // nested read directly.
    if (PgConnection* held = current(false)) return work(*held);
    Lease lease(*this);
    Scope scope(this, lease.c.get(), false);
    try {
      work(*lease.c);
    } catch (...) {
      // Cleared on both paths so the connection goes back to the pool with no failure recorded.
      lease.c->clearFailure();
      throw;
    }
    lease.c->clearFailure();
  }

  void write(const std::function<void(Connection&)>& work) override {
    mayWaitHere();
    // A write nested in a write joins the open transaction: no BEGIN of its own, and retries
    // happen only at the outermost level.
    if (PgConnection* held = current()) return work(*held);
    // A write() inside a read() runs on the reader this thread holds (no
    // transaction is open on it), so that nesting never waits for the pool.
    std::optional<Lease> lease;
    PgConnection* reader = current(false);
    if (!reader) lease.emplace(*this);
    PgConnection& c = reader ? *reader : *lease->c;
    // Each attempt begins a fresh SERIALIZABLE transaction. With writeAttempts 3, a serialization
    // failure on attempts 1 and 2 pauses and retries, and one on attempt 3 is rethrown.
    for (int attempt = 1;; ++attempt) {
      c.clearFailure();
      c.control("BEGIN ISOLATION LEVEL SERIALIZABLE");
      Scope scope(this, &c);
      bool retry = false;
      try {
        work(c);
        std::string status = c.control("COMMIT");
        if (status == "COMMIT") return;
        // The work swallowed a failed statement: the server rolled back.
        retry = c.failedState() == "40001" || c.failedState() == "40P01";
        if (!retry)
          throw StoreError(StoreError::Kind::Generic,
                           "postgres: transaction rolled back after a failed statement (" + c.failedState() + ")");
      } catch (const StoreError& e) {
        rollback(c);
        retry = e.kind() == StoreError::Kind::Serialization;
        // Any other kind, or the last attempt, rethrows after the rollback.
        if (!retry || attempt >= options_.writeAttempts) throw;
      } catch (...) {
        rollback(c);
        throw;
      }
      if (attempt >= options_.writeAttempts)
        throw StoreError(StoreError::Kind::Serialization, "postgres: could not serialize the transaction");
      noteWriteRetry(Dialect::Postgres);
      pause(attempt);
    }
  }

 private:
  void rollback(PgConnection& c) {
    // ROLLBACK is skipped on a broken connection and its errors are swallowed, so the caller sees
    // the original error.
    if (c.broken()) return;
    try {
      c.control("ROLLBACK");
    } catch (...) {
      // Nothing more to undo; a broken connection is dropped on return.
    }
  }

  // Random pause that grows with the attempts, so that the transactions that
  // collided do not collide again in step.
  void pause(int attempt) {
    // cap doubles per attempt and stops at 50 ms: attempt 1 gives 2, 3 gives 8, 5 gives 32, and 6
    // or later give 50 instead of 64; the pause is uniform in 0 to cap.
    int cap = std::min(50, 1 << std::min(attempt, 6));
    int ms;
    {
      // jitter_ is shared by every thread using this database, so it is drawn under the pool
      // mutex.
      std::lock_guard<std::mutex> lock(poolMutex_);
      ms = std::uniform_int_distribution<int>(0, cap)(jitter_);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  // Returns the connection to the pool on every exit of its scope, including exceptions from the
  // work.
  struct Lease {
    PostgresDatabase& db;
    std::unique_ptr<PgConnection> c;
    explicit Lease(PostgresDatabase& d) : db(d), c(d.acquire()) {}
    ~Lease() { db.release(std::move(c)); }
  };

  // Prefers an idle connection, then opens one while fewer than pool exist, counting it before
  // unlocking so concurrent callers cannot exceed the limit. A failed open takes back its count
  // and wakes one waiter to try instead. Otherwise it waits up to waitMs; Busy is thrown only when
  // that wait times out with still nothing free, and any other wakeup loops.
  std::unique_ptr<PgConnection> acquire() {
    std::unique_lock<std::mutex> lock(poolMutex_);
    for (;;) {
      if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
      if (created_ < options_.pool) {
        ++created_;
        lock.unlock();
        try {
          return std::make_unique<PgConnection>(url_, options_.statementMs);
        } catch (...) {
          lock.lock();
          --created_;
          poolCv_.notify_one();
          throw;
        }
      }
      if (poolCv_.wait_for(lock, std::chrono::milliseconds(options_.waitMs)) == std::cv_status::timeout &&
          idle_.empty() && created_ >= options_.pool)
        throw StoreError(StoreError::Kind::Busy, "postgres: no connection free in time");
    }
  }

  void release(std::unique_ptr<PgConnection> c) {
    std::lock_guard<std::mutex> lock(poolMutex_);
    // A broken connection is destroyed here, freeing its slot.
    if (c->broken())
      --created_;  // a new one is opened when needed
    else
      idle_.push_back(std::move(c));
    poolCv_.notify_one();
  }

  // Connections this thread holds: the writer inside write() (work and
  // nested calls join it) or a reader inside read() (nested reads reuse it).
  struct Held {
    const PostgresDatabase* db;
    PgConnection* c;
    bool writer;
  };
  // One stack per thread, shared by every PostgresDatabase; entries carry db so one database never
  // uses another's connection, and the search runs from the top so the innermost holder wins.
  static thread_local std::vector<Held> held_;
  // By default only a writer counts; passing false accepts a reader too.
  PgConnection* current(bool writerOnly = true) const {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
      if (it->db == this && (it->writer || !writerOnly)) return it->c;
    return nullptr;
  }
  struct Scope {
    Scope(const PostgresDatabase* db, PgConnection* c, bool writer = true) { held_.push_back({db, c, writer}); }
    ~Scope() { held_.pop_back(); }
  };

  std::string url_;
  DatabaseOptions options_;
  std::mutex poolMutex_;
  std::condition_variable poolCv_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  int created_ = 0;
  std::mt19937 jitter_;
};

thread_local std::vector<PostgresDatabase::Held> PostgresDatabase::held_;

}  // namespace

std::unique_ptr<Database> openPostgresDatabase(const std::string& url, const DatabaseOptions& options) {
  return std::make_unique<PostgresDatabase>(url, options);
}

}  // namespace qzv::store
