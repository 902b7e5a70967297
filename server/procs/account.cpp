#include "server/procs/procs.h"

namespace qzv::procs {

void registerAccountObjects(catalog::Catalog&) {}

}  // namespace qzv::procs
