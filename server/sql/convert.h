#pragma once
// Conversions between the value model, the store's raw values and the
// texts clients write. SQLite is dynamically typed, so every value read
// back is converted to the type the catalog declares for its column.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/value.h"
#include "server/catalog/context.h"

namespace qzv::sql {

// The store's date-time text: "YYYY-MM-DD HH:MM:SS.mmm".
std::string storeDateTimeText(const DateTime& d);
// Accepts "YYYY-MM-DD", with " HH:MM[:SS[.fff]]" or "T" between.
std::optional<DateTime> parseStoreDateTime(std::string_view text);

// A date text as clients write it: "YYYYMMDD", the store form, or day,
// month and year separated by '/', '-' or '.' in the given order, with an
// optional time. Two-digit years follow the reference dialect (< 50: 20xx).
std::optional<DateTime> parseDateText(std::string_view text, catalog::DateOrder order);

// A raw value read from the store, as the declared type.
Value fromStore(const Value& raw, ValueType declared);

// An argument value converted to a parameter's type; throws a BadArgument
// SqlError naming `what` when the value does not convert.
Value convertArgument(const Value& v, ValueType target, catalog::DateOrder order, std::string_view what);

// The value of a number literal: an integer when it fits 64 bits, else a
// float; beyond a float's range the reference "Arithmetic overflow" error.
Value numberLiteral(std::string_view text);

// Checked 64-bit arithmetic: overflow (also MIN / -1 and MIN % -1) throws
// the reference "Arithmetic overflow" error instead of trapping.
int64_t checkedInteger(char op, int64_t x, int64_t y);
// Texts computed in the server (concatenation, variables) stay below this.
inline constexpr std::size_t kMaxTextBytes = 1024 * 1024;
// Throws when a computed text would pass kMaxTextBytes.
void checkTextSize(std::size_t bytes);

// Text truncated to at most n characters (UTF-8 aware).
std::string truncateCharacters(const std::string& text, std::size_t n);
// Number of characters of UTF-8 text.
std::size_t characterCount(std::string_view text);
// Substring by characters.
std::string substrCharacters(const std::string& text, std::size_t start, std::size_t count);

}  // namespace qzv::sql
