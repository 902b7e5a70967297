#pragma once
// The grid every list is shown in: a table view over a DatasetModel that
// keeps the grid's current row and the dataset's current row together, asks
// a colour hook for each cell's background, and draws check-box fields as
// check boxes (no text).

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>

#include "client/data/cell_state.h"
#include "client/data/dataset_model.h"

namespace qzv::client {

// row: the fields of the row being drawn; recNo: its 1-based record number;
// column: the grid column; state: selected/focused.
using CellColourHook =
    std::function<std::optional<QColor>(const RecordView& row, int recNo, int column, CellState state)>;
using CellTextHook =
    std::function<std::optional<CellText>(const RecordView& row, int recNo, int column, CellState state)>;

inline QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// What the grid draws in one cell: the decision, apart from the painting.
struct CellPaint {
  std::optional<QColor> background;  // replaces the normal and the selection colour
  bool checkBox = false;             // draw a check box instead of text
  bool checked = false;
  std::optional<CellText> text;
  // The cell is selected but the rule's colour hides it (the same as when
  // not selected): the grid frames it so that the current row still shows.
  bool markCurrent = false;
  // Replaces the value's own text (money grouped as Vietnamese write it).
  std::optional<QString> display;
};

class DataGrid : public QTableView {
  Q_OBJECT

 public:
  explicit DataGrid(QWidget* parent = nullptr);

  // Shows the dataset with these columns (all its fields when empty). The
  // grid owns the model it makes.
  void setDataset(RemoteDataset* dataset, std::vector<GridColumn> columns = {});
  DatasetModel* datasetModel() const { return model_; }

  void setColourHook(CellColourHook hook);
  // For rules written with plain RGB colours.
  void setColourRule(std::function<std::optional<Rgb>(const RecordView&, int, int, CellState)> rule);
  void setTextHook(CellTextHook hook);

  // Fields drawn as check boxes, named exactly. Fields of Boolean type are
  // drawn so without being named.
  void setCheckBoxFields(QStringList fields) { checkBoxFields_ = std::move(fields); }
  bool isCheckBoxColumn(int column) const;
  // Fields that hold money, named exactly: shown with thousands grouped by
  // "." (1.350.000).
  void setMoneyFields(QStringList fields) {
    moneyFields_ = std::move(fields);
    viewport()->update();
  }
  bool isMoneyColumn(int column) const;

  CellPaint cellPaint(const QModelIndex& index, CellState state) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The designed widths, then spare room to columns whose text is cut;
  // not once the student has sized a column by hand.
  void fitColumns();

  DatasetModel* model_ = nullptr;
  std::vector<int> designed_;
  bool userSized_ = false;
  bool fitting_ = false;
  CellColourHook colourHook_;
  CellTextHook textHook_;
  QStringList checkBoxFields_;
  QStringList moneyFields_;
  bool syncing_ = false;
};

class DataGridDelegate : public QStyledItemDelegate {
 public:
  explicit DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  DataGrid* grid_;
};

}  // namespace qzv::client
