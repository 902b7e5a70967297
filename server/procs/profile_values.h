#pragma once
// What each column of the student profile may hold, whichever way the value
// arrives (the editor's save statement sends texts; a posted record row
// sends typed values). Many boxes of the form keep the typed text but ask
// for a date, a year, a mark or a fixed code: those texts are checked too.
#include <optional>
#include <string>
#include <string_view>

#include "common/value.h"

namespace qzv::procs {

// Dates a profile may hold, the birth date included.
inline constexpr int kProfileFirstYear = 1900, kProfileLastYear = 2100;

// Why `text` cannot be stored in the text column `column`; "" when it can.
// An empty text always can, except where the column must have a value.
std::string profileTextProblem(std::string_view column, std::string_view text);

// `v` converted to the column's storage type and checked; nullopt with
// `why` set (a Vietnamese reason) when it cannot be stored.
std::optional<Value> profileValue(std::string_view column, ValueType storage, const Value& v, std::string& why);

}  // namespace qzv::procs
