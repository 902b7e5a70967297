#pragma once
// How a field's value reads as text, number, date or flag, and how text
// typed into a field becomes a value of the column's type.
//
// Dates read as text in the Vietnamese day-first form "dd/mm/yyyy" (two-digit
// day and month), followed by " hh:nn:ss" only when the time of day is not
// midnight. Floats use up to 15 significant digits and a point. Booleans read
// "True"/"False". NULL reads as the empty text, 0, false or an invalid date.

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "common/value.h"

namespace qzv::client {

QString valueAsString(const Value& v);
qint64 valueAsInteger(const Value& v);
double valueAsFloat(const Value& v);
bool valueAsBoolean(const Value& v);
QDateTime valueAsDateTime(const Value& v);
QByteArray valueAsBlob(const Value& v);

// "dd/mm/yyyy" or "dd/mm/yyyy hh:nn:ss" as above.
QString dateTimeText(const DateTime& d);

// Reads day-first dates ("d/m/yyyy", optionally " h:n[:s]") and ISO dates
// ("yyyy-mm-dd[ hh:nn[:ss]]"); nullopt when the text is not a valid date.
std::optional<DateTime> parseDateTime(const QString& text);

DateTime toDateTime(const QDateTime& d);
QDateTime toQDateTime(const DateTime& d);

// Converts v to the column type `type`, as assigning it to a field of that
// type does (text parsed, numbers widened). Raises DataError naming the
// field when it cannot; NULL stays NULL; a column of unknown type takes v.
Value coerce(const Value& v, ValueType type, const QString& fieldName);

}  // namespace qzv::client
