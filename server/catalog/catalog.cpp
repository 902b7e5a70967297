/*
 * Implements the case-insensitive registry and the typed accessors that procedures use to read
 * their arguments. Every name passes through key(), which drops one leading @ and lower-cases
 * ASCII letters, so "@MaSV", "masv" and "MASV" are the same entry. Each add* function goes through
 * claim(), which keeps one set of keys shared by all five kinds of object, so a view cannot take a
 * procedure's name. Lookups answer a pointer into the matching map, or nullptr.
 */
#include "server/catalog/catalog.h"

#include <stdexcept>

namespace qzv::catalog {
namespace {

// Only ASCII A–Z is lowered, and other bytes pass through unchanged. Only one @ is removed, so
// "@@x" becomes "@x".
std::string key(std::string_view name) {
  if (!name.empty() && name.front() == '@') name.remove_prefix(1);
  std::string k(name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

// The answer points into the map and stays valid as long as the map is not changed.
template <class Map>
const typename Map::mapped_type* find(const Map& map, std::string_view name) {
  auto it = map.find(key(name));
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// Searches the declared parameters in order, comparing normalised names. The loop stops at
// whichever is shorter, the params or the values. A parameter beyond the supplied values, or an
// Args built with no params_, ends at the throw.
const Value& Args::operator[](std::string_view name) const {
  if (params_) {
    std::string k = key(name);
    for (std::size_t i = 0; i < params_->size() && i < values_.size(); ++i)
      if (key((*params_)[i].name) == k) return values_[i];
  }
  throw std::out_of_range("no parameter @" + std::string(name));
}

// Text comes back unchanged. Other non-null types are rendered by displayText instead of being
// refused.
std::string Args::text(std::string_view name) const {
  const Value& v = (*this)[name];
  if (v.isNull()) return {};
  if (v.type() == ValueType::Text) return v.asText();
  return displayText(v);
}

int64_t Args::integer(std::string_view name) const {
  const Value& v = (*this)[name];
  // A Boolean becomes 1 or 0. Text, Blob, DateTime and NULL all answer 0 instead of throwing, so
  // only isNull tells a NULL argument from a zero one.
  switch (v.type()) {
    case ValueType::Integer:
      return v.asInteger();
    case ValueType::Boolean:
      return v.asBoolean() ? 1 : 0;
    case ValueType::Float:
      // Beyond a bigint (or NaN) no cast is defined: answer 0, as for other kinds.
      return integerPart(v.asFloat()).value_or(0);
    default:
      return 0;
  }
}

// Only Boolean and Integer are read, and any nonzero integer counts as true, e.g. 2 gives true.
// Text such as "1", or a Float, answers false.
bool Args::boolean(std::string_view name) const {
  const Value& v = (*this)[name];
  if (v.type() == ValueType::Boolean) return v.asBoolean();
  if (v.type() == ValueType::Integer) return v.asInteger() != 0;
  return false;
}

// A second registration of the same key, in any category, throws logic_error.
void Catalog::claim(const std::string& name) {
  if (names_.count(key(name))) throw std::logic_error("catalog: '" + name + "' is registered twice");
  names_[key(name)] = 1;
}

// Copies only the table name and each column's name and type. The table is then registered through
// addTable, so its name is claimed like any other.
void Catalog::exposeTable(const store::TableSchema& table) {
  TableDef def{table.name, {}};
  for (const auto& c : table.columns) def.columns.push_back({c.name, c.type});
  addTable(std::move(def));
}

void Catalog::addTable(TableDef table) {
  claim(table.name);
  tables_[key(table.name)] = std::move(table);
}

// A view with parameters is refused before claim, so a rejected view leaves its name free.
void Catalog::addView(RelationDef view) {
  if (!view.params.empty()) throw std::logic_error("catalog: view '" + view.name + "' has parameters");
  claim(view.name);
  views_[key(view.name)] = std::move(view);
}

void Catalog::addTableFunction(RelationDef function) {
  claim(function.name);
  tableFunctions_[key(function.name)] = std::move(function);
}

// Exactly one of body and app must be set. If both are present, or both are absent, the two sides
// compare equal and the call throws.
void Catalog::addScalarFunction(ScalarFunctionDef function) {
  if (function.body.has_value() == static_cast<bool>(function.app))
    throw std::logic_error("catalog: function '" + function.name + "' needs a body or an app function");
  claim(function.name);
  scalars_[key(function.name)] = std::move(function);
}

// A procedure with no callable is refused before its name is claimed.
void Catalog::addProcedure(ProcedureDef procedure) {
  if (!procedure.call) throw std::logic_error("catalog: procedure '" + procedure.name + "' has no code");
  claim(procedure.name);
  procedures_[key(procedure.name)] = std::move(procedure);
}

const TableDef* Catalog::table(std::string_view name) const { return find(tables_, name); }
const RelationDef* Catalog::view(std::string_view name) const { return find(views_, name); }
const RelationDef* Catalog::tableFunction(std::string_view name) const { return find(tableFunctions_, name); }
const ScalarFunctionDef* Catalog::scalarFunction(std::string_view name) const { return find(scalars_, name); }
const ProcedureDef* Catalog::procedure(std::string_view name) const { return find(procedures_, name); }

// For each exposed name, every schema table whose key matches is exposed. A name absent from the
// schema exposes nothing. A name listed twice reaches claim twice and throws.
void registerTables(Catalog& catalog, const std::vector<store::TableSchema>& schema,
                    const std::vector<std::string>& exposed) {
  for (const std::string& name : exposed)
    for (const auto& table : schema)
      if (key(table.name) == key(name)) catalog.exposeTable(table);
}

// Built once, on the first call, as a function-local static, so the reference it returns stays
// valid until the program exits.
const std::vector<std::string>& clientTables() {
  static const std::vector<std::string> names = {"HocKy_Namhoc",
                                                 "ThongBao",
                                                 "BangDiemNLTA",
                                                 "QuiDoiNLTA",
                                                 "Program",
                                                 "QuiDinhFile",
                                                 "HocPhan_DCCT_TaiLieu",
                                                 "HocPhan_DCCT_CauTruc",
                                                 "HocPhan_DCCT_KHPP",
                                                 "HocPhan_DCCT_BoPhan",
                                                 "cbDanToc",
                                                 "cbtgiao",
                                                 "Tinh",
                                                 "Huyen",
                                                 "KHDanhMuc",
                                                 "KHLinhVuc",
                                                 "KHQuiTrinhBieuMau",
                                                 "KeHoachNLTA"};
  return names;
}

}  // namespace qzv::catalog
