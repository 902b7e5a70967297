#pragma once
// Columns of the student record a student may post back: the profile the
// editor saves, and the temporary residence, which stays editable after the
// profile is locked.
#include <map>
#include <string>

#include "common/value.h"

namespace qzv::net {

struct EditableColumn {
  ValueType type = ValueType::Text;
  bool residence = false;
};

// Keyed by the column name exactly as the table spells it.
const std::map<std::string, EditableColumn>& editableStudentColumns();

}  // namespace qzv::net
