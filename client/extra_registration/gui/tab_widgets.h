#pragma once
// Small pieces the summer, re-examination and English test tabs share:
// titles, grids, field texts and reloading a list on the same row.

#include <QDateTime>
#include <QString>

#include "client/data/cell_state.h"
#include "client/data/remote_dataset.h"

class QLabel;

namespace qzv::client {

class DataGrid;

// A blank title: the column shows no heading.
inline const QString kNoTitle = QStringLiteral(" ");

QLabel* titleLabel(const QString& text);
// A read-only grid selecting whole rows.
DataGrid* gridNamed(const char* name);
// Odd rows money green unless just selected.
std::optional<Rgb> stripedRowColour(int recNo, CellState state);

// The field's text, empty while the dataset is closed, empty or lacks it.
QString fieldText(RemoteDataset& ds, const char* field);
QDateTime dateTimeField(RemoteDataset& ds, const char* field);

// Close and open again; back on the same row number when it still exists.
void reopenKeepingRow(RemoteDataset& ds);

}  // namespace qzv::client
