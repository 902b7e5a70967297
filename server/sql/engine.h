#pragma once
// Runs one client batch: parse, bind, compute server-side values, then
// call the procedure or generate the query for the session's store.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/value.h"
#include "server/catalog/catalog.h"
#include "server/sql/generator.h"

namespace qzv::sql {

class Engine {
 public:
  explicit Engine(const catalog::Catalog& catalog);

  // The rows of the batch's result set. `para` is the blob bound where the
  // text says ":para". Throws SqlError (statement errors), store::StoreError
  // (database failures) and whatever a procedure throws.
  ResultSet run(std::string_view text, const std::optional<std::string>& para, catalog::ExecContext& ctx) const;

  // The SQL and parameters a query would run with (operator tools, tests).
  GeneratedSql explain(std::string_view text, catalog::ExecContext& ctx) const;

 private:
  const Generator& generatorFor(store::Dialect dialect) const;

  const catalog::Catalog& catalog_;
  std::unique_ptr<Generator> sqlite_;
  std::unique_ptr<Generator> postgres_;
};

}  // namespace qzv::sql
