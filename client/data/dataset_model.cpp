/*
 * Adapts a RemoteDataset to a Qt table. The constructor wires the dataset's signals to model
 * resets, repaints, inserts, removals and current-row changes. Grid rows count from 0 and dataset
 * records from 1, so each crossing adds or subtracts one. Grid columns are matched to fields by
 * name on every access.
 */
#include "client/data/dataset_model.h"

#include "client/data/data_error.h"
#include "client/data/value_text.h"

namespace qzv::client {

namespace {
const qzv::Value& nullValue() {
  // A shared null is returned by reference for cells without a field, so the returned reference
  // stays valid.
  static const qzv::Value v;
  return v;
}
}  // namespace

DatasetModel::DatasetModel(RemoteDataset* dataset, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset), columns_(std::move(columns)) {
  connect(dataset, &RemoteDataset::rowsReset, this, &DatasetModel::reset);
  connect(dataset, &RemoteDataset::rowChanged, this, [this](int recNo) {
    // Record numbers below 1 name no row, so nothing is repainted.
    if (recNo < 1) return;
    emit dataChanged(index(recNo - 1, 0), index(recNo - 1, columnCount() - 1));
  });
  connect(dataset, &RemoteDataset::afterScroll, this, [this] { emit currentRowChanged(currentRow()); });
  // The insert opened here is closed by rowAppended, so the dataset must emit the two in that
  // order.
  connect(dataset, &RemoteDataset::rowAboutToBeAppended, this,
          [this](int recNo) { beginInsertRows({}, recNo - 1, recNo - 1); });
  connect(dataset, &RemoteDataset::rowAppended, this, [this] { endInsertRows(); });
  connect(dataset, &RemoteDataset::rowAboutToBeDropped, this,
          [this](int recNo) { beginRemoveRows({}, recNo - 1, recNo - 1); });
  connect(dataset, &RemoteDataset::rowDropped, this, [this] { endRemoveRows(); });
}

void DatasetModel::reset() {
  beginResetModel();
  endResetModel();
}

void DatasetModel::setColumns(std::vector<GridColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  endResetModel();
}

std::vector<GridColumn> DatasetModel::columns() const {
  if (!columns_.empty() || !dataset_) return columns_;
  std::vector<GridColumn> all;
  for (const auto& c : dataset_->columns()) {
    const QString name = QString::fromStdString(c.name);
    all.push_back(GridColumn{name, name, 0});
  }
  return all;
}

int DatasetModel::fieldIndex(int column) const {
  if (!dataset_ || column < 0) return -1;
  // With no column list, grid column i is field i, as long as the dataset has that many fields.
  if (columns_.empty()) return column < dataset_->FieldCount() ? column : -1;
  if (static_cast<size_t>(column) >= columns_.size()) return -1;
  // Looked up each time: the same grid shows whatever statement the dataset
  // was last opened with.
  const std::string name = columns_[static_cast<size_t>(column)].field.toStdString();
  const auto& cols = dataset_->columns();
  for (size_t i = 0; i < cols.size(); ++i)
    if (equalsIgnoreCase(cols[i].name, name)) return static_cast<int>(i);
  return -1;
}

const qzv::Value& DatasetModel::value(int row, int column) const {
  const int f = fieldIndex(column);
  if (f < 0) return nullValue();
  return dataset_->valueAt(row + 1, f);
}

RecordView DatasetModel::record(int row) const {
  static const qzv::ResultSet none;
  // Without a dataset, the view points at an empty result set at position -1.
  return dataset_ ? dataset_->record(row + 1) : RecordView(&none, -1);
}

void DatasetModel::setCurrentRow(int row) {
  // Moves only when the dataset is open and the row differs, so selecting the current row again
  // causes no scroll.
  if (dataset_ && dataset_->Active() && row != currentRow()) dataset_->setRecNo(row + 1);
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !dataset_ ? 0 : dataset_->RecordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return columns_.empty() ? (dataset_ ? dataset_->FieldCount() : 0) : static_cast<int>(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const qzv::Value& v = value(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      // File contents are not text to show.
      if (v.type() == ValueType::Blob) return QStringLiteral("(BLOB)");
      return valueAsString(v);
    case Qt::EditRole:
      return valueAsString(v);
    case ValueRole:
      return QVariant::fromValue(v);
    case Qt::TextAlignmentRole:
      // Numbers are right-aligned; every other type keeps the view's default alignment.
      if (v.type() == ValueType::Integer || v.type() == ValueType::Float)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole) return section + 1;
    return {};
  }
  const auto cols = columns();
  if (section < 0 || static_cast<size_t>(section) >= cols.size()) return {};
  const GridColumn& c = cols[static_cast<size_t>(section)];
  // An empty title falls back to the field name, which also serves as the tooltip.
  if (role == Qt::DisplayRole) return c.title.isEmpty() ? c.field : c.title;
  if (role == Qt::ToolTipRole) return c.field;
  return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // A cell is editable only when the dataset is writable and its column maps to a field.
  if (index.isValid() && dataset_ && !dataset_->ReadOnly() && fieldIndex(index.column()) >= 0)
    f |= Qt::ItemIsEditable;
  return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !dataset_) return false;
  const int f = fieldIndex(index.column());
  if (f < 0 || dataset_->ReadOnly()) return false;
  try {
    // The dataset is first moved to the row, then put in edit state. The field is then set under
    // its real name taken from the dataset's columns.
    setCurrentRow(index.row());
    dataset_->Edit();
    const auto& col = dataset_->columns()[static_cast<size_t>(f)];
    dataset_->FieldByName(QString::fromStdString(col.name)).setAsString(value.toString());
  } catch (const DataError& e) {
    emit editRefused(e.text());
    return false;
  }
  return true;
}

}  // namespace qzv::client
