#pragma once
// SQLite backend: WAL, one writer connection behind a mutex (BEGIN IMMEDIATE
// takes the file's write lock up front, so writers never deadlock on lock
// upgrades), a small pool of reader connections that read the last commit
// without waiting for the writer.

#include <memory>
#include <string>

#include "server/store/connection.h"

namespace qzv::store {

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, const DatabaseOptions& options);

}  // namespace qzv::store
