/*
 * Buffers row values in one flat vector and sends them as a single multi-row INSERT once
 * batchRows_ rows are waiting. Full batches reuse the statement built in the constructor, while
 * flush builds one sized to the leftover rows. count() grows only after a send returns.
 */
#include "server/seed/bulk_insert.h"

#include <stdexcept>

#include "server/store/dialect.h"

namespace qzv::seed {

BulkInsert::BulkInsert(store::Connection& c, std::string table, std::vector<std::string> columns)
    : c_(c), table_(std::move(table)), columns_(std::move(columns)) {
  // Both backends take well over 30000 parameters per statement.
  batchRows_ = std::max<size_t>(1, std::min<size_t>(256, 30000 / columns_.size()));
  fullBatchSql_ = statement(batchRows_);
  pending_.reserve(batchRows_ * columns_.size());
}

std::string BulkInsert::statement(size_t rows) const {
  std::string sql = "INSERT INTO " + store::quoteIdentifier(table_) + " (";
  for (size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + store::quoteIdentifier(columns_[i]);
  sql += ") VALUES ";
  int n = 0;
  for (size_t r = 0; r < rows; ++r) {
    sql += r ? ", (" : "(";
    // Markers are numbered across the whole statement, from 1 to rows × columns, in the same order
    // as the values in pending_.
    for (size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + store::paramMarker(c_.dialect(), ++n);
    sql += ")";
  }
  return sql;
}

void BulkInsert::send(const std::string& sql) {
  try {
    c_.execute(sql, pending_);
  } catch (const store::StoreError& e) {
    // Keeps the error's kind and prefixes the table name to its message.
    throw store::StoreError(e.kind(), "seed " + table_ + ": " + e.what());
  }
}

void BulkInsert::add(std::vector<Value> row) {
  // A row of the wrong width is rejected before any of its values are buffered.
  if (row.size() != columns_.size())
    throw std::logic_error("seed: " + table_ + " row has " + std::to_string(row.size()) + " values for " +
                           std::to_string(columns_.size()) + " columns");
  for (auto& v : row) pending_.push_back(std::move(v));
  if (++pendingRows_ == batchRows_) {
    send(fullBatchSql_);
    count_ += static_cast<int64_t>(pendingRows_);
    pending_.clear();
    pendingRows_ = 0;
  }
}

void BulkInsert::flush() {
  if (pendingRows_ == 0) return;
  send(statement(pendingRows_));
  count_ += static_cast<int64_t>(pendingRows_);
  pending_.clear();
  pendingRows_ = 0;
}

}  // namespace qzv::seed
