/*
 * Adds the regular term's registration objects to the catalog: views, then the check, add and drop
 * procedures, then the waiting lists.
 */
#include "server/procs/procs.h"
#include "server/procs/registration_changes.h"

namespace qzv::procs {

void registerRegistrationObjects(catalog::Catalog& catalog) {
  reg::registerViewObjects(catalog);
  reg::registerChangeProcedures(catalog);
  reg::registerWaitlistObjects(catalog);
}

}  // namespace qzv::procs
