/*
 * Builds the pieces tabs share: a bold, centred label, a DataGrid set up read-only with no row
 * header and its last column stretched, and a dataset field's text that falls back to empty.
 */
#include "client/data/gui/tab_helpers.h"

#include <QHeaderView>
#include <QLabel>

#include "client/data/gui/data_grid.h"

namespace qzv::client {

QLabel* titleLabel(const QString& text) {
  auto* l = new QLabel(text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

DataGrid* gridNamed(const char* name, bool wholeRows) {
  auto* g = new DataGrid;
  g->setObjectName(name);
  g->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->setVisible(false);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

QString fieldText(RemoteDataset& ds, const char* field) {
  const QString name = QString::fromLatin1(field);
  // All three checks come before FieldByName, because that call raises DataError when the dataset
  // is closed or lacks the field.
  return ds.Active() && !ds.IsEmpty() && ds.hasField(name) ? ds.FieldByName(name).AsString() : QString();
}

}  // namespace qzv::client
