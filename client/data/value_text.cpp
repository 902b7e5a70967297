/*
 * Converts field values between their stored types and the text, number, date, flag and byte forms
 * the windows read and type. The valueAs functions read any value as one target type: NULL gives
 * that type's empty value, and a type that cannot convert raises DataError quoting the value.
 * parseDateTime and dateTimeText turn text into a DateTime and back. coerce builds on these to
 * turn a typed value into the column's type and adds the field name to any error.
 */
#include "client/data/value_text.h"

#include <cmath>
#include <cstdio>

#include <QRegularExpression>

#include "client/data/data_error.h"

namespace qzv::client {

namespace {

QString quoted(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

DataError notValid(const Value& v, const char* what) {
  return DataError(quoted(valueAsString(v)) + QStringLiteral(" is not a valid ") + QLatin1String(what) +
                   QStringLiteral(" value"));
}

// Trimmed first so surrounding spaces are accepted; text with a fraction, such as "12.5", or
// beyond the qint64 range fails instead of being cut.
bool textAsInteger(const QString& t, qint64* out) {
  bool ok = false;
  *out = t.trimmed().toLongLong(&ok);
  return ok;
}

bool textAsFloat(const QString& t, double* out) {
  bool ok = false;
  *out = t.trimmed().toDouble(&ok);
  // A parse that succeeds with a non-finite result still counts as invalid, so only finite numbers
  // become Float values.
  return ok && std::isfinite(*out);
}

// Accepts only "true"/"false" in any letter case and the digits "1"/"0"; "yes" or "2" fails.
bool textAsBoolean(const QString& t, bool* out) {
  const QString s = t.trimmed();
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")) {
    *out = true;
    return true;
  }
  if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0")) {
    *out = false;
    return true;
  }
  return false;
}

}  // namespace

QString dateTimeText(const DateTime& d) {
  char buf[40];
  // Only an exact midnight, milliseconds included, drops the time part; otherwise the time is
  // written to the second and milliseconds are never shown.
  if (d.hour == 0 && d.minute == 0 && d.second == 0 && d.millisecond == 0)
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
  else
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month, d.year, d.hour, d.minute,
                  d.second);
  return QString::fromLatin1(buf);
}

std::optional<DateTime> parseDateTime(const QString& text) {
  // Both patterns are compiled once, on first use. In each, the time is optional and so are its
  // seconds.
  static const QRegularExpression dayFirst(
      QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
  static const QRegularExpression iso(
      QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
  DateTime d;
  auto m = dayFirst.match(text);
  if (m.hasMatch()) {
    d.day = m.captured(1).toInt();
    d.month = m.captured(2).toInt();
    d.year = m.captured(3).toInt();
  } else {
    m = iso.match(text);
    if (!m.hasMatch()) return std::nullopt;
    d.year = m.captured(1).toInt();
    d.month = m.captured(2).toInt();
    d.day = m.captured(3).toInt();
  }
  // A time group that did not match captures empty text, and toInt gives 0 for it, so "3/4/2020"
  // reads as midnight and "3/4/2020 7:05" as 07:05:00.
  d.hour = m.captured(4).toInt();
  d.minute = m.captured(5).toInt();
  d.second = m.captured(6).toInt();
  // The patterns allow any one- or two-digit numbers, so ranges are checked here: QDate::isValid
  // rejects day 31 in a 30-day month or February 29 outside a leap year, and hour 24 or minute 60
  // is refused.
  if (!QDate::isValid(d.year, d.month, d.day) || d.hour > 23 || d.minute > 59 || d.second > 59) return std::nullopt;
  return d;
}

DateTime toDateTime(const QDateTime& q) {
  const QDate date = q.date();
  const QTime time = q.time();
  return DateTime{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
}

QDateTime toQDateTime(const DateTime& d) {
  return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second, d.millisecond));
}

QString valueAsString(const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      return {};
    case ValueType::Integer:
      return QString::number(v.asInteger());
    case ValueType::Float: {
      char buf[40];
      // "%.15g" keeps 15 significant digits, so 0.1 reads "0.1" rather than a long binary tail,
      // and 1e20 reads "1e+20".
      std::snprintf(buf, sizeof buf, "%.15g", v.asFloat());
      return QString::fromLatin1(buf);
    }
    case ValueType::Text:
      return QString::fromStdString(v.asText());
    case ValueType::Blob:
      // Blob bytes are read as UTF-8 text.
      return QString::fromUtf8(v.asBlob().data(), static_cast<qsizetype>(v.asBlob().size()));
    case ValueType::Boolean:
      return v.asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueType::DateTime:
      return dateTimeText(v.asDateTime());
  }
  return {};
}

