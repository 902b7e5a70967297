#pragma once
// PostgreSQL backend through libpq.
//
// write() runs at SERIALIZABLE: the procedures read, check and then write
// (capacity, duplicates, timetable clashes), and SERIALIZABLE gives them the
// same guarantee the single SQLite writer gives, without every procedure
// having to lock rows by hand. The price is serialization failures under
// contention (SQLSTATE 40001, and deadlocks 40P01), which write() answers by
// rolling back and running the work again after a short random pause, up to
// DatabaseOptions::writeAttempts times.
//
// read() runs each statement on its own (autocommit) and sees committed data.
//
// Parameters: Integer binds as bigint, Float as double precision, Boolean
// as boolean, DateTime as timestamp, Blob as bytea (binary); Text and Null
// are sent untyped so that the server types them from their place in the
// statement, as it does for a quoted literal ('12' compared with a bigint
// column is 12).

#include <memory>
#include <string>

#include "server/store/connection.h"

namespace qzv::store {

std::unique_ptr<Database> openPostgresDatabase(const std::string& url, const DatabaseOptions& options);

}  // namespace qzv::store
