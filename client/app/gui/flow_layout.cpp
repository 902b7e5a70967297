/*
 * Lays out the non-empty items right-aligned in rows, starting a new row when the next item would
 * pass the right edge. One routine, arrange, does both jobs: with place false it only measures,
 * and heightForWidth uses it that way; with place true, setGeometry uses it to position the items.
 * The layout owns its items and deletes them in its destructor. It asks for no expansion in either
 * direction.
 */
#include "client/app/gui/flow_layout.h"

#include <QWidget>

namespace qzv::client {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return int(items_.size()); }
// QList::value yields nullptr for an index out of range, which ends a caller's itemAt loop.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }
// A rectangle of zero height is enough here, because only the width decides the wrapping.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest control, the rest wraps.
  QSize size;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One row.
  int width = 0, height = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    if (width > 0) width += spacing();
    width += item->sizeHint().width();
    height = qMax(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  // A negative spacing, which means the spacing is unset, counts as no gap.
  const int gap = qMax(0, spacing());
  // Rows right-aligned, as the buttons of a dialog's foot.
  QList<QList<QLayoutItem*>> rows(1);
  int used = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const int w = item->sizeHint().width();
    // A row is broken only when it already holds an item, so an item wider than the area gets a
    // row of its own. For example, with an area 200 px wide, a gap of 6 and items 80 px wide, the
    // third item would need 166 + 6 + 80 = 252 px and so moves down.
    if (!rows.last().isEmpty() && used + gap + w > area.width()) {
      rows.append(QList<QLayoutItem*>());
      used = 0;
    }
    used += (rows.last().isEmpty() ? 0 : gap) + w;
    rows.last().append(item);
  }
  int y = area.y();
  for (const auto& row : rows) {
    if (row.isEmpty()) continue;
    int width = 0, height = 0;
    for (QLayoutItem* item : row) {
      width += item->sizeHint().width();
      height = qMax(height, item->sizeHint().height());
    }
    width += gap * int(row.size() - 1);
    // The free width goes to the left of the row; it is clamped at 0 so an oversized row starts at
    // the left edge.
    int x = area.x() + qMax(0, area.width() - width);
    for (QLayoutItem* item : row) {
      // An item wider than the area is squeezed to the area's width.
      const int w = qMin(item->sizeHint().width(), area.width());
      if (place) item->setGeometry(QRect(x, y, w, height));
      x += w + gap;
    }
    y += height + gap;
  }
  const QMargins m = contentsMargins();
  // y has passed one gap beyond the last row. For two rows 30 px tall with a gap of 6, y advances
  // 72 px, and 66 px plus the margins is returned.
  return y - gap - area.y() + m.top() + m.bottom();
}

}  // namespace qzv::client
