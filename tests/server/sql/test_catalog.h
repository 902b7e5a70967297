#pragma once
// A catalog holding every object the client names, over a small test
// schema. Objects with a body run on SQLite; the others are declared only
// (enough to bind). Procedures record their calls.

#include <string>
#include <vector>

#include "server/catalog/catalog.h"

namespace qzv::test {

struct ProcedureCall {
  std::string procedure;
  std::vector<std::string> names;
  std::vector<Value> values;
};

// Filled by the test procedures.
std::vector<ProcedureCall>& procedureCalls();

// Tables of the test schema, as the store would describe them.
const std::vector<store::TableSchema>& testSchema();
// SQL creating and filling the test schema in SQLite.
const char* testSchemaSql();

catalog::Catalog& testCatalog();

// The 66 named parameters of the profile update, in the client's order
// (MaSV first).
const std::vector<std::string>& profileParameters();

}  // namespace qzv::test
