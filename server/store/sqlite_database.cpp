#include "server/store/sqlite_database.h"

#include <pthread.h>
#include <sqlite3.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/store/datetime_text.h"
#include "server/store/retry_stats.h"

namespace qzv::store {
namespace {

StoreError::Kind kindOf(int code) {
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
      return StoreError::Kind::Constraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreError::Kind::Busy;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
      return StoreError::Kind::Connection;
    case SQLITE_INTERRUPT:
      return StoreError::Kind::Timeout;
    default:
      return StoreError::Kind::Generic;
  }
}

// A statement stopped for the slice of a thread that must not wait, not
// for the call's own budget: the work gives way.
void gaveWayIfSliced(int code) {
  if ((code & 0xff) == SQLITE_INTERRUPT && mustNotWait() && !currentBudget().over()) giveWay();
}

[[noreturn]] void fail(sqlite3* db, int code) {
  gaveWayIfSliced(code);
  throw StoreError(kindOf(code), std::string("sqlite: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

ValueType typeOfDeclared(const char* decl) {
  if (!decl) return ValueType::Null;
  std::string t(decl);
  for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (t.find("INT") != std::string::npos) return ValueType::Integer;
  if (t.find("REAL") != std::string::npos || t.find("DOUB") != std::string::npos ||
      t.find("FLOA") != std::string::npos)
    return ValueType::Float;
  if (t.find("BLOB") != std::string::npos) return ValueType::Blob;
  return ValueType::Text;
}

// SQLite's memory statistics take one process-wide mutex on every
// allocation; with many connections busy at once that lock was the most
// waited-on in the server. Nothing here reads those statistics. Has to run
// before the library initialises, so before the first connection opens.
void turnOffMemoryStatistics() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

class SqliteConnection final : public Connection {
 public:
  // cacheKiB 0: the defaults, large for the writer's big transactions.
  SqliteConnection(const std::string& path, bool readOnly, int busyTimeoutMs, int cacheKiB = 0) {
    turnOffMemoryStatistics();
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI |
                (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError(StoreError::Kind::Connection, "sqlite: cannot open '" + path + "': " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // Every statement stops once the call it serves is past its budget or
    // was given up by its caller.
    sqlite3_progress_handler(db_, 1000, [](void*) -> int { return outOfTime() ? 1 : 0; }, nullptr);
    executeScript("PRAGMA foreign_keys=ON;");
    // synchronous=FULL: a committed registration survives a power loss.
    // A large page cache keeps big transactions (seeding, imports) from
    // spilling pages into the WAL again and again.
    const int cache = cacheKiB > 0 ? cacheKiB : readOnly ? 16384 : 131072;
    if (!readOnly) executeScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    executeScript("PRAGMA cache_size=-" + std::to_string(cache) + ";");
  }

  ~SqliteConnection() override {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  Dialect dialect() const override { return Dialect::Sqlite; }
  sqlite3* handle() const { return db_; }

  ResultSet query(const std::string& sql, const std::vector<Value>& params) override {
    Statement st(*this, sql, params);
    ResultSet rs;
    sqlite3_stmt* s = st.stmt;
    int n = sqlite3_column_count(s);
    rs.columns.resize(n);
    std::vector<bool> typed(n, false);
    for (int i = 0; i < n; ++i) {
      rs.columns[i].name = sqlite3_column_name(s, i);
      ValueType t = typeOfDeclared(sqlite3_column_decltype(s, i));
      if (t != ValueType::Null) {
        rs.columns[i].type = t;
        typed[i] = true;
      }
    }
    for (;;) {
      int rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) fail(db_, rc);
      Row row;
      row.reserve(n);
      for (int i = 0; i < n; ++i) {
        row.push_back(columnValue(s, i));
        if (!typed[i] && !row.back().isNull()) {
          rs.columns[i].type = row.back().type();
          typed[i] = true;
        }
      }
      rs.rows.push_back(std::move(row));
    }
    return rs;
  }

  int64_t execute(const std::string& sql, const std::vector<Value>& params) override {
    Statement st(*this, sql, params);
    for (;;) {
      int rc = sqlite3_step(st.stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) fail(db_, rc);
    }
    return sqlite3_changes64(db_);
  }

  int64_t lastInsertId() override { return sqlite3_last_insert_rowid(db_); }

  void executeScript(const std::string& sql) override {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      gaveWayIfSliced(rc);
      throw StoreError(kindOf(rc), "sqlite: " + msg);
    }
  }

 private:
  // A cached prepared statement, reset and unbound when the use ends.
  struct Statement {
    SqliteConnection& c;
    sqlite3_stmt* stmt;
    Statement(SqliteConnection& conn, const std::string& sql, const std::vector<Value>& params)
        : c(conn), stmt(conn.prepare(sql)) {
      try {
        conn.bind(stmt, params);
      } catch (...) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        throw;
      }
    }
    ~Statement() {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
  };

  static constexpr size_t kCacheLimit = 512;

  sqlite3_stmt* prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1), SQLITE_PREPARE_PERSISTENT,
                                &stmt, &tail);
    if (rc != SQLITE_OK) fail(db_, rc);
    if (!stmt) throw StoreError(StoreError::Kind::Generic, "sqlite: empty statement");
    for (; tail && *tail; ++tail)
      if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') {
        sqlite3_finalize(stmt);
        throw StoreError(StoreError::Kind::Generic, "sqlite: more than one statement in a query");
      }
    if (cache_.size() >= kCacheLimit) {
      for (auto& [k, s] : cache_) sqlite3_finalize(s);
      cache_.clear();
    }
    cache_.emplace(sql, stmt);
    return stmt;
  }

  void bind(sqlite3_stmt* s, const std::vector<Value>& params) {
    int expected = sqlite3_bind_parameter_count(s);
    if (expected != static_cast<int>(params.size()))
      throw StoreError(StoreError::Kind::Generic, "sqlite: statement takes " + std::to_string(expected) +
                                                      " parameters, " + std::to_string(params.size()) + " given");
    for (int i = 0; i < expected; ++i) {
      const Value& v = params[i];
      int rc = SQLITE_OK;
      switch (v.type()) {
        case ValueType::Null:
          rc = sqlite3_bind_null(s, i + 1);
          break;
        case ValueType::Integer:
          rc = sqlite3_bind_int64(s, i + 1, v.asInteger());
          break;
        case ValueType::Float:
          rc = sqlite3_bind_double(s, i + 1, v.asFloat());
          break;
        // Texts and blobs are bound in place: the parameters outlive the
        // statement's use (Statement unbinds them at its end), and a file
        // is not copied once more on its way in.
        case ValueType::Text:
          checkText(v.asText());
          rc = sqlite3_bind_text64(s, i + 1, v.asText().data(), v.asText().size(), SQLITE_STATIC, SQLITE_UTF8);
          break;
        case ValueType::Blob:
          rc = sqlite3_bind_blob64(s, i + 1, v.asBlob().data(), v.asBlob().size(), SQLITE_STATIC);
          break;
        case ValueType::Boolean:
          rc = sqlite3_bind_int(s, i + 1, v.asBoolean() ? 1 : 0);
          break;
        case ValueType::DateTime: {
          std::string t = dateTimeText(v.asDateTime());
          rc = sqlite3_bind_text(s, i + 1, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
          break;
        }
      }
      if (rc != SQLITE_OK) fail(db_, rc);
    }
  }

  static Value columnValue(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
      case SQLITE_INTEGER:
        return Value::integer(sqlite3_column_int64(s, i));
      case SQLITE_FLOAT:
        return Value::real(sqlite3_column_double(s, i));
      case SQLITE_TEXT:
        return Value::text(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                       static_cast<size_t>(sqlite3_column_bytes(s, i))));
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(s, i);
        int n = sqlite3_column_bytes(s, i);
        return Value::blob(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string());
      }
      default:
        return Value::null();
    }
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class SqliteDatabase final : public Database {
 public:
  SqliteDatabase(const std::string& path, const DatabaseOptions& options) : options_(options) {
    bool memory = path == ":memory:" || path.empty();
    // A budget for all the caches: half for the writer, the rest shared.
    const int total = options.cacheKiB;
    const int writerCache = total > 0 ? std::max(1024, total / 2) : 0;
    const int readerCache = total > 0 ? std::max(512, total / 2 / (std::max(options.readers, 0) + 1)) : 0;
    writer_ = std::make_unique<SqliteConnection>(memory ? ":memory:" : path, false, options.busyTimeoutMs, writerCache);
    if (!memory) {
      for (int i = 0; i < options.readers; ++i)
        idle_.push_back(std::make_unique<SqliteConnection>(path, true, options.busyTimeoutMs, readerCache));
      if (options.readers > 0)
        lookup_ = std::make_unique<SqliteConnection>(path, true, options.busyTimeoutMs, readerCache);
    }
    readersTotal_ = idle_.size();
    writerThread_ = std::thread([this] { writerLoop(); });
  }

  void lookup(const std::function<void(Connection&)>& work) override {
    if (!lookup_ || current(false)) return read(work);
    std::unique_lock<std::timed_mutex> lock(lookupMutex_, std::defer_lock);
    if (mustNotWait()) {
      // A free reader serves as well; without one the work gives way.
      if (!lock.try_lock()) return read(work);
    } else if (!lock.try_lock_for(std::chrono::milliseconds(options_.waitMs))) {
      throw busy();
    }
    Scope scope(this, lookup_.get(), false);
    work(*lookup_);
  }

  // The writer closes last: the last connection to a file folds the log
  // back and removes it only when it may write, and another process (the
  // server stopping, an operator command) may have closed before us.
  ~SqliteDatabase() override {
    {
      std::lock_guard<std::mutex> q(groupMutex_);
      stopping_ = true;
    }
    writerCv_.notify_one();
    writerThread_.join();
    idle_.clear();
    lookup_.reset();
    writer_.reset();
  }

  Dialect dialect() const override { return Dialect::Sqlite; }
  bool inProcess() const override { return true; }

  void read(const std::function<void(Connection&)>& work) override {
    // Inside a write() the caller expects its own changes; inside a read()
    // the reader it already holds.
    if (SqliteConnection* held = current(false)) return work(*held);
    if (readersTotal_ == 0) {
      // In memory: everything goes through the one connection.
      std::unique_lock<std::recursive_timed_mutex> lock(writerMutex_, std::defer_lock);
      if (mustNotWait()) {
        if (!lock.try_lock()) giveWay();
      } else if (!lock.try_lock_for(std::chrono::milliseconds(options_.waitMs))) {
        throw busy();
      }
      Scope scope(this, writer_.get(), false);
      return work(*writer_);
    }
    std::unique_ptr<SqliteConnection> c;
    {
      std::unique_lock<std::mutex> lock(poolMutex_);
      if (mustNotWait()) {
        if (idle_.empty()) giveWay();
      } else if (!poolCv_.wait_for(lock, std::chrono::milliseconds(options_.waitMs),
                                   [&] { return !idle_.empty(); })) {
        throw busy();
      }
      c = std::move(idle_.back());
      idle_.pop_back();
    }
    struct Return {
      SqliteDatabase& db;
      std::unique_ptr<SqliteConnection>& c;
      ~Return() {
        // A read that threw mid-statement leaves no transaction open: each
        // statement is its own implicit transaction on a reader.
        std::lock_guard<std::mutex> lock(db.poolMutex_);
        db.idle_.push_back(std::move(c));
        db.poolCv_.notify_one();
      }
    } back{*this, c};
    Scope scope(this, c.get(), false);
    work(*c);
  }

  // Group commit: concurrent write() calls queue up for the writer thread,
  // which runs every queued work in one transaction, each under its own
  // savepoint, and commits them with one sync. Each caller still learns its
  // own outcome, and returns only once its work is durable.
  void write(const std::function<void(Connection&)>& work) override {
    mayWaitHere();
    if (current()) return work(*current());  // joins the outer transaction
    WriteRequest req{&work, currentBudget(),
                     std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.waitMs)};
    if (current(false) == writer_.get()) {
      // In memory, inside a read(): this thread holds the one connection.
      runGroup({&req}, req.until);
      if (req.error) std::rethrow_exception(req.error);
      return;
    }
    {
      std::unique_lock<std::mutex> q(groupMutex_);
      pending_.push_back(&req);
      writerCv_.notify_one();
      while (!req.done) {
        if (req.taken) {
          req.cv.wait(q);
        } else if (req.cv.wait_until(q, req.until) == std::cv_status::timeout && !req.taken && !req.done) {
          pending_.erase(std::find(pending_.begin(), pending_.end(), &req));
          throw busy();
        }
      }
    }
    if (req.error) std::rethrow_exception(req.error);
  }

