#pragma once
// Building result sets by hand: the scripted service's answers in tests and
// local tables. Column types come from the first non-null value of each
// column (text when every value is null).

#include <initializer_list>
#include <string>
#include <vector>

#include "common/value.h"

namespace qzv::client {

ResultSet makeResult(std::vector<std::string> names, std::vector<Row> rows = {});

// A result set of one row, the shape of every verdict and scalar answer.
ResultSet oneRow(std::vector<std::string> names, Row values);

}  // namespace qzv::client