qint64 valueAsInteger(const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      return 0;
    case ValueType::Integer:
      return v.asInteger();
    case ValueType::Float:
      // std::llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
      return static_cast<qint64>(std::llround(v.asFloat()));
    case ValueType::Boolean:
      return v.asBoolean() ? 1 : 0;
    case ValueType::Text: {
      qint64 n = 0;
      if (textAsInteger(valueAsString(v), &n)) return n;
      break;
    }
    default:
      break;
  }
  // Blob, DateTime and unparsable text all end in this error.
  throw notValid(v, "integer");
}

double valueAsFloat(const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      return 0;
    case ValueType::Integer:
      return static_cast<double>(v.asInteger());
    case ValueType::Float:
      return v.asFloat();
    case ValueType::Text: {
      double f = 0;
      if (textAsFloat(valueAsString(v), &f)) return f;
      break;
    }
    default:
      break;
  }
  // Unlike valueAsInteger, a Boolean is not accepted here and raises this error.
  throw notValid(v, "floating point");
}

bool valueAsBoolean(const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      return false;
    case ValueType::Boolean:
      return v.asBoolean();
    case ValueType::Integer:
      return v.asInteger() != 0;
    case ValueType::Text: {
      bool b = false;
      if (textAsBoolean(valueAsString(v), &b)) return b;
      break;
    }
    default:
      break;
  }
  // A Float, even 0.0 or 1.0, is not read as a flag; only Integer, Boolean and suitable text are.
  throw notValid(v, "boolean");
}

QDateTime valueAsDateTime(const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      return {};
    case ValueType::DateTime:
      return toQDateTime(v.asDateTime());
    case ValueType::Text:
      if (auto d = parseDateTime(valueAsString(v))) return toQDateTime(*d);
      break;
    default:
      break;
  }
  throw notValid(v, "date and time");
}

QByteArray valueAsBlob(const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      return {};
    case ValueType::Blob:
      return QByteArray(v.asBlob().data(), static_cast<qsizetype>(v.asBlob().size()));
    case ValueType::Text:
      return QByteArray::fromStdString(v.asText());
    default:
      break;
  }
  throw notValid(v, "blob");
}

Value coerce(const Value& v, ValueType type, const QString& fieldName) {
  // A NULL value, a column of unknown type or a value already of the column's type is returned
  // unchanged.
  if (v.isNull() || type == ValueType::Null || v.type() == type) return v;
  // Emptying a number, date or flag box clears the field.
  if (v.type() == ValueType::Text && v.asText().empty() && type != ValueType::Blob) return Value::null();
  try {
    switch (type) {
      case ValueType::Integer:
        // Float to Integer is refused and falls through to the "cannot take" error.
        if (v.type() == ValueType::Float) break;  // would lose the fraction
        return Value::integer(valueAsInteger(v));
      case ValueType::Float:
        return Value::real(valueAsFloat(v));
      case ValueType::Text:
        // Blob to Text is refused; any other type is written as its text form.
        if (v.type() == ValueType::Blob) break;
        return Value::text(valueAsString(v).toStdString());
      case ValueType::Blob:
        return Value::blob(valueAsBlob(v).toStdString());
      case ValueType::Boolean:
        return Value::boolean(valueAsBoolean(v));
      case ValueType::DateTime: {
        // The value goes through QDateTime and back, so text such as "2020-04-03" becomes a
        // DateTime value.
        const QDateTime q = valueAsDateTime(v);
        return Value::dateTime(toDateTime(q));
      }
      case ValueType::Null:
        break;
    }
  } catch (const DataError& e) {
    // Adds the field to the reader's message, for example "'abc' is not a valid integer value for
    // field 'SL'".
    throw DataError(e.text() + QStringLiteral(" for field '") + fieldName + QLatin1Char('\''));
  }
  // Reached only through the breaks above, for conversions the switch refuses outright.
  throw DataError(QStringLiteral("Field '") + fieldName + QStringLiteral("' cannot take ") + quoted(valueAsString(v)));
}

}  // namespace qzv::client