 private:
  // The writer connection of this database that the calling thread holds.
  // Connections this thread holds: the writer inside write() (work and
  // nested calls join it) or a reader inside read() (nested reads reuse it).
  struct Held {
    const SqliteDatabase* db;
    SqliteConnection* c;
    bool writer;
  };
  static thread_local std::vector<Held> held_;
  SqliteConnection* current(bool writerOnly = true) const {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
      if (it->db == this && (it->writer || !writerOnly)) return it->c;
    return nullptr;
  }
  struct Scope {
    Scope(const SqliteDatabase* db, SqliteConnection* c, bool writer = true) { held_.push_back({db, c, writer}); }
    ~Scope() { held_.pop_back(); }
  };

  static StoreError busy() { return StoreError(StoreError::Kind::Busy, "sqlite: no connection free in time"); }

  struct WriteRequest {
    const std::function<void(Connection&)>* work;
    CallBudget budget;  // the caller's, in force while its work runs
    std::chrono::steady_clock::time_point until;  // the caller waits this long to be taken
    bool taken = false, done = false;
    std::exception_ptr error;
    std::condition_variable cv;  // its caller's own: a commit wakes only its group
  };
  static constexpr size_t kMaxGroup = 64;

  // The writes run on a thread of their own, started with the database at
  // its opener's priority: the callers' workers yield the cores to the
  // password checks, and a commit waited for by many callers must not.
  void writerLoop() {
    pthread_setname_np(pthread_self(), "qzv-writer");
    std::unique_lock<std::mutex> q(groupMutex_);
    for (;;) {
      writerCv_.wait(q, [&] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;
      std::vector<WriteRequest*> group;
      auto until = std::chrono::steady_clock::time_point::min();
      while (!pending_.empty() && group.size() < kMaxGroup) {
        group.push_back(pending_.front());
        pending_.pop_front();
        group.back()->taken = true;
        until = std::max(until, group.back()->until);
      }
      q.unlock();
      try {
        runGroup(group, until);
      } catch (...) {
        // Nothing may end this thread: every later write would wait for it.
        const std::exception_ptr e = std::current_exception();
        std::lock_guard<std::recursive_timed_mutex> held(writerMutex_);
        if (!sqlite3_get_autocommit(writer_->handle())) rollback();
        for (WriteRequest* r : group)
          if (!r->error) r->error = e;
      }
      q.lock();
      // Under the lock: a caller may return, and its request go, once done.
      for (WriteRequest* r : group) {
        r->done = true;
        r->cv.notify_one();
      }
    }
  }

  // One transaction for the group. A work that fails is rolled back to its
  // savepoint and its caller gets the error; when SQLite ends the whole
  // transaction instead (an interrupted or failed write may), the others
  // run again in a fresh one, so that no caller sees a success that was
  // not committed.
  void runGroup(const std::vector<WriteRequest*>& group, std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::recursive_timed_mutex> lock(writerMutex_, std::defer_lock);
    if (!lock.try_lock_until(until)) {
      for (WriteRequest* r : group) r->error = std::make_exception_ptr(busy());
      return;
    }
    for (;;) {
      std::vector<WriteRequest*> live;
      for (WriteRequest* r : group)
        if (!r->error) live.push_back(r);
      if (live.empty()) return;
      // Beginning and committing do not belong to any one caller's budget.
      BudgetScope unbounded(CallBudget{});
      try {
        begin();
      } catch (...) {
        for (WriteRequest* r : live) r->error = std::current_exception();
        return;
      }
      bool lost = false;
      for (WriteRequest* r : live) {
        BudgetScope budget(r->budget);
        try {
          writer_->executeScript("SAVEPOINT w");
          Scope scope(this, writer_.get());
          (*r->work)(*writer_);
          writer_->executeScript("RELEASE w");
        } catch (...) {
          r->error = std::current_exception();
          if (sqlite3_get_autocommit(writer_->handle())) {
            lost = true;
            break;
          }
          try {
            writer_->executeScript("ROLLBACK TO w; RELEASE w");
          } catch (...) {
            lost = true;
            break;
          }
        }
      }
      if (lost) {
        if (!sqlite3_get_autocommit(writer_->handle())) rollback();
        continue;
      }
      try {
        writer_->executeScript("COMMIT");
        return;
      } catch (...) {
        const std::exception_ptr e = std::current_exception();
        rollback();
        for (WriteRequest* r : live)
          if (!r->error) r->error = e;
        return;
      }
    }
  }

  void begin() {
    for (int attempt = 1;; ++attempt) {
      try {
        writer_->executeScript("BEGIN IMMEDIATE");
        return;
      } catch (const StoreError& e) {
        // Another process holds the lock beyond busy_timeout.
        if (e.kind() == StoreError::Kind::Busy && attempt < options_.writeAttempts) {
          noteWriteRetry(Dialect::Sqlite);
          std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
          continue;
        }
        throw;
      }
    }
  }

  void rollback() {
    try {
      writer_->executeScript("ROLLBACK");
    } catch (...) {
      // The transaction is already gone (SQLite rolls back on some errors).
    }
  }

  DatabaseOptions options_;
  std::recursive_timed_mutex writerMutex_;  // recursive: a write() inside an in-memory read()
  std::mutex groupMutex_;
  std::condition_variable writerCv_;
  std::deque<WriteRequest*> pending_;
  bool stopping_ = false;
  std::thread writerThread_;
  std::timed_mutex lookupMutex_;
  std::unique_ptr<SqliteConnection> lookup_;
  std::unique_ptr<SqliteConnection> writer_;
  std::mutex poolMutex_;
  std::condition_variable poolCv_;
  std::vector<std::unique_ptr<SqliteConnection>> idle_;
  size_t readersTotal_ = 0;
};

thread_local std::vector<SqliteDatabase::Held> SqliteDatabase::held_;

}  // namespace

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, const DatabaseOptions& options) {
  return std::make_unique<SqliteDatabase>(path, options);
}

}  // namespace qzv::store
