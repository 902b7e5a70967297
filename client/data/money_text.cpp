/*
 * Formats money as text, with "." between thousands and "," before up to two decimals. The Value
 * overload picks the integer or double form by the value's type, and both forms use grouped for
 * the digits.
 */
#include "client/data/money_text.h"

#include <cmath>

#include "client/data/value_text.h"

namespace qzv::client {

namespace {
QString grouped(QString digits) {
  // Dots go in from the right every three digits: "1350000" gets one at 4, then one at 1, giving
  // "1.350.000". The digits must hold no sign.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char('.'));
  return digits;
}
}  // namespace

QString moneyText(qint64 amount) {
  // The magnitude as unsigned: the lowest 64-bit value has no positive twin.
  const quint64 magnitude = amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
  const QString text = grouped(QString::number(magnitude));
  return amount < 0 ? QLatin1Char('-') + text : text;
}

QString moneyText(double amount) {
  if (!std::isfinite(amount)) return QString::number(amount);
  // Rounding to whole cents comes first: 1234.567 becomes 123457 cents, so whole is 1234 and
  // fraction is 57. A trailing zero is chopped, so 1234.5 reads "1.234,5".
  const double cents = std::round(std::fabs(amount) * 100);
  if (cents >= 9e17) return QString::number(amount, 'f', 0);  // beyond any fee: plain digits
  const auto whole = static_cast<quint64>(cents / 100);
  const auto fraction = static_cast<int>(cents - static_cast<double>(whole) * 100);
  QString text = grouped(QString::number(whole));
  if (fraction != 0) {
    QString f = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    if (f.endsWith(QLatin1Char('0'))) f.chop(1);
    text += QLatin1Char(',') + f;
  }
  // The sign is dropped when the amount rounds to zero cents, so -0.001 reads "0".
  return amount < 0 && cents != 0 ? QLatin1Char('-') + text : text;
}

QString moneyText(const Value& v) {
  switch (v.type()) {
    case ValueType::Null:
      return {};
    case ValueType::Integer:
      return moneyText(static_cast<qint64>(v.asInteger()));
    case ValueType::Float:
      return moneyText(v.asFloat());
    case ValueType::Text: {
      bool ok = false;
      const double d = QString::fromStdString(v.asText()).trimmed().toDouble(&ok);
      return ok ? moneyText(d) : QString::fromStdString(v.asText());
    }
    default:
      return valueAsString(v);
  }
}

}  // namespace qzv::client
