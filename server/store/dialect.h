#pragma once
// The few differences between the backends that code outside the SQL
// generator needs: parameter markers and identifier quoting.
//
// Tables and columns are created with their names quoted and in their exact
// case (MaSV, not masv), so every statement must quote them the same way.

#include <string>
#include <string_view>

#include "server/store/connection.h"

namespace qzv::store {

// Marker of the 1-based parameter `index`: "?" (SQLite) or "$index" (PostgreSQL).
std::string paramMarker(Dialect d, int index);

// "name" with inner double quotes doubled; the same in both dialects.
std::string quoteIdentifier(std::string_view name);

// Rewrites "?" markers of a backend-neutral statement into the dialect's own
// ("$1", "$2", … for PostgreSQL). Question marks inside quoted text or quoted
// identifiers are left alone. Only for the server's own statement texts.
std::string bindMarkers(Dialect d, std::string_view sql);

}  // namespace qzv::store
