#pragma once
// The named-parameter update statements of the research window: the
// procedure's head ("Exec USP_X_Upd @ID=" + ID + ","), then one element per
// parameter in a fixed order, each the parameter text followed by the
// row's value in one of four forms. The last element has no comma.
#include <vector>

#include <QDate>
#include <QString>

#include "client/data/remote_dataset.h"

namespace qzv::client::research {

// "yyyymmdd": year, then two-digit month and day, no separators.
QString YYYYMMDD(const QDate& date);

enum class ValueForm {
  Bare,   // the field's text (True/False for a flag); NULL when empty
  Text,   // the field's text, quotes doubled, then "'" (the parameter text opens the quote)
  NText,  // "'" + the field's text, quotes doubled, + "'" (the parameter text ends with N)
  Date,   // NULL when empty, else "'" + YYYYMMDD + "'"
};

struct NamedParameter {
  QString text;   // as sent, e.g. "@DanhMucID ='"
  QString field;  // the row's field
  ValueForm form;
};

// One value as written for its form; `text` is the field's text (flags as
// True/False), `date` the field's date (invalid: empty).
QString formValue(ValueForm form, const QString& text, const QDate& date);

// The statement for the current row of `row`.
QString namedUpdate(const QString& head, const std::vector<NamedParameter>& params, RemoteDataset& row);

}  // namespace qzv::client::research
