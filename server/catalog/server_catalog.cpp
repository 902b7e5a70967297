// The catalog a running server offers. Each subsystem adds its objects
// here through its own registration function.
#include "server/catalog/catalog.h"
#include "server/procs/procs.h"

namespace qzv::catalog {

void registerServerObjects(Catalog& catalog) {
  registerBuiltins(catalog);
  registerTables(catalog, store::universitySchema(), clientTables());
  procs::registerAll(catalog);
}

}  // namespace qzv::catalog
