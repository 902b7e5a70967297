/*
 * Keeps one process-wide retry count per dialect: SQLite in slot 0, every other dialect in slot 1.
 */
#include "server/store/retry_stats.h"

#include <atomic>

namespace qzv::store {
namespace {

std::atomic<int64_t> g_retries[2];

}  // namespace

// Relaxed ordering is enough because each slot is an independent counter that orders no other
// data.
void noteWriteRetry(Dialect dialect) { g_retries[dialect == Dialect::Sqlite ? 0 : 1].fetch_add(1, std::memory_order_relaxed); }

int64_t writeRetries(Dialect dialect) { return g_retries[dialect == Dialect::Sqlite ? 0 : 1].load(std::memory_order_relaxed); }

}  // namespace qzv::store
