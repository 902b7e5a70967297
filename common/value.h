#pragma once
// The value model of a result row, shared by the server, the wire mapping
// and the client's datasets.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qzv {

enum class ValueType { Null, Integer, Float, Text, Blob, Boolean, DateTime };

// Local wall-clock time; no zone travels with it.
struct DateTime {
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  auto operator<=>(const DateTime&) const = default;
};

// The integer part of a float, or nothing where no 64-bit integer holds it
// (the cast would be undefined there).
std::optional<int64_t> integerPart(double f);

// Calendar arithmetic on wall-clock times (proleptic Gregorian).
DateTime addSeconds(const DateTime& t, int64_t seconds);
int64_t secondsBetween(const DateTime& from, const DateTime& to);

// The bytes of a blob, shared by every copy of the value and never changed:
// a file travels through arguments, parameters and rows without being
// copied again.
class Blob {
 public:
  explicit Blob(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
  // A move shares as a copy does, so a moved-from value still holds its bytes.
  Blob(const Blob&) = default;
  Blob& operator=(const Blob&) = default;
  const std::string& bytes() const { return *bytes_; }
  bool operator==(const Blob& o) const { return bytes_ == o.bytes_ || *bytes_ == *o.bytes_; }
  std::strong_ordering operator<=>(const Blob& o) const { return *bytes_ <=> *o.bytes_; }

 private:
  std::shared_ptr<const std::string> bytes_;
};

class Value {
 public:
  using Storage = std::variant<std::monostate, int64_t, double, std::string, Blob, bool, DateTime>;

  Value() = default;
  static Value null() { return Value(); }
  static Value integer(int64_t v) { return Value(Storage(v)); }
  static Value real(double v) { return Value(Storage(v)); }
  static Value text(std::string v) { return Value(Storage(std::move(v))); }
  static Value blob(std::string bytes) { return Value(Storage(Blob{std::move(bytes)})); }
  static Value boolean(bool v) { return Value(Storage(v)); }
  static Value dateTime(DateTime v) { return Value(Storage(v)); }

  ValueType type() const { return static_cast<ValueType>(storage_.index()); }
  bool isNull() const { return type() == ValueType::Null; }

  int64_t asInteger() const { return std::get<int64_t>(storage_); }
  double asFloat() const { return std::get<double>(storage_); }
  const std::string& asText() const { return std::get<std::string>(storage_); }
  const std::string& asBlob() const { return std::get<Blob>(storage_).bytes(); }
  bool asBoolean() const { return std::get<bool>(storage_); }
  const DateTime& asDateTime() const { return std::get<DateTime>(storage_); }

  const Storage& storage() const { return storage_; }
  bool operator==(const Value&) const = default;

 private:
  explicit Value(Storage s) : storage_(std::move(s)) {}
  Storage storage_;
};

struct Column {
  std::string name;
  ValueType type = ValueType::Text;
  bool operator==(const Column&) const = default;
};

using Row = std::vector<Value>;

struct ResultSet {
  std::vector<Column> columns;
  std::vector<Row> rows;

  // Column position by name, without regard to ASCII case; -1 when absent.
  int columnIndex(std::string_view name) const;
};

// Text forms used by tools and tests: integers in decimal, dates as
// dd/mm/yyyy hh:nn:ss, blobs as their size, NULL as "NULL".
std::string displayText(const Value& v);

// Case-insensitive comparison of ASCII identifiers (column and object names).
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace qzv
