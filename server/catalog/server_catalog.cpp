// The catalog a running server offers. Each subsystem adds its objects
// here through its own registration function.
#include "server/catalog/catalog.h"

namespace qzv::catalog {

void registerServerObjects(Catalog& catalog) {
  registerBuiltins(catalog);
  registerTables(catalog, store::universitySchema(), clientTables());
}

}  // namespace qzv::catalog
