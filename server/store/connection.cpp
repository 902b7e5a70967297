/*
 * Keeps per-thread store state: the call budget a BudgetScope installs, plus the no-wait flag,
 * slice end and gave-way mark a NoWaitScope sets. outOfTime, mayWaitHere and giveWay read this
 * state for statements run on the same thread. openDatabase picks the backend from the address
 * prefix.
 */
#include "server/store/connection.h"

#include "common/utf8.h"
#include "server/store/postgres_database.h"
#include "server/store/sqlite_database.h"

namespace qzv::store {
namespace {
thread_local CallBudget t_budget;
thread_local bool t_noWait = false;
thread_local bool t_gaveWay = false;
thread_local std::chrono::steady_clock::time_point t_sliceEnd;
}

void checkText(std::string_view text) {
  // The message names the offset where the valid prefix ends: a bad byte at offset 4 of 10 reports
  // "at byte 4 of 10".
  const std::size_t valid = validUtf8Prefix(text);
  if (valid != text.size())
    throw StoreError(StoreError::Kind::InvalidText,
                     "store: text parameter is not valid UTF-8 at byte " + std::to_string(valid) + " of " +
                         std::to_string(text.size()));
}

const CallBudget& currentBudget() { return t_budget; }

// The outer budget is moved aside and put back by the destructor, so nested scopes restore the
// caller's budget.
BudgetScope::BudgetScope(CallBudget budget) : previous_(std::move(t_budget)) { t_budget = std::move(budget); }

BudgetScope::~BudgetScope() { t_budget = std::move(previous_); }

bool outOfTime() {
  if (t_budget.over()) return true;
  return t_noWait && std::chrono::steady_clock::now() > t_sliceEnd;
}

NoWaitScope::NoWaitScope(std::chrono::steady_clock::duration slice) {
  t_noWait = true;
  t_gaveWay = false;
  t_sliceEnd = std::chrono::steady_clock::now() + slice;
}

// Only the flag is cleared. t_gaveWay stays as it was until the next scope begins, so gaveWay()
// can still be asked after the work has returned.
NoWaitScope::~NoWaitScope() { t_noWait = false; }

bool NoWaitScope::gaveWay() { return t_gaveWay; }

bool mustNotWait() { return t_noWait; }

void mayWaitHere() {
  if (t_noWait) giveWay();
}

void giveWay() {
  t_gaveWay = true;
  throw MustNotWait{};
}

std::unique_ptr<Database> openDatabase(const std::string& url, const DatabaseOptions& options) {
  if (url.rfind("sqlite:", 0) == 0) {
    // Dropping seven characters removes the sqlite: prefix, so sqlite::memory: opens :memory:, and
    // sqlite: alone is refused.
    std::string path = url.substr(7);
    if (path.empty()) throw StoreError(StoreError::Kind::Connection, "sqlite: no file named in '" + url + "'");
    return openSqliteDatabase(path, options);
  }
  if (url.rfind("postgres://", 0) == 0 || url.rfind("postgresql://", 0) == 0)
    return openPostgresDatabase(url, options);
  throw StoreError(StoreError::Kind::Connection,
                   "store: unknown database address (expected sqlite:PATH or postgres://...)");
}

}  // namespace qzv::store
