#include "server/store/postgres_database.h"

namespace qzv::store {

std::unique_ptr<Database> openPostgresDatabase(const std::string&, const DatabaseOptions&) {
  throw StoreError(StoreError::Kind::Connection, "postgres: backend not built yet");
}

}  // namespace qzv::store
