#pragma once
// PostgreSQL backend through libpq.

#include <memory>
#include <string>

#include "server/store/connection.h"

namespace qzv::store {

std::unique_ptr<Database> openPostgresDatabase(const std::string& url, const DatabaseOptions& options);

}  // namespace qzv::store
