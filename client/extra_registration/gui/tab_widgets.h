#pragma once
// Small pieces the summer, re-examination and English test tabs share:
// row colours, dates and reloading a list on the same row.

#include <QDateTime>
#include <QString>

#include "client/data/cell_state.h"
#include "client/data/gui/tab_helpers.h"
#include "client/data/remote_dataset.h"

class QLabel;

namespace qzv::client {

class DataGrid;

// Odd rows money green unless just selected.
std::optional<Rgb> stripedRowColour(int recNo, CellState state);

QDateTime dateTimeField(RemoteDataset& ds, const char* field);

// Close and open again; back on the same row number when it still exists.
void reopenKeepingRow(RemoteDataset& ds);

}  // namespace qzv::client
