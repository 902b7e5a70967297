#include "client/data/gui/data_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include "client/data/cell_contrast.h"
#include "client/data/data_error.h"
#include "client/data/money_text.h"
#include "client/data/value_text.h"

namespace qzv::client {

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new DataGridDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // The last column follows the window; a hand on any other one stops the fitting.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index) {
    if (!fitting_ && model_ && index < model_->columnCount() - 1) userSized_ = true;
  });
}

void DataGrid::setDataset(RemoteDataset* dataset, std::vector<GridColumn> columns) {
  auto* old = model_;
  model_ = new DatasetModel(dataset, std::move(columns), this);
  setModel(model_);
  delete old;

  const auto cols = model_->columns();
  // A column is never narrower than its title: a width chosen for another
  // font must not cut "Đăng ký /Thi lại".
  designed_.assign(cols.size(), 0);
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].width > 0)
      designed_[i] = std::max(cols[i].width, horizontalHeader()->sectionSizeHint(static_cast<int>(i)));
  userSized_ = false;
  fitColumns();
  connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::fitColumns);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &DataGrid::fitColumns);

  // The dataset moved: the grid follows. The grid's cursor moved: the
  // dataset follows (its after-scroll rules run). `syncing_` stops the echo.
  auto follow = [this](int row) {
    if (syncing_) return;
    syncing_ = true;
    if (row >= 0) {
      const int col = std::max(0, currentIndex().column());
      selectionModel()->setCurrentIndex(model_->index(row, col), QItemSelectionModel::ClearAndSelect |
                                                                     (selectionBehavior() == SelectRows
                                                                          ? QItemSelectionModel::Rows
                                                                          : QItemSelectionModel::NoUpdate));
    }
    syncing_ = false;
  };
  connect(model_, &DatasetModel::currentRowChanged, this, follow);
  connect(model_, &QAbstractItemModel::modelReset, this, [this, follow] { follow(model_->currentRow()); });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (syncing_ || !current.isValid()) return;
            syncing_ = true;
            try {
              model_->setCurrentRow(current.row());
            } catch (...) {
              syncing_ = false;
              throw;
            }
            syncing_ = false;
          });
  follow(model_->currentRow());
}

void DataGrid::fitColumns() {
  if (!model_ || userSized_) return;
  fitting_ = true;
  const int n = static_cast<int>(designed_.size());
  for (int i = 0; i < n; ++i)
    if (designed_[i] > 0) setColumnWidth(i, designed_[i]);
  // The last column takes what is left; before it does, a column whose
  // text is cut (a long course name) gets what it needs of the spare room.
  QHeaderView* h = horizontalHeader();
  if (h->stretchLastSection() && n > 1) {
    int used = 0;
    for (int i = 0; i < n - 1; ++i) used += isColumnHidden(i) ? 0 : columnWidth(i);
    const int last = std::max(h->sectionSizeHint(n - 1), designed_[n - 1]);
    int spare = viewport()->width() - used - std::max(last, sizeHintForColumn(n - 1));
    for (int i = 0; i < n - 1 && spare > 0; ++i) {
      if (designed_[i] <= 0 || isColumnHidden(i) || isCheckBoxColumn(i)) continue;
      const int want = sizeHintForColumn(i) - columnWidth(i);
      if (want <= 0) continue;
      const int grow = std::min(want, spare);
      setColumnWidth(i, columnWidth(i) + grow);
      spare -= grow;
    }
  }
  fitting_ = false;
}

void DataGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  fitColumns();
}

void DataGrid::setColourHook(CellColourHook hook) {
  colourHook_ = std::move(hook);
  viewport()->update();
}

void DataGrid::setColourRule(std::function<std::optional<Rgb>(const RecordView&, int, int, CellState)> rule) {
  if (!rule) {
    setColourHook({});
    return;
  }
  setColourHook([rule = std::move(rule)](const RecordView& r, int recNo, int column, CellState s)
                    -> std::optional<QColor> {
    if (auto c = rule(r, recNo, column, s)) return toQColor(*c);
    return std::nullopt;
  });
}

