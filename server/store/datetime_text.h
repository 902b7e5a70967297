#pragma once
// The one text form of a date-time inside the store: "YYYY-MM-DD HH:MM:SS.mmm".
// SQLite keeps it as TEXT (sorts correctly as text); PostgreSQL accepts and
// prints it for timestamp(3) columns.

#include <optional>
#include <string>
#include <string_view>

#include "common/value.h"

namespace qzv::store {

std::string dateTimeText(const DateTime& d);

// Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.f…]]" and the ISO "T"
// separator; fractions beyond milliseconds are truncated. nullopt when the
// text is no date.
std::optional<DateTime> parseDateTimeText(std::string_view text);

// Calendar arithmetic on wall-clock date-times (proleptic Gregorian, no
// time zone): expiries and retry times.
DateTime plusSeconds(const DateTime& d, int64_t seconds);
int64_t secondsBetween(const DateTime& from, const DateTime& to);

}  // namespace qzv::store
