#include "client/extra_registration/gui/tab_widgets.h"

#include <QHeaderView>
#include <QLabel>

#include "client/data/gui/data_grid.h"
#include "client/extra_registration/rules.h"

namespace qzv::client {

QLabel* titleLabel(const QString& text) {
  auto* l = new QLabel(text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

DataGrid* gridNamed(const char* name) {
  auto* g = new DataGrid;
  g->setObjectName(name);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->setVisible(false);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

std::optional<Rgb> stripedRowColour(int recNo, CellState state) {
  if (recNo % 2 != 0 && state.notJustSelected()) return extra::kMoneyGreen;
  return std::nullopt;
}

QString fieldText(RemoteDataset& ds, const char* field) {
  const QString name = QString::fromLatin1(field);
  return ds.Active() && !ds.IsEmpty() && ds.hasField(name) ? ds.FieldByName(name).AsString() : QString();
}

QDateTime dateTimeField(RemoteDataset& ds, const char* field) {
  const QString name = QString::fromLatin1(field);
  return ds.Active() && !ds.IsEmpty() && ds.hasField(name) ? ds.FieldByName(name).AsDateTime() : QDateTime();
}

void reopenKeepingRow(RemoteDataset& ds) {
  const int recNo = ds.RecNo();
  ds.Close();
  ds.Open();
  if (extra::rowStillThere(recNo, ds.RecordCount())) ds.setRecNo(recNo);
}

}  // namespace qzv::client
