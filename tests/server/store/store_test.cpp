// The store's contract on every backend: typed values, transactions,
// capacity under concurrency.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "server/store/support/backends.h"
#include "server/store/dialect.h"

namespace qzv::store {
namespace {

using testing::dialectName;

class StoreTest : public ::testing::TestWithParam<Dialect> {};

std::string sql(Dialect d, const std::string& text) { return bindMarkers(d, text); }

void createKinds(Database& db) {
  db.write([](Connection& c) {
    bool pg = c.dialect() == Dialect::Postgres;
    c.executeScript(std::string("CREATE TABLE \"Kinds\" (\"ID\" ") + (pg ? "bigint" : "INTEGER") +
                    " PRIMARY KEY, \"I\" " + (pg ? "bigint" : "INTEGER") + ", \"F\" " +
                    (pg ? "double precision" : "REAL") + ", \"T\" text, \"B\" " + (pg ? "bytea" : "BLOB") +
                    ", \"L\" " + (pg ? "boolean" : "INTEGER") + ", \"D\" " + (pg ? "timestamp(3)" : "TEXT") + ")");
  });
}

TEST_P(StoreTest, EveryValueKindRoundTrips) {
  QZV_FRESH_DB(db, GetParam());
  createKinds(*db);
  const DateTime when{2026, 2, 28, 23, 59, 58, 123};
  const std::string bytes("\0\x01\xff\x80zlib'\"?", 12);
  const std::string text = "Nguyễn Thị Ánh  ' \"?\r";
  db->write([&](Connection& c) {
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {Value::integer(1), Value::integer(INT64_MIN), Value::real(-1.5e300), Value::text(text),
               Value::blob(bytes), Value::boolean(true), Value::dateTime(when)});
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {Value::integer(2), Value::null(), Value::null(), Value::null(), Value::null(), Value::boolean(false),
               Value::null()});
  });
  db->read([&](Connection& c) {
    auto rs = c.query("SELECT \"I\", \"F\", \"T\", \"B\", \"L\", \"D\" FROM \"Kinds\" ORDER BY \"ID\"");
    ASSERT_EQ(rs.rows.size(), 2u);
    ASSERT_EQ(rs.columnIndex("t"), 2);
    const Row& r = rs.rows[0];
    EXPECT_EQ(r[0], Value::integer(INT64_MIN));
    EXPECT_EQ(r[1], Value::real(-1.5e300));
    EXPECT_EQ(r[2], Value::text(text));
    EXPECT_EQ(r[3], Value::blob(bytes));
    if (c.dialect() == Dialect::Sqlite) {
      // Storage classes as SQLite gives them; the statement engine types them.
      EXPECT_EQ(r[4], Value::integer(1));
      EXPECT_EQ(r[5], Value::text("2026-02-28 23:59:58.123"));
      EXPECT_EQ(rs.rows[1][4], Value::integer(0));
    } else {
      EXPECT_EQ(r[4], Value::boolean(true));
      EXPECT_EQ(r[5], Value::dateTime(when));
      EXPECT_EQ(rs.rows[1][4], Value::boolean(false));
      EXPECT_EQ(rs.columns[5].type, ValueType::DateTime);
    }
    EXPECT_EQ(rs.columns[0].type, ValueType::Integer);
    EXPECT_EQ(rs.columns[3].type, ValueType::Blob);
    for (int i : {0, 1, 2, 3, 5}) EXPECT_TRUE(rs.rows[1][i].isNull()) << i;
    // A parameter compared with a stored value of the same kind finds it.
    auto hit = c.query(sql(c.dialect(), "SELECT \"ID\" FROM \"Kinds\" WHERE \"D\" = ? AND \"B\" = ? AND \"L\" = ?"),
                       {Value::dateTime(when), Value::blob(bytes), Value::boolean(true)});
    ASSERT_EQ(hit.rows.size(), 1u);
    EXPECT_EQ(hit.rows[0][0], Value::integer(1));
  });
}

TEST_P(StoreTest, WriteRollsBackWhenTheWorkThrowsAndCommitsOtherwise) {
  QZV_FRESH_DB(db, GetParam());
  createKinds(*db);
  EXPECT_THROW(db->write([](Connection& c) {
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\", \"T\") VALUES (?, ?)"),
              {Value::integer(1), Value::text("lost")});
    throw std::runtime_error("procedure refused");
  }),
               std::runtime_error);
  // A failing statement rolls back the statements before it too.
  EXPECT_THROW(db->write([](Connection& c) {
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(2)});
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(2)});
  }),
               StoreError);
  db->write([](Connection& c) {
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(3)});
  });
  db->read([](Connection& c) {
    auto rs = c.query("SELECT \"ID\" FROM \"Kinds\" ORDER BY \"ID\"");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0], Value::integer(3));
  });
}

