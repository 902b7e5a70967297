#pragma once
// A table model over a remote dataset, for the grids. Columns are a list of
// (field name, title, width); an empty list shows every field under its own
// name. The model follows the dataset: reopened rows reset it, edited rows
// repaint, and the dataset's current row is the model's current row both
// ways (setCurrentRow moves the dataset; a dataset scroll emits
// currentRowChanged).

#include <QAbstractTableModel>
#include <QPointer>

#include "client/data/remote_dataset.h"

namespace qzv::client {

struct GridColumn {
  QString field;
  QString title;
  int width = 0;  // pixels; 0 leaves the grid's default
};

class DatasetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The value of a cell as the dataset holds it (a qzv::Value).
  static constexpr int ValueRole = Qt::UserRole + 1;

  explicit DatasetModel(RemoteDataset* dataset, std::vector<GridColumn> columns = {}, QObject* parent = nullptr);

  RemoteDataset* dataset() const { return dataset_; }
  void setColumns(std::vector<GridColumn> columns);
  // The columns shown (the dataset's fields when none were given).
  std::vector<GridColumn> columns() const;
  // Position of a grid column's field in the dataset; -1 when the dataset
  // (closed, or another statement) lacks it: such a cell shows nothing.
  int fieldIndex(int column) const;
  const qzv::Value& value(int row, int column) const;
  RecordView record(int row) const;

  int currentRow() const { return dataset_ ? dataset_->RecNo() - 1 : -1; }
  void setCurrentRow(int row);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Editing in place (writable datasets): moves to the row, puts the dataset
  // in edit state and sets the field from the text; the row is posted when
  // the dataset leaves it. Refusals (bad text) answer false and emit
  // editRefused.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  void currentRowChanged(int row);
  // A value typed into a cell was refused; the text says why.
  void editRefused(const QString& message);

 private:
  void reset();

  QPointer<RemoteDataset> dataset_;
  std::vector<GridColumn> columns_;
};

}  // namespace qzv::client
