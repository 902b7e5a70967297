#include "server/store/schema.h"

namespace qzv::store {

const std::vector<TableSchema>& universitySchema() {
  static const std::vector<TableSchema> tables = {};
  return tables;
}

}  // namespace qzv::store