TEST_P(StoreTest, ConstraintViolationsAreReportedAsSuch) {
  QZV_FRESH_DB(db, GetParam());
  createKinds(*db);
  db->write([](Connection& c) { c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(1)}); });
  try {
    db->write([](Connection& c) { c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(1)}); });
    FAIL() << "duplicate key accepted";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), StoreError::Kind::Constraint) << e.what();
  }
}

TEST_P(StoreTest, NestedWriteJoinsTheOuterTransaction) {
  QZV_FRESH_DB(db, GetParam());
  createKinds(*db);
  EXPECT_THROW(db->write([&](Connection& c) {
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(1)});
    db->write([&](Connection& inner) {
      EXPECT_EQ(inner.query("SELECT count(*) FROM \"Kinds\"").rows[0][0], Value::integer(1));
      inner.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(2)});
    });
    throw std::runtime_error("outer fails");
  }),
               std::runtime_error);
  db->read([](Connection& c) { EXPECT_EQ(c.query("SELECT count(*) FROM \"Kinds\"").rows[0][0], Value::integer(0)); });
}

TEST_P(StoreTest, AFailedStatementSwallowedByTheWorkIsNotReportedAsSuccess) {
  if (GetParam() == Dialect::Sqlite) GTEST_SKIP() << "SQLite keeps the transaction after a failed statement";
  QZV_FRESH_DB(db, GetParam());
  createKinds(*db);
  db->write([](Connection& c) { c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(1)}); });
  EXPECT_THROW(db->write([](Connection& c) {
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(2)});
    try {
      c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(1)});
    } catch (const StoreError&) {
      // swallowed
    }
  }),
               StoreError);
  db->read([](Connection& c) { EXPECT_EQ(c.query("SELECT count(*) FROM \"Kinds\"").rows[0][0], Value::integer(1)); });
}

// A procedure that reads inside a read, or writes inside a read, must not
// wait for a connection it already holds.
TEST_P(StoreTest, NestingNeverWaitsForTheConnectionItHolds) {
  QZV_FRESH_DB(db, GetParam(), DatabaseOptions{.readers = 1, .pool = 1});
  createKinds(*db);
  db->read([&](Connection&) {
    db->read([&](Connection& inner) { EXPECT_EQ(inner.query("SELECT count(*) FROM \"Kinds\"").rows[0][0], Value::integer(0)); });
    db->write([&](Connection& c) {
      c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(1)});
      db->read([&](Connection& r) { EXPECT_EQ(r.query("SELECT count(*) FROM \"Kinds\"").rows[0][0], Value::integer(1)); });
    });
  });
  db->read([](Connection& c) { EXPECT_EQ(c.query("SELECT count(*) FROM \"Kinds\"").rows[0][0], Value::integer(1)); });
}

