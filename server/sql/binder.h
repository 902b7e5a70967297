#pragma once
// Resolves the names of a query against the catalog and infers the type of
// every expression and result column. Unknown names give the reference
// dialect's not-found errors.

#include <map>
#include <string>

#include "server/catalog/catalog.h"
#include "server/sql/ast_statement.h"
#include "server/sql/binding.h"

namespace qzv::sql {

// Declared variables of the batch: lower-case name -> declared type.
using VariableTypes = std::map<std::string, TypeName>;

Binding bindQuery(const SelectQuery& query, const catalog::Catalog& catalog, const VariableTypes& variables = {});

// Checks an Exec against the catalog: the procedure exists. Arguments are
// matched when the batch runs.
const catalog::ProcedureDef& bindProcedure(const Exec& exec, const catalog::Catalog& catalog);

// Type rules shared by the binder and the evaluator.
ValueType typeOfName(const TypeName& type);  // throws for an unknown type name
bool isBuiltinFunction(std::string_view name);

// Lower-case copy of an ASCII name.
std::string lowerName(std::string_view name);

}  // namespace qzv::sql
