#include "server/store/support/backends.h"

namespace qzv::store::testing {

std::unique_ptr<Database> freshPostgres(std::string& skipReason, const DatabaseOptions&) {
  skipReason = "PostgreSQL cluster not wired yet";
  return nullptr;
}

}  // namespace qzv::store::testing