// Work tried on a thread that must not wait reads what it can at once, and
// gives way, with nothing written, where it would wait for a connection,
// write or run past its slice; the same work then runs where it may wait.
TEST_P(StoreTest, AThreadThatMustNotWaitGivesWayInsteadOfWaiting) {
  QZV_FRESH_DB(db, GetParam(), DatabaseOptions{.readers = 1, .pool = 1});
  createKinds(*db);
  auto tried = [](const std::function<void()>& work) {
    // Long enough for a quick read on a loaded machine.
    NoWaitScope here(std::chrono::milliseconds(500));
    try {
      work();
      return true;
    } catch (const MustNotWait&) {
      EXPECT_TRUE(NoWaitScope::gaveWay());
      return false;
    }
  };
  auto triedElsewhere = [&](const std::function<void()>& work) {
    bool ok = true;
    std::thread([&] { ok = tried(work); }).join();
    return ok;
  };
  auto count = [&] {
    int64_t n = -1;
    db->read([&](Connection& c) { n = c.query("SELECT count(*) FROM \"Kinds\"").rows[0][0].asInteger(); });
    return n;
  };
  const auto read = [&] { db->read([](Connection& c) { c.query("SELECT count(*) FROM \"Kinds\""); }); };
  const auto lookup = [&] { db->lookup([](Connection& c) { c.query("SELECT count(*) FROM \"Kinds\""); }); };
  const auto insert = [&] {
    db->write([](Connection& c) {
      c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(1)});
    });
  };
  // A long statement: counting to a hundred million, row by row.
  const auto slow = [&] {
    db->read([](Connection& c) {
      c.query("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000000) "
              "SELECT count(*) FROM n");
    });
  };

  EXPECT_FALSE(tried(insert));
  EXPECT_EQ(count(), 0) << "a write that gave way wrote";
  if (GetParam() == Dialect::Postgres) {
    // Every statement there waits for the database's answer.
    EXPECT_FALSE(tried(read));
    EXPECT_FALSE(tried(lookup));
  } else {
    EXPECT_TRUE(tried(read));
    EXPECT_TRUE(tried(lookup));
    db->read([&](Connection&) { EXPECT_FALSE(triedElsewhere(read)) << "waited for the one reader"; });
    // The look-up lane taken, a free reader serves; both taken, it gives way.
    db->lookup([&](Connection&) { EXPECT_TRUE(triedElsewhere(lookup)); });
    db->lookup([&](Connection&) {
      std::thread([&] {
        db->read([&](Connection&) { EXPECT_FALSE(triedElsewhere(lookup)) << "waited for a connection"; });
      }).join();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(tried(slow));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "ran past its slice";
  }
  EXPECT_NO_THROW(insert());
  EXPECT_EQ(count(), 1);
}

// 64 students race for the last seats of one section through two handles
// on the same database, as two server processes would. Each decides from the
// count it read and writes the next value outright, so only the store's
// isolation (and its retries) keeps the maximum and every seat.
TEST_P(StoreTest, SeatsDecidedFromTheCountReadHoldTheCapacityUnderConcurrency) {
  QZV_FRESH_DB(db, GetParam());
  auto second = openDatabase(testing::lastUrl());
  db->write([](Connection& c) {
    bool pg = c.dialect() == Dialect::Postgres;
    c.executeScript(std::string("CREATE TABLE \"Seat\" (\"ID\" ") + (pg ? "bigint" : "INTEGER") +
                    " PRIMARY KEY, \"SLMax\" bigint NOT NULL, \"SLDK\" bigint NOT NULL)");
    c.executeScript(std::string("CREATE TABLE \"Taken\" (\"Who\" ") + (pg ? "bigint" : "INTEGER") + " PRIMARY KEY)");
    c.execute(sql(c.dialect(), "INSERT INTO \"Seat\" VALUES (1, ?, 0)"), {Value::integer(40)});
  });
  constexpr int kThreads = 64;
  std::atomic<int> granted{0}, refused{0}, errors{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      Database& target = i % 2 ? *db : *second;
      try {
        bool got = false;
        target.write([&](Connection& c) {
          got = false;
          auto rs = c.query(sql(c.dialect(), "SELECT \"SLDK\", \"SLMax\" FROM \"Seat\" WHERE \"ID\" = 1"));
          const int64_t n = rs.rows.at(0)[0].asInteger(), max = rs.rows.at(0)[1].asInteger();
          if (n >= max) return;
          std::this_thread::yield();  // widen the window between the read and the write
          c.execute(sql(c.dialect(), "UPDATE \"Seat\" SET \"SLDK\" = ? WHERE \"ID\" = 1"), {Value::integer(n + 1)});
          c.execute(sql(c.dialect(), "INSERT INTO \"Taken\" VALUES (?)"), {Value::integer(i)});
          got = true;
        });
        (got ? granted : refused)++;
      } catch (const std::exception& e) {
        ++errors;
        ADD_FAILURE() << e.what();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(granted.load(), 40);
  EXPECT_EQ(refused.load(), kThreads - 40);
  db->read([](Connection& c) {
    EXPECT_EQ(c.query("SELECT \"SLDK\" FROM \"Seat\"").rows[0][0], Value::integer(40));
    EXPECT_EQ(c.query("SELECT count(*) FROM \"Taken\"").rows[0][0], Value::integer(40));
  });
}

// Concurrent writes share transactions on SQLite (group commit): a work
// that throws, and one stopped by its call budget, must cost only their own
// rows, and every caller told success must find its row committed.
TEST_P(StoreTest, ConcurrentWritesKeepEachOutcomeTheirOwn) {
  QZV_FRESH_DB(db, GetParam());
  createKinds(*db);
  constexpr int kThreads = 48;
  std::vector<int> outcome(kThreads, -1);  // 1 committed, 0 refused, 2 timed out
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      const bool refuses = i % 5 == 1, late = i % 7 == 3 && !refuses;
      try {
        CallBudget spent;
        if (late) spent.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        BudgetScope scope(spent);
        db->write([&](Connection& c) {
          c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\", \"I\") VALUES (?, ?)"),
                    {Value::integer(i), Value::integer(i)});
          std::this_thread::yield();
          if (refuses) throw std::runtime_error("refused by the procedure");
          if (late)  // long enough for the budget check to stop it
            c.query("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000000) "
                    "SELECT count(*) FROM n");
        });
        outcome[i] = 1;
      } catch (const StoreError& e) {
        outcome[i] = e.kind() == StoreError::Kind::Timeout ? 2 : -2;
      } catch (const std::runtime_error&) {
        outcome[i] = 0;
      }
    });
  for (auto& t : threads) t.join();
  std::set<int64_t> rows;
  db->read([&](Connection& c) {
    for (const Row& r : c.query("SELECT \"ID\" FROM \"Kinds\"").rows) rows.insert(r[0].asInteger());
  });
  for (int i = 0; i < kThreads; ++i) {
    const int want = i % 5 == 1 ? 0 : i % 7 == 3 ? 2 : 1;  // as above
    EXPECT_EQ(outcome[i], want) << "write " << i;
    EXPECT_EQ(rows.count(i), want == 1 ? 1u : 0u) << "row " << i;
  }
}

