#pragma once
// Turns a bound, folded query into one backend's SQL. Every literal and
// every server-computed value becomes a bound parameter; identifiers come
// from the catalog, never from the client's text. A form a backend cannot
// express is refused (ErrorKind::Unsupported), never printed wrong.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/catalog/context.h"
#include "server/sql/ast_select.h"
#include "server/sql/binding.h"
#include "server/store/connection.h"

namespace qzv::sql {

struct GeneratedSql {
  std::string sql;
  std::vector<Value> params;
};

// Values of the session that trusted bodies may name (@Now, @SessionMaSV).
struct GenerationContext {
  DateTime now;
  std::string sessionStudent;
  const std::map<std::string, Value>* values = nullptr;  // further @Name values
};

class Generator {
 public:
  virtual ~Generator() = default;
  virtual store::Dialect dialect() const = 0;
  virtual GeneratedSql generate(const SelectQuery& query, const Binding& binding,
                                const GenerationContext& context) const = 0;
};

// What makes one backend differ: parameter markers, quoting, type names,
// the mapping of the reference dialect's functions and the form of bound
// values. The walk itself is shared.
struct DialectTables {
  store::Dialect dialect;
  std::function<std::string(std::size_t number)> marker;  // 1-based
  std::map<ValueType, std::string> castTypes;
  // Builtin name (lower case) -> SQL from the generated argument texts.
  std::map<std::string, std::function<std::string(const std::vector<std::string>&)>> functions;
  std::string concat;  // text concatenation operator
  // Applied to a number cast to an integer, which the reference dialect
  // truncates; empty when the backend's CAST already truncates.
  std::string truncate;
  std::function<Value(const Value&)> bindValue;  // a value as the backend stores it
};

std::unique_ptr<Generator> makeGenerator(DialectTables tables);
std::unique_ptr<Generator> makeSqliteGenerator();
std::unique_ptr<Generator> makePostgresGenerator();

// Identifier quoting shared by both backends: "name" with " doubled.
std::string quoteIdentifier(std::string_view name);

}  // namespace qzv::sql
