/*
 * Helpers shared by the extra-registration tabs, each working on a RemoteDataset that may be
 * closed or empty.
 */
#include "client/extra_registration/gui/tab_widgets.h"

#include <QHeaderView>
#include <QLabel>

#include "client/data/gui/data_grid.h"
#include "client/extra_registration/rules.h"

namespace qzv::client {

std::optional<Rgb> stripedRowColour(int recNo, CellState state) {
  if (recNo % 2 != 0 && state.notJustSelected()) return extra::kMoneyGreen;
  return std::nullopt;
}

QDateTime dateTimeField(RemoteDataset& ds, const char* field) {
  const QString name = QString::fromLatin1(field);
  // A closed or empty dataset, or one without the field, gives a null QDateTime instead of
  // failing.
  return ds.Active() && !ds.IsEmpty() && ds.hasField(name) ? ds.FieldByName(name).AsDateTime() : QDateTime();
}

void reopenKeepingRow(RemoteDataset& ds) {
  const int recNo = ds.RecNo();
  ds.Close();
  ds.Open();
  // The row number is restored only when it lies between 1 and the new count; otherwise the row
  // Open leaves stands.
  if (extra::rowStillThere(recNo, ds.RecordCount())) ds.setRecNo(recNo);
}

}  // namespace qzv::client
