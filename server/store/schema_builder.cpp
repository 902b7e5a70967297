/*
 * Turns compact column texts into ColumnSchema values. A Table collects keys, indexes, foreign
 * keys and checks through chained calls, and build then copies the finished TableSchema out. Every
 * chained call appends, so declaring the same unique set twice records it twice. Malformed column
 * text throws std::logic_error while the Table is being constructed.
 */
#include "server/store/schema_builder.h"

#include <sstream>
#include <stdexcept>

namespace qzv::store::schema_detail {
namespace {

// The first two whitespace-separated words are the name and the kind, and the rest of the text
// goes to def. For example, "SoTietLT i! =0" gives name SoTietLT, kind "i!" and def " =0".
ColumnSchema parseColumn(const std::string& text) {
  std::istringstream in(text);
  std::string name, kind, def;
  in >> name >> kind;
  std::getline(in, def);
  if (name.empty() || kind.empty()) throw std::logic_error("schema: bad column text '" + text + "'");
  ColumnSchema c;
  c.name = name;
  // Only the first character of kind picks the type; the characters after it are flags.
  switch (kind[0]) {
    case 'i': c.type = ValueType::Integer; break;
    case 'f': c.type = ValueType::Float; break;
    case 't': c.type = ValueType::Text; break;
    case 'b': c.type = ValueType::Blob; break;
    case 'l': c.type = ValueType::Boolean; break;
    case 'd': c.type = ValueType::DateTime; break;
    default: throw std::logic_error("schema: bad column type in '" + text + "'");
  }
  // '*' and '+' also force not-null. '+' also sets primaryKey, so an identity column needs no '*'.
  // Any other flag character throws.
  for (size_t i = 1; i < kind.size(); ++i) {
    if (kind[i] == '!') c.nullable = false;
    else if (kind[i] == '*') c.primaryKey = true, c.nullable = false;
    else if (kind[i] == '+') c.autoIncrement = true, c.primaryKey = true, c.nullable = false;
    else throw std::logic_error("schema: bad column flag in '" + text + "'");
  }
  // The default is whatever follows the first '=', with leading spaces stripped. An Integer
  // default parses with std::stoll, so "=x" throws std::invalid_argument.
  auto start = def.find('=');
  if (start != std::string::npos) {
    std::string v = def.substr(start + 1);
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    switch (c.type) {
      case ValueType::Integer: c.defaultValue = Value::integer(std::stoll(v)); break;
      case ValueType::Float: c.defaultValue = Value::real(std::stod(v)); break;
      // Only "1" or "true" give true; any other text, such as "0" in "LaTiengAnh l! =0", gives
      // false.
      case ValueType::Boolean: c.defaultValue = Value::boolean(v == "1" || v == "true"); break;
      // Text, Blob and DateTime defaults are all stored as text values.
      default: c.defaultValue = Value::text(v); break;
    }
  }
  return c;
}

}  // namespace

// Columns keep the order they are listed in, and that order is the order of TableSchema::columns.
Table::Table(std::string name, std::string comment, std::initializer_list<const char*> columns) {
  t_.name = std::move(name);
  t_.comment = std::move(comment);
  for (const char* c : columns) t_.columns.push_back(parseColumn(c));
}

Table& Table::unique(std::vector<std::string> columns) {
  t_.uniques.push_back(std::move(columns));
  return *this;
}

Table& Table::uniqueWhere(std::vector<std::string> columns, std::string where) {
  t_.partialUniques.push_back({std::move(columns), std::move(where)});
  return *this;
}

Table& Table::index(std::vector<std::string> columns) {
  t_.indexes.push_back(std::move(columns));
  return *this;
}

Table& Table::indexWhere(std::vector<std::string> columns, std::string where) {
  t_.partialIndexes.push_back({std::move(columns), std::move(where)});
  return *this;
}

Table& Table::references(std::vector<std::string> columns, std::string table, std::vector<std::string> refColumns) {
  t_.foreignKeys.push_back({std::move(columns), std::move(table), std::move(refColumns)});
  return *this;
}

Table& Table::check(std::string expression) {
  t_.checks.push_back(std::move(expression));
  return *this;
}

}  // namespace qzv::store::schema_detail