TEST_P(StoreTest, ReadersSeeOnlyCommittedRows) {
  QZV_FRESH_DB(db, GetParam());
  createKinds(*db);
  db->write([&](Connection& c) {
    c.execute(sql(c.dialect(), "INSERT INTO \"Kinds\" (\"ID\") VALUES (?)"), {Value::integer(1)});
    std::thread other([&] {
      db->read([](Connection& r) { EXPECT_EQ(r.query("SELECT count(*) FROM \"Kinds\"").rows[0][0], Value::integer(0)); });
    });
    other.join();
  });
  db->read([](Connection& c) { EXPECT_EQ(c.query("SELECT count(*) FROM \"Kinds\"").rows[0][0], Value::integer(1)); });
}

TEST_P(StoreTest, BadStatementsAndParameterCountsAreErrors) {
  QZV_FRESH_DB(db, GetParam());
  createKinds(*db);
  db->read([](Connection& c) {
    EXPECT_THROW(c.query("SELEC 1"), StoreError);
    EXPECT_THROW(c.query(sql(c.dialect(), "SELECT \"ID\" FROM \"Kinds\" WHERE \"ID\" = ?"), {}), StoreError);
    EXPECT_THROW(c.query("SELECT * FROM \"NoSuchTable\""), StoreError);
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres), dialectName);

TEST(StoreUrl, UnknownSchemesAreRefused) {
  EXPECT_THROW(openDatabase("mysql://x"), StoreError);
  EXPECT_THROW(openDatabase("sqlite:"), StoreError);
  EXPECT_THROW(openDatabase("sqlite:/nonexistent-dir/x/y.db"), StoreError);
}

TEST(StoreUrl, InMemorySqliteWorksOnOneConnection) {
  auto db = openDatabase("sqlite::memory:");
  db->write([](Connection& c) { c.executeScript("CREATE TABLE t (x INTEGER)"); c.execute("INSERT INTO t VALUES (?)", {Value::integer(5)}); });
  db->read([](Connection& c) { EXPECT_EQ(c.query("SELECT x FROM t").rows[0][0], Value::integer(5)); });
}

// The workers that call write() run at a lower priority than the password
// checks; the commit every caller of a group waits for must not.
TEST(SqliteStore, WritesRunAtThePriorityTheStoreWasOpenedWith) {
  errno = 0;
  const int opener = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  if (errno != 0 || opener >= 19) GTEST_SKIP() << "already at the lowest priority";
  QZV_FRESH_DB(db, Dialect::Sqlite);
  createKinds(*db);
  int inWork = 0;
  std::thread caller([&] {
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), opener + 1);
    db->write([&](Connection&) { inWork = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); });
  });
  caller.join();
  EXPECT_EQ(inWork, opener);
}

// Whichever process closes a SQLite file last folds the write-ahead log
// back and removes it: a server that stops while a bench or an operator
// command still reads must not leave the log behind them.
TEST(StoreUrl, TheLastSqliteStoreToCloseRemovesTheLog) {
  const auto dir = std::filesystem::temp_directory_path() / ("qzv-store-wal-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string url = "sqlite:" + (dir / "w.db").string();
  auto first = openDatabase(url);
  first->write([](Connection& c) { c.executeScript("CREATE TABLE t (x INTEGER)"); });
  auto second = openDatabase(url);
  second->read([](Connection& c) { EXPECT_TRUE(c.query("SELECT x FROM t").rows.empty()); });
  first.reset();
  EXPECT_TRUE(std::filesystem::exists(dir / "w.db-wal"));
  second.reset();
  EXPECT_FALSE(std::filesystem::exists(dir / "w.db-wal"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qzv::store
