/*
 * Implements calendar arithmetic, ASCII case-insensitive name matching and text rendering for
 * values. Wall-clock times are reduced to a day count, where daysFromCivil(1970, 1, 1) is 0, plus
 * seconds. Adding seconds and measuring differences therefore cross month, year and leap-day edges
 * without tables.
 */
#include "common/value.h"

#include <cstdio>

namespace qzv {
namespace {

int64_t daysFromCivil(int y, int m, int d) {
  // Counts years from March so the leap day ends a year; an era is 400 years of 146097 days, and
  // negative years round down. For (1970, 1, 1): era 4, doe 135080, and 4 * 146097 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Milliseconds play no part, so addSeconds keeps t's millisecond and secondsBetween ignores it.
int64_t secondsOf(const DateTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

std::optional<int64_t> integerPart(double f) {
  // The negated test also refuses NaN; the cast truncates toward zero, so -2.7 gives -2.
  if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0)) return std::nullopt;
  return static_cast<int64_t>(f);
}

DateTime addSeconds(const DateTime& t, int64_t seconds) {
  int64_t s = secondsOf(t) + seconds;
  // Rounds down for negative totals: -1 second from day 0 at 00:00:00 gives day -1 with rest
  // 86399, which is 23:59:59 of the day before.
  int64_t days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
  int64_t rest = s - days * 86400;
  DateTime out = t;
  civilFromDays(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest % 3600 / 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

int64_t secondsBetween(const DateTime& from, const DateTime& to) { return secondsOf(to) - secondsOf(from); }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Only A-Z are folded; bytes of 0x80 and above must match exactly.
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
