#include "server/procs/procs.h"

namespace qzv::procs {

void registerRecordsObjects(catalog::Catalog&) {}

}  // namespace qzv::procs
