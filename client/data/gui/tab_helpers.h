#pragma once
// Pieces every tab of lists builds with: bold titles, read-only grids, and a
// dataset field's text that is empty rather than an error.

#include <QString>

#include "client/data/remote_dataset.h"

class QLabel;

namespace qzv::client {

class DataGrid;

// A blank title: the column shows no heading.
inline const QString kNoTitle = QStringLiteral(" ");

QLabel* titleLabel(const QString& text);
// A read-only grid selecting whole rows (or single cells).
DataGrid* gridNamed(const char* name, bool wholeRows = true);
// The field's text, empty while the dataset is closed, empty or lacks it.
QString fieldText(RemoteDataset& ds, const char* field);

}  // namespace qzv::client
