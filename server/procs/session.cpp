#include "server/procs/procs.h"

namespace qzv::procs {

void registerSessionObjects(catalog::Catalog&) {}

}  // namespace qzv::procs
