#pragma once
// Inserts many rows into one table through multi-row INSERT statements
// prepared once per batch size (few round trips on PostgreSQL, few
// statement steps on SQLite). Rows are sent when a batch is full and by
// flush(); the destructor does not flush, so an error is never swallowed.

#include <string>
#include <vector>

#include "server/store/connection.h"

namespace qzv::seed {

class BulkInsert {
 public:
  BulkInsert(store::Connection& c, std::string table, std::vector<std::string> columns);
  void add(std::vector<Value> row);
  void flush();
  int64_t count() const { return count_; }

 private:
  std::string statement(size_t rows) const;
  void send(const std::string& sql);

  store::Connection& c_;
  std::string table_;
  std::vector<std::string> columns_;
  size_t batchRows_;
  std::string fullBatchSql_;
  std::vector<Value> pending_;
  size_t pendingRows_ = 0;
  int64_t count_ = 0;
};

}  // namespace qzv::seed