void DataGrid::setTextHook(CellTextHook hook) {
  textHook_ = std::move(hook);
  viewport()->update();
}

bool DataGrid::isCheckBoxColumn(int column) const {
  if (!model_) return false;
  const auto cols = model_->columns();
  if (column < 0 || static_cast<size_t>(column) >= cols.size()) return false;
  if (checkBoxFields_.contains(cols[static_cast<size_t>(column)].field, Qt::CaseSensitive)) return true;
  const int f = model_->fieldIndex(column);
  return f >= 0 && model_->dataset()->columns()[static_cast<size_t>(f)].type == ValueType::Boolean;
}

bool DataGrid::isMoneyColumn(int column) const {
  if (!model_ || moneyFields_.isEmpty()) return false;
  const auto cols = model_->columns();
  return column >= 0 && static_cast<size_t>(column) < cols.size() &&
         moneyFields_.contains(cols[static_cast<size_t>(column)].field, Qt::CaseSensitive);
}

CellPaint DataGrid::cellPaint(const QModelIndex& index, CellState state) const {
  CellPaint p;
  if (!model_ || !index.isValid()) return p;
  const RecordView row = model_->record(index.row());
  // A rule reading a field the result lacks, or a value of the wrong kind,
  // must not break the painting: the cell keeps its normal look.
  try {
    if (colourHook_) {
      p.background = colourHook_(row, index.row() + 1, index.column(), state);
      if (p.background && state.selected)
        p.markCurrent = colourHook_(row, index.row() + 1, index.column(), CellState{false, state.focused}) ==
                        p.background;
    }
  } catch (const DataError&) {
  }
  try {
    if (textHook_) p.text = textHook_(row, index.row() + 1, index.column(), state);
  } catch (const DataError&) {
  }
  if (isMoneyColumn(index.column())) p.display = moneyText(model_->value(index.row(), index.column()));
  if (isCheckBoxColumn(index.column())) {
    p.checkBox = true;
    try {
      p.checked = valueAsBoolean(model_->value(index.row(), index.column()));
    } catch (const DataError&) {
      p.checked = false;
    }
  }
  return p;
}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  const CellState state{(opt.state & QStyle::State_Selected) != 0, (opt.state & QStyle::State_HasFocus) != 0};
  const CellPaint p = grid_->cellPaint(index, state);

  std::optional<Rgb> wantedText;
  if (p.text && p.text->colour) wantedText = p.text->colour;
  if (p.background) {
    // The rule's colour wins over the selection highlight, as the rules say
    // "whatever the state" where they mean it; the text follows it so that
    // it stays readable (white on a dark highlight).
    opt.state &= ~QStyle::State_Selected;
    opt.backgroundBrush = *p.background;
    const QColor bg = p.background->toRgb();
    wantedText = readableTextColour(Rgb{static_cast<std::uint8_t>(bg.red()), static_cast<std::uint8_t>(bg.green()),
                                        static_cast<std::uint8_t>(bg.blue())},
                                    wantedText);
  }
  if (p.display) {
    opt.text = *p.display;
    opt.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
  }
  if (wantedText) opt.palette.setColor(QPalette::Text, toQColor(*wantedText));
  if (p.text) opt.font.setBold(p.text->bold);
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();

  auto frameCurrent = [&] {
    if (!p.markCurrent || !wantedText) return;
    painter->save();
    painter->setPen(QPen(toQColor(*wantedText), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter->restore();
  };
  if (!p.checkBox) {
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    frameCurrent();
    return;
  }
  // Background only, then the standard check-box glyph in the cell shrunk by
  // one pixel on every side.
  opt.text.clear();
  opt.features &= ~QStyleOptionViewItem::HasDisplay;
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
  QStyleOptionButton box;
  box.state = QStyle::State_Enabled | (p.checked ? QStyle::State_On : QStyle::State_Off);
  const QRect inner = option.rect.adjusted(1, 1, -1, -1);
  const int side = std::min({inner.width(), inner.height(),
                             style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, opt.widget)});
  box.rect = QRect(0, 0, side, side);
  box.rect.moveCenter(inner.center());
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
  frameCurrent();
}

}  // namespace qzv::client
