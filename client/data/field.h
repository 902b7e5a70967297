#pragma once
// A field of one row, read by the types the windows use. A Field refers to
// the dataset's row in place: use it at once, not after the dataset moves,
// changes or reopens.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "common/value.h"

namespace qzv::client {

class RemoteDataset;

class Field {
 public:
  Field(const Column* column, int index, const Value* value, RemoteDataset* owner = nullptr)
      : column_(column), index_(index), value_(value), owner_(owner) {}

  QString FieldName() const { return QString::fromStdString(column_->name); }
  ValueType DataType() const { return column_->type; }
  int Index() const { return index_; }
  const Value& value() const { return *value_; }

  bool IsNull() const { return value_->isNull(); }
  QString AsString() const;  // see value_text.h for the text forms
  qint64 AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  QDateTime AsDateTime() const;  // invalid for NULL
  QByteArray AsBlob() const;

  // Writing needs the dataset in edit state (RemoteDataset::Edit). Values are
  // converted to the column's type; text that does not fit is an error.
  void setValue(const Value& v);
  void setAsString(const QString& s);
  void setAsInteger(qint64 n);
  void setAsFloat(double f);
  void setAsBoolean(bool b);
  void setAsDateTime(const QDateTime& d);
  void setAsBlob(const QByteArray& bytes);
  void Clear();

 private:
  const Column* column_;
  int index_;
  const Value* value_;
  RemoteDataset* owner_;
};

// The fields of one row of a result set (the row a grid is drawing, say),
// read-only, looked up by name without regard to case.
class RecordView {
 public:
  RecordView(const ResultSet* data, int row, QString datasetName = {})
      : data_(data), row_(row), datasetName_(std::move(datasetName)) {}

  // Raises DataError when the result has no such column.
  Field FieldByName(const QString& name) const;
  bool hasField(const QString& name) const;
  int RecNo() const { return row_ + 1; }

 private:
  const ResultSet* data_;
  int row_;
  QString datasetName_;
};

}  // namespace qzv::client
