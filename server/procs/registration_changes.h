#pragma once
// Registration groups of the regular term, each adding its objects.
#include "server/catalog/catalog.h"

namespace qzv::procs::reg {

void registerViewObjects(catalog::Catalog& catalog);       // majors, programme, sections, registered list
void registerChangeProcedures(catalog::Catalog& catalog);  // check, add, drop
void registerWaitlistObjects(catalog::Catalog& catalog);   // waiting lists of full sections

}  // namespace qzv::procs::reg
