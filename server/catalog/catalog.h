#pragma once
// The registry of the objects a client statement may name: exposed
// tables, views, table-valued functions, scalar functions and procedures.
// Names are matched without regard to case. Subsystems register their
// objects through the add* functions at start-up; lookups are read-only
// afterwards and safe from any thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
#include "server/catalog/context.h"
#include "server/store/connection.h"
#include "server/store/schema.h"

namespace qzv::catalog {

struct ColumnDef {
  std::string name;
  ValueType type = ValueType::Text;
};

struct ParameterDef {
  std::string name;  // without the @
  ValueType type = ValueType::Text;
  std::optional<Value> defaultValue;  // absent: the argument is required

  static ParameterDef required(std::string name, ValueType type) { return {std::move(name), type, std::nullopt}; }
  static ParameterDef optional(std::string name, ValueType type, Value def = Value::null()) {
    return {std::move(name), type, std::move(def)};
  }
};

// Trusted SQL written by us, valid on SQLite and PostgreSQL, with @Name
// markers for parameters; a dialect may override it. Besides the declared
// parameters two context markers are bound: @Now (the server clock) and
// @SessionMaSV (the student of the session).
struct SqlBody {
  std::string portable;
  std::map<store::Dialect, std::string> overrides;
  const std::string& forDialect(store::Dialect d) const {
    auto it = overrides.find(d);
    return it == overrides.end() ? portable : it->second;
  }
};

struct TableDef {
  std::string name;
  std::vector<ColumnDef> columns;
};

// A view (no parameters) or a table-valued function.
struct RelationDef {
  std::string name;
  std::vector<ParameterDef> params;
  SqlBody body;
  std::vector<ColumnDef> columns;
  // Runs in the server before the query, with the constant arguments of the
  // call: may note the opening in the session and put values the body names
  // into ctx.bodyValues.
  std::function<void(ExecContext&, const std::vector<Value>& args)> onOpen;
};

using AppFunction = std::function<Value(ExecContext&, const std::vector<Value>&)>;

// Either an expression template (body: an expression with @Name slots; the
// arguments are generated into it) or an app-level function computed in
// the server before the query is generated (arguments must be constants or
// variables).
struct ScalarFunctionDef {
  std::string name;
  std::vector<ParameterDef> params;
  ValueType returns = ValueType::Text;
  std::optional<SqlBody> body;
  AppFunction app;
};

// Arguments of a procedure call, in declaration order, each converted to
// its parameter's type, defaults filled in.
class Args {
 public:
  Args() = default;
  Args(const std::vector<ParameterDef>* params, std::vector<Value> values)
      : params_(params), values_(std::move(values)) {}

  // By name, with or without the @; throws std::out_of_range for a name
  // the procedure does not declare (a programming error).
  const Value& operator[](std::string_view name) const;
  bool isNull(std::string_view name) const { return (*this)[name].isNull(); }
  std::string text(std::string_view name) const;  // "" for NULL
  int64_t integer(std::string_view name) const;   // 0 for NULL
  bool boolean(std::string_view name) const;      // false for NULL
  const std::vector<Value>& values() const { return values_; }

 private:
  const std::vector<ParameterDef>* params_ = nullptr;
  std::vector<Value> values_;
};

using ProcedureFn = std::function<ResultSet(ExecContext&, const Args&)>;

struct ProcedureDef {
  std::string name;
  std::vector<ParameterDef> params;
  ProcedureFn call;
  // Shown, and audited, when a call of this procedure is not of a declared
  // shape (a bare value that is neither a number nor a flag); empty: the
  // engine's own refusal.
  std::string malformedCall;
};

// A statement the client sends, declared by one example of it: the text
// as the client's builder makes it, with sample values. Where the example
// holds kStudentMarker as a value, that slot carries a student code.
inline constexpr char kStudentMarker[] = "SV0001";

enum class Access {
  Anyone,      // also before sign-in; a procedure checks its own rights
  OwnStudent,  // every student slot must be the session's verified, logged-on
               // student; for anyone else the answer is empty (and audited)
};

struct ShapeDef {
  std::string example;
  Access access = Access::Anyone;
  // Checks or hashes a password: the service lets such a statement wait its
  // turn for a password slot before it runs.
  bool checksPassword = false;
};

class Catalog {
 public:
  // Tables come from the store's schema; only those exposed are visible.
  void exposeTable(const store::TableSchema& table);
  void addTable(TableDef table);
  void addView(RelationDef view);
  void addTableFunction(RelationDef function);
  void addScalarFunction(ScalarFunctionDef function);
  void addProcedure(ProcedureDef procedure);
  void addShape(ShapeDef shape) { shapes_.push_back(std::move(shape)); }

  // nullptr when absent.
  const TableDef* table(std::string_view name) const;
  const RelationDef* view(std::string_view name) const;
  const RelationDef* tableFunction(std::string_view name) const;
  const ScalarFunctionDef* scalarFunction(std::string_view name) const;
  const ProcedureDef* procedure(std::string_view name) const;
  const std::vector<ShapeDef>& shapes() const { return shapes_; }

 private:
  void claim(const std::string& name);  // one namespace for every object

  std::map<std::string, TableDef> tables_;
  std::map<std::string, RelationDef> views_;
  std::map<std::string, RelationDef> tableFunctions_;
  std::map<std::string, ScalarFunctionDef> scalars_;
  std::map<std::string, ProcedureDef> procedures_;
  std::map<std::string, int> names_;
  std::vector<ShapeDef> shapes_;
};

// Everything a running server offers (the query tool and the service use it).
void registerServerObjects(Catalog& catalog);

// The objects of this layer: newID() and GetDate().
void registerBuiltins(Catalog& catalog);

// Exposes the named tables of a schema (names missing from the schema are
// skipped: the list may run ahead of the schema).
void registerTables(Catalog& catalog, const std::vector<store::TableSchema>& schema,
                    const std::vector<std::string>& exposed);

// Tables the client reads directly. Tables holding credentials, sessions,
// logons or the audit trail are never on it.
const std::vector<std::string>& clientTables();

// A fresh random GUID as upper-case text: 8-4-4-4-12 hexadecimal digits.
std::string newGuidText();

}  // namespace qzv::catalog
