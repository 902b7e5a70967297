#pragma once
// How often write() had to begin again (SQLite: the file's write lock held
// by another process; PostgreSQL: a serialization failure or deadlock).
// Read by the metrics endpoint.
#include <cstdint>

#include "server/store/connection.h"

namespace qzv::store {

void noteWriteRetry(Dialect dialect);
int64_t writeRetries(Dialect dialect);

}  // namespace qzv::store
