#pragma once
// What the binder learned about one query: the object behind each name,
// the type of each expression and the result columns. The generator reads
// it beside the AST; keys are the addresses of the AST's nodes, so the
// AST must not move between binding and generation.

#include <map>
#include <string>
#include <vector>

#include "common/value.h"
#include "server/catalog/catalog.h"
#include "server/sql/ast_select.h"

namespace qzv::sql {

enum class SourceKind { Table, View, TableFunction };

struct SourceBinding {
  SourceKind kind = SourceKind::Table;
  std::string name;                                // canonical name from the catalog
  const catalog::RelationDef* relation = nullptr;  // views and table-valued functions
  std::vector<catalog::ColumnDef> columns;
};

struct QueryBinding {
  std::string alias;  // the generated SQL's name for this query's source
  std::optional<SourceBinding> source;
  std::vector<Column> outputs;
};

struct ColumnBinding {
  const SelectQuery* query = nullptr;  // the query whose source holds the column
  std::string column;                  // canonical column name
  bool outputAlias = false;            // ORDER BY naming a select-list alias
};

enum class FunctionKind { Builtin, Template, App };

struct CallBinding {
  FunctionKind kind = FunctionKind::Builtin;
  std::string name;  // lower-case builtin name or canonical catalog name
  const catalog::ScalarFunctionDef* function = nullptr;
};

struct Binding {
  std::map<const SelectQuery*, QueryBinding> queries;
  std::map<const Expr*, ColumnBinding> columns;
  std::map<const Expr*, CallBinding> calls;
  std::map<const Expr*, ValueType> types;

  ValueType typeOf(const Expr& e) const {
    auto it = types.find(&e);
    return it == types.end() ? ValueType::Null : it->second;
  }
};

}  // namespace qzv::sql
