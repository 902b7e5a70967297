/*
 * Writes and reads the store's date-time text. dateTimeText prints zero-padded fields.
 * parseDateTimeText walks the text at fixed offsets with digits(), which reads exactly n decimal
 * digits or fails, and it checks each field's range before returning.
 */
#include "server/store/datetime_text.h"

#include <cstdio>

namespace qzv::store {

std::string dateTimeText(const DateTime& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour, d.minute,
                d.second, d.millisecond);
  return buf;
}

namespace {

// Fails when fewer than n characters remain or one is not a digit; out is written only on success.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::optional<DateTime> parseDateTimeText(std::string_view s) {
  DateTime d;
  // The date part at offsets 0 to 9 is required, with month 1 to 12 and day 1 to 31.
  if (!digits(s, 0, 4, d.year) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, d.month) || s[7] != '-' ||
      !digits(s, 8, 2, d.day))
    return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
  // A text of exactly ten characters is a date with no time part.
  if (s.size() == 10) return d;
  if ((s[10] != ' ' && s[10] != 'T') || !digits(s, 11, 2, d.hour) || s.size() < 16 || s[13] != ':' ||
      !digits(s, 14, 2, d.minute))
    return std::nullopt;
  // Seconds and the fraction are optional, and characters after them are not examined.
  size_t pos = 16;
  if (pos < s.size() && s[pos] == ':') {
    if (!digits(s, pos + 1, 2, d.second)) return std::nullopt;
    pos += 3;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      // Only the first three fraction digits count and fewer are padded: .5 gives 500 and .1234
      // gives 123.
      int ms = 0, n = 0;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        if (n < 3) ms = ms * 10 + (s[pos] - '0');
        ++n;
        ++pos;
      }
      if (n == 0) return std::nullopt;
      for (; n < 3; ++n) ms *= 10;
      d.millisecond = ms;
    }
  }
  // A zone suffix (PostgreSQL timestamptz) is ignored: values are local wall-clock times.
  if (d.hour > 23 || d.minute > 59 || d.second > 60) return std::nullopt;
  return d;
}

// The calendar arithmetic lives with the value model; these keep the
// store's names.
int64_t secondsBetween(const DateTime& from, const DateTime& to) { return qzv::secondsBetween(from, to); }

DateTime plusSeconds(const DateTime& d, int64_t seconds) { return addSeconds(d, seconds); }

}  // namespace qzv::store
