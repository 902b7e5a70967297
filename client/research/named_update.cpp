/*
 * Builds the text of a stored-procedure call with named parameters from the current record of a
 * RemoteDataset. namedUpdate walks a parameter list and reads each field's text, or its date for
 * the Date form. formValue then writes that value in the parameter's form, right after the
 * parameter's own text. The quoted forms have their single quotes doubled.
 */
#include "client/research/named_update.h"


namespace qzv::client::research {
namespace {

QString doubled(QString s) { return s.replace(QLatin1Char('\''), QStringLiteral("''")); }

}  // namespace

// The year is written without padding, while month and day always get two digits: month 3 and day
// 5 give "03" and "05".
QString YYYYMMDD(const QDate& date) {
  return QString::number(date.year()) + QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) +
         QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString formValue(ValueForm form, const QString& text, const QDate& date) {
  switch (form) {
    case ValueForm::Bare:
      // An empty bare value would leave "@X =," (a syntax error on any
      // server): the empty field is sent as NULL.
      return text.trimmed().isEmpty() ? QStringLiteral("NULL") : text;
    case ValueForm::Text:
      return doubled(text) + QLatin1Char('\'');
    case ValueForm::NText:
      return QLatin1Char('\'') + doubled(text) + QLatin1Char('\'');
    case ValueForm::Date:
      return date.isValid() ? QLatin1Char('\'') + YYYYMMDD(date) + QLatin1Char('\'') : QStringLiteral("NULL");
  }
  // Reached only for a value outside the four enumerators.
  return {};
}

QString namedUpdate(const QString& head, const std::vector<NamedParameter>& params, RemoteDataset& row) {
  QString out = head;
  for (size_t i = 0; i < params.size(); ++i) {
    const NamedParameter& p = params[i];
    Field f = row.FieldByName(p.field);
    // A null field becomes an empty text. A Text or NText form then sends an empty quoted string,
    // and a Bare form sends NULL.
    QString text = f.IsNull() ? QString() : f.AsString();
    QDate date;
    // The date is read only for the Date form. A null field keeps the invalid QDate, which
    // formValue sends as NULL.
    if (p.form == ValueForm::Date && !f.IsNull()) date = f.AsDateTime().date();
    out += p.text + formValue(p.form, text, date);
    if (i + 1 < params.size()) out += QLatin1Char(',');
  }
  return out;
}

}  // namespace qzv::client::research
