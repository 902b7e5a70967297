#include "common/value.h"

#include <cstdio>

namespace qzv {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

int ResultSet::columnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (equalsIgnoreCase(columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::string displayText(const Value& v) {
  char buf[64];
  switch (v.type()) {
    case ValueType::Null:
      return "NULL";
    case ValueType::Integer:
      return std::to_string(v.asInteger());
    case ValueType::Float:
      std::snprintf(buf, sizeof buf, "%.15g", v.asFloat());
      return buf;
    case ValueType::Text:
      return v.asText();
    case ValueType::Blob:
      return "(" + std::to_string(v.asBlob().size()) + " bytes)";
    case ValueType::Boolean:
      return v.asBoolean() ? "True" : "False";
    case ValueType::DateTime: {
      const DateTime& d = v.asDateTime();
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month, d.year, d.hour,
                    d.minute, d.second);
      return buf;
    }
  }
  return {};
}

}  // namespace qzv
