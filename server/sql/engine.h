#pragma once
// Runs one client batch: parse, bind, compute server-side values, then
// call the procedure or generate the query for the session's store.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
#include "server/catalog/catalog.h"
#include "server/sql/generator.h"
#include "server/sql/shape.h"

namespace qzv::sql {

class Engine {
 public:
  explicit Engine(const catalog::Catalog& catalog);

  // The rows of the batch's result set. `para` is the blob bound where the
  // text says ":para"; it is taken, not copied (a file may be large). Throws SqlError (statement errors), store::StoreError
  // (database failures) and whatever a procedure throws.
  ResultSet run(std::string_view text, std::optional<std::string> para, catalog::ExecContext& ctx) const;

  // The SQL and parameters a query would run with (operator tools, tests).
  GeneratedSql explain(std::string_view text, catalog::ExecContext& ctx) const;

  // A statement the client sends, as declared in the catalog.
  struct Admitted {
    const catalog::ShapeDef* def = nullptr;
    std::vector<SlotKind> kinds;
    std::vector<std::size_t> studentSlots;
  };
  // The declaration matching this batch text, nullptr when none does.
  const Admitted* admitted(std::string_view text) const;
  // True when the batch is a declared statement that checks a password.
  bool checksPassword(std::string_view text) const;

 private:
  const Generator& generatorFor(store::Dialect dialect) const;
  const Admitted* match(const Shape& shape) const;
  // Refuses a batch outside the declared shapes; answers true when the
  // session may not see the student the batch names (an empty answer).
  bool admit(const std::vector<Token>& tokens, catalog::ExecContext& ctx) const;

  const catalog::Catalog& catalog_;
  std::unique_ptr<Generator> sqlite_;
  std::unique_ptr<Generator> postgres_;
  // One statement may be declared with different slot kinds (a code quoted
  // or bare): each declaration is its own entry under the shape's key.
  std::multimap<std::string, Admitted> shapes_;
};

}  // namespace qzv::sql
