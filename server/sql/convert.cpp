/*
 * Converts between raw stored values, typed values and the date texts clients type. Every DateTime
 * that parseStoreDateTime or parseDateText returns has passed validDate, so its date is a real
 * calendar day in years 1753 to 9999 with an in-range time. fromStore is lenient and returns a
 * value that does not fit the declared type unchanged; convertArgument is strict and throws a
 * BadArgument error naming the argument. The integer helpers turn 64-bit overflow and division by
 * zero into SqlErrors.
 */
#include "server/sql/convert.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <cstdio>
#include <vector>

#include "server/sql/error.h"
#include "server/store/datetime_text.h"

namespace qzv::sql {
namespace {

// February takes 29 from the table and is cut to 28 outside leap years: 1900 is divisible by 100
// but not 400, so 1900-02-29 fails and 2000-02-29 passes. Month is checked before days[month - 1]
// is read, which keeps the index in range.
bool validDate(const DateTime& d) {
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1753 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  int max = d.month == 2 && !leap ? 28 : days[d.month - 1];
  return d.day <= max && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60 && d.second >= 0 &&
         d.second < 60 && d.millisecond >= 0 && d.millisecond < 1000;
}

// The integer part of `f` when a bigint holds it; casting anything else
// (NaN, infinities, beyond 2^63) is undefined behaviour.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Empty is not digits, so an empty field, as in "2024--01", is refused.
bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Callers pass only texts that passed allDigits; the result of from_chars is not checked, so a
// failed parse leaves 0.
int toInt(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// "HH:MM[:SS[.fff]]" into d; false when malformed.
bool parseTime(std::string_view s, DateTime& d) {
  // Splits on every colon and keeps empty pieces: "10:" gives two parts and then fails on the
  // empty minute.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ':') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  // Without a seconds part the seconds are zero, as in "14:30".
  std::string_view sec = parts.size() == 3 ? parts[2] : std::string_view("0");
  std::string_view frac;
  if (auto dot = sec.find('.'); dot != std::string_view::npos) {
    frac = sec.substr(dot + 1);
    sec = sec.substr(0, dot);
  }
  if (!allDigits(parts[0]) || !allDigits(parts[1]) || !allDigits(sec) || (!frac.empty() && !allDigits(frac)))
    return false;
  d.hour = toInt(parts[0]);
  d.minute = toInt(parts[1]);
  d.second = toInt(sec);
  // The fraction is cut or padded to three digits: ".5" gives 500 ms, ".12345" gives 123.
  std::string ms(frac.substr(0, 3));
  while (ms.size() < 3) ms += '0';
  d.millisecond = toInt(ms);
  return true;
}

// The whole trimmed text must be one integer: " 42 " gives 42, while "42x", "4.0" and anything
// past int64 give nothing.
std::optional<int64_t> parseInteger(std::string_view s) {
  s = trim(s);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Same whole-text rule for doubles: "1e3" gives 1000; a leading '+' is refused by from_chars.
std::optional<double> parseFloat(std::string_view s) {
  s = trim(s);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string storeDateTimeText(const DateTime& d) { return store::dateTimeText(d); }

std::optional<DateTime> parseStoreDateTime(std::string_view text) {
  std::optional<DateTime> d = store::parseDateTimeText(trim(text));
  if (!d || !validDate(*d)) return std::nullopt;
  return d;
}

std::optional<DateTime> parseDateText(std::string_view text, catalog::DateOrder order) {
  text = trim(text);
  // Eight digits are read as YYYYMMDD whatever the date order: "20240315" is 15 March 2024.
  if (text.size() == 8 && allDigits(text)) {
    DateTime d{toInt(text.substr(0, 4)), toInt(text.substr(4, 2)), toInt(text.substr(6, 2))};
    return validDate(d) ? std::optional<DateTime>(d) : std::nullopt;
  }
  // The store form is tried before the ordered forms, so "2024-03-15" reads year first even under
  // DMY.
  if (auto d = parseStoreDateTime(text)) return d;
  std::string_view datePart = text, timePart;
  if (auto sp = text.find(' '); sp != std::string_view::npos) {
    datePart = text.substr(0, sp);
    timePart = trim(text.substr(sp + 1));
  }
  std::vector<std::string_view> f;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= datePart.size(); ++i) {
    // Separators may be mixed: "3/15-2024" splits like "3/15/2024".
    if (i == datePart.size() || datePart[i] == '/' || datePart[i] == '-' || datePart[i] == '.') {
      f.push_back(datePart.substr(start, i - start));
      start = i + 1;
    }
  }
  if (f.size() != 3) return std::nullopt;
  // Fields longer than four digits are refused, which keeps every toInt result small.
  for (auto p : f)
    if (!allDigits(p) || p.size() > 4) return std::nullopt;
  using catalog::DateOrder;
  int y = 0, m = 0, day = 0;
  std::string_view ys;
  // The order only places the fields; the year keeps its text so its width can decide the century
  // below.
  switch (order) {
    case DateOrder::MDY:
      m = toInt(f[0]);
      day = toInt(f[1]);
      ys = f[2];
      break;
    case DateOrder::DMY:
      day = toInt(f[0]);
      m = toInt(f[1]);
      ys = f[2];
      break;
    case DateOrder::YMD:
      ys = f[0];
      m = toInt(f[1]);
      day = toInt(f[2]);
      break;
    case DateOrder::YDM:
      ys = f[0];
      day = toInt(f[1]);
      m = toInt(f[2]);
      break;
    case DateOrder::MYD:
      m = toInt(f[0]);
      ys = f[1];
      day = toInt(f[2]);
      break;
    case DateOrder::DYM:
      day = toInt(f[0]);
      ys = f[1];
      m = toInt(f[2]);
      break;
  }
  y = toInt(ys);
  // One- or two-digit years are windowed: "49" is 2049, "50" is 1950; "0049" stays year 49 and
  // then fails validDate.
  if (ys.size() <= 2) y += y < 50 ? 2000 : 1900;
  DateTime d{y, m, day};
  // A time that does not parse rejects the whole text rather than being dropped.
  if (!timePart.empty() && !parseTime(timePart, d)) return std::nullopt;
  return validDate(d) ? std::optional<DateTime>(d) : std::nullopt;
}

// Each case converts only the raw types it names and otherwise falls out to return the raw value.
// Text is the exception: every raw type becomes text. A null raw value is returned before the
// switch.
Value fromStore(const Value& raw, ValueType declared) {
  if (raw.isNull() || raw.type() == declared) return raw;
  switch (declared) {
    case ValueType::DateTime:
      if (raw.type() == ValueType::Text)
        if (auto d = parseStoreDateTime(raw.asText())) return Value::dateTime(*d);
      break;
    case ValueType::Boolean:
      // Any nonzero number or integer text is true: "2" reads as true, while "abc" is returned as
      // text.
      if (raw.type() == ValueType::Integer) return Value::boolean(raw.asInteger() != 0);
      if (raw.type() == ValueType::Float) return Value::boolean(raw.asFloat() != 0);
      if (raw.type() == ValueType::Text) {
        if (auto i = parseInteger(raw.asText())) return Value::boolean(*i != 0);
      }
      break;
    case ValueType::Integer:
      if (raw.type() == ValueType::Boolean) return Value::integer(raw.asBoolean() ? 1 : 0);
      if (raw.type() == ValueType::Float)
        if (auto i = integerPart(raw.asFloat())) return Value::integer(*i);
      if (raw.type() == ValueType::Text)
        if (auto i = parseInteger(raw.asText())) return Value::integer(*i);
      break;
    case ValueType::Float:
      if (raw.type() == ValueType::Integer) return Value::real(static_cast<double>(raw.asInteger()));
      if (raw.type() == ValueType::Text)
        if (auto f = parseFloat(raw.asText())) return Value::real(*f);
      break;
    case ValueType::Text:
      // Blob bytes become text unchanged.
      if (raw.type() == ValueType::Blob) return Value::text(raw.asBlob());
      if (raw.type() == ValueType::DateTime) return Value::text(storeDateTimeText(raw.asDateTime()));
      return Value::text(displayText(raw));
    case ValueType::Blob:
      if (raw.type() == ValueType::Text) return Value::blob(raw.asText());
      break;
    case ValueType::Null:
      return raw;
  }
  // A value the column's type cannot hold comes back as it is stored
  // rather than being lost.
  return raw;
}

// Null and values already of the target type pass through; every other case converts or throws,
// with the two type names given in the reference dialect's words.
Value convertArgument(const Value& v, ValueType target, catalog::DateOrder order, std::string_view what) {
  if (v.isNull() || v.type() == target) return v;
  auto fail = [&](std::string_view from, std::string_view to) -> SqlError {
    return badArgument("Error converting data type " + std::string(from) + " to " + std::string(to) + " (" +
                       std::string(what) + ").");
  };
  switch (target) {
    case ValueType::Text:
      if (v.type() == ValueType::DateTime) return Value::text(storeDateTimeText(v.asDateTime()));
      if (v.type() == ValueType::Blob) throw fail("varbinary", "nvarchar");
      // Booleans become "1" and "0", not their display text.
      if (v.type() == ValueType::Boolean) return Value::text(v.asBoolean() ? "1" : "0");
      return Value::text(displayText(v));
    case ValueType::Integer:
      if (v.type() == ValueType::Text) {
        if (auto i = parseInteger(v.asText())) return Value::integer(*i);
        throw fail("nvarchar", "int");
      }
      if (v.type() == ValueType::Boolean) return Value::integer(v.asBoolean() ? 1 : 0);
      if (v.type() == ValueType::Float) {
        if (auto i = integerPart(v.asFloat())) return Value::integer(*i);
        throw fail("float", "int");
      }
      throw fail("value", "int");
    case ValueType::Float:
      if (v.type() == ValueType::Integer) return Value::real(static_cast<double>(v.asInteger()));
      if (v.type() == ValueType::Text) {
        if (auto f = parseFloat(v.asText())) return Value::real(*f);
        throw fail("nvarchar", "float");
      }
      throw fail("value", "float");
    // Text accepts true and false in any case, then any integer text with nonzero as true: " 0 "
    // is false, "yes" throws. A float is refused.
    case ValueType::Boolean:
      if (v.type() == ValueType::Integer) return Value::boolean(v.asInteger() != 0);
      if (v.type() == ValueType::Text) {
        std::string_view t = trim(v.asText());
        if (equalsIgnoreCase(t, "true")) return Value::boolean(true);
        if (equalsIgnoreCase(t, "false")) return Value::boolean(false);
        if (auto i = parseInteger(t)) return Value::boolean(*i != 0);
        throw fail("nvarchar", "bit");
      }
      throw fail("value", "bit");
    case ValueType::DateTime:
      if (v.type() == ValueType::Text) {
        // Uses the batch's date order: "01/02/2024" is 2 January under MDY and 1 February under
        // DMY.
        if (auto d = parseDateText(v.asText(), order)) return Value::dateTime(*d);
        throw badArgument("Conversion failed when converting date and/or time from character string (" +
                          std::string(what) + ").");
      }
      throw fail("value", "datetime");
    case ValueType::Blob:
      if (v.type() == ValueType::Text) return Value::blob(v.asText());
      throw fail("value", "varbinary");
    case ValueType::Null:
      return v;
  }
  return v;
}

// Tried as an integer first: "42" stays integer, "1.5" and "9223372036854775808" (past int64)
// become floats, and a text beyond a double's range throws.
Value numberLiteral(std::string_view text) {
  int64_t i = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
  if (ec == std::errc() && p == text.data() + text.size()) return Value::integer(i);
  double f = 0;
  auto [q, fec] = std::from_chars(text.data(), text.data() + text.size(), f);
  if (fec != std::errc() || q != text.data() + text.size() || !std::isfinite(f)) throw arithmeticOverflow();
  return Value::real(f);
}

// The overflow builtins report overflow instead of letting signed arithmetic wrap.
int64_t checkedInteger(char op, int64_t x, int64_t y) {
  int64_t r = 0;
  switch (op) {
    case '+':
      if (__builtin_add_overflow(x, y, &r)) throw arithmeticOverflow();
      return r;
    case '-':
      if (__builtin_sub_overflow(x, y, &r)) throw arithmeticOverflow();
      return r;
    case '*':
      if (__builtin_mul_overflow(x, y, &r)) throw arithmeticOverflow();
      return r;
    // Zero is checked before the INT64_MIN / -1 case. C++ truncates toward zero and gives the
    // remainder the dividend's sign: -7 / 2 is -3, -7 % 2 is -1.
    case '/':
    case '%':
      if (y == 0) throw SqlError(ErrorKind::BadArgument, "Divide by zero error encountered.");
      if (x == INT64_MIN && y == -1) throw arithmeticOverflow();
      return op == '/' ? x / y : x % y;
  }
  throw std::logic_error("checkedInteger: unknown operator");
}

// Strictly greater: a text of exactly kMaxTextBytes passes.
void checkTextSize(std::size_t bytes) {
  if (bytes > kMaxTextBytes)
    throw refused("a text value longer than " + std::to_string(kMaxTextBytes) + " bytes");
}

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts once.
std::size_t characterCount(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Walks character boundaries, counting the end of text as one, and records where character start
// begins and where start + count begins. For "héllo", start 1 and count 2 give "él". A start at or
// past the length gives empty; a count past the end runs to the end.
std::string substrCharacters(const std::string& text, std::size_t start, std::size_t count) {
  std::size_t i = 0, ch = 0, begin = text.size(), end = text.size();
  for (; i <= text.size(); ++i) {
    bool boundary = i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (!boundary) continue;
    if (ch == start && begin == text.size()) begin = i;
    if (ch == start + count) {
      end = i;
      break;
    }
    ++ch;
  }
  if (begin >= text.size()) return {};
  return text.substr(begin, end - begin);
}

// n of zero gives empty; n at or past the length gives the whole text.
std::string truncateCharacters(const std::string& text, std::size_t n) { return substrCharacters(text, 0, n); }

}  // namespace qzv::sql
