/*
 * Reads and writes one cell through Field, and builds Fields by column name through RecordView.
 * Reads convert the pointed-to Value with the value_text helpers. Writes go through setValue to
 * the owning RemoteDataset, so a Field built without an owner, as RecordView builds them, refuses
 * every write with DataError. RecordView resolves the column index first, then points at the row's
 * value, or at a shared default Value when the row is out of range.
 */
#include "client/data/field.h"

#include "client/data/data_error.h"
#include "client/data/remote_dataset.h"
#include "client/data/value_text.h"

namespace qzv::client {

QString Field::AsString() const { return valueAsString(*value_); }
qint64 Field::AsInteger() const { return valueAsInteger(*value_); }
double Field::AsFloat() const { return valueAsFloat(*value_); }
bool Field::AsBoolean() const { return valueAsBoolean(*value_); }
QDateTime Field::AsDateTime() const { return valueAsDateTime(*value_); }
QByteArray Field::AsBlob() const { return valueAsBlob(*value_); }

void Field::setValue(const Value& v) {
  // Fields from RecordView carry no owner, so any setter on them ends here and throws.
  if (!owner_) throw DataError(QStringLiteral("Field '") + FieldName() + QStringLiteral("' cannot be modified"));
  owner_->setFieldValue(index_, v);
}

void Field::setAsString(const QString& s) { setValue(Value::text(s.toStdString())); }
void Field::setAsInteger(qint64 n) { setValue(Value::integer(n)); }
void Field::setAsFloat(double f) { setValue(Value::real(f)); }
void Field::setAsBoolean(bool b) { setValue(Value::boolean(b)); }
void Field::setAsDateTime(const QDateTime& d) {
  // An invalid QDateTime is stored as NULL instead of being converted.
  setValue(d.isValid() ? Value::dateTime(toDateTime(d)) : Value::null());
}
void Field::setAsBlob(const QByteArray& bytes) { setValue(Value::blob(bytes.toStdString())); }
void Field::Clear() { setValue(Value::null()); }

namespace {
// One default-constructed Value lives for the whole program, so Fields for rows outside the result
// can keep pointing at it.
const Value& nullValue() {
  static const Value v;
  return v;
}
}  // namespace

bool RecordView::hasField(const QString& name) const { return data_->columnIndex(name.toStdString()) >= 0; }

Field RecordView::FieldByName(const QString& name) const {
  const int c = data_->columnIndex(name.toStdString());
  if (c < 0) {
    const QString prefix = datasetName_.isEmpty() ? QString() : datasetName_ + QStringLiteral(": ");
    throw DataError(prefix + QStringLiteral("Field '") + name + QStringLiteral("' not found"));
  }
  const auto ci = static_cast<size_t>(c);
  // A row of -1, or one past the end such as row 5 of a 3-row result, reads the default Value
  // instead of indexing out of range.
  const Value* v = (row_ >= 0 && static_cast<size_t>(row_) < data_->rows.size())
                       ? &data_->rows[static_cast<size_t>(row_)][ci]
                       : &nullValue();
  return Field(&data_->columns[ci], c, v);
}

}  // namespace qzv::client
