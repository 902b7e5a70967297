#pragma once
// Identity columns after rows were written with explicit ids (seeding,
// imports): PostgreSQL's sequences do not follow such rows by themselves.

#include "server/store/connection.h"

namespace qzv::store {

// Moves every identity sequence of the schema past the largest id in its
// table; nothing to do on SQLite, whose AUTOINCREMENT follows by itself.
void resetIdentitySequences(Connection& c);

}  // namespace qzv::store
