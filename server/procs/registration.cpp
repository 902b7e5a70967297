#include "server/procs/procs.h"

namespace qzv::procs {

void registerRegistrationObjects(catalog::Catalog&) {}

}  // namespace qzv::procs
