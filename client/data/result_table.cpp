/*
 * Builds ResultSets from column names and rows, typing each column by its first non-null value and
 * checking row widths.
 */
#include "client/data/result_table.h"

#include "client/data/data_error.h"

namespace qzv::client {

ResultSet makeResult(std::vector<std::string> names, std::vector<Row> rows) {
  ResultSet rs;
  for (auto& n : names) rs.columns.push_back(Column{std::move(n), ValueType::Text});
  // The scan for column c stops at its first non-null value; a column that is entirely NULL stays
  // Text.
  for (size_t c = 0; c < rs.columns.size(); ++c) {
    for (const auto& r : rows) {
      if (r.size() != rs.columns.size())
        throw DataError("makeResult: a row holds " + std::to_string(r.size()) + " values for " +
                        std::to_string(rs.columns.size()) + " columns");
      if (!r[c].isNull()) {
        rs.columns[c].type = r[c].type();
        break;
      }
    }
  }
  rs.rows = std::move(rows);
  return rs;
}

ResultSet oneRow(std::vector<std::string> names, Row values) {
  return makeResult(std::move(names), {std::move(values)});
}

}  // namespace qzv::client
