// The table model the grids show: columns by field name whatever the
// statement, text forms of values, and editing in place on writable sets.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "client/data/dataset_model.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "qt_print.h"

using namespace qzv::client;
using qzv::Value;

// Columns follow the model's own list, not the statement's order. Field names match without regard
// to case ("hoten" finds HoTen). A listed field missing from the result still counts as a column,
// so there are 4 columns.
TEST(DatasetModel, ShowsNamedColumnsFollowsReopenAndEditsInPlace) {
  ScriptedDataService svc;
  auto rs = makeResult({"TT", "HoTen", "NgayInsert", "Loai"},
                       {{Value::integer(1), Value::text("Trần Văn An"), Value::dateTime({2023, 9, 1}), Value::integer(2)},
                        {Value::integer(2), Value::text("Lê Thị Bình"), Value::null(), Value::integer(1)}});
  svc.answer(QStringLiteral("Select * from TMThamGia"), rs);
  RemoteDataset ds(&svc, QStringLiteral("TTMThamGia"));
  DatasetModel model(&ds, {{"hoten", "Họ tên", 150}, {"NgayInsert", "Ngày", 80}, {"Loai", "Loại", 40},
                           {"KhongCo", "Không có", 40}});
  // Before Open the model has no rows. One Open gives exactly one reset and the two scripted rows.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  EXPECT_EQ(model.rowCount(), 0);
  ds.setCommandText(QStringLiteral("Select * from TMThamGia"));
  ds.Open();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Họ tên"));
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Trần Văn An"));
  // Dates show as day/month/year, and a null shows as an empty string.
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("01/09/2023"));
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString());
  EXPECT_EQ(model.data(model.index(0, 3)).toString(), QString()) << "a field the statement lacks shows nothing";

  // Read-only: nothing editable.
  ds.setReadOnly(true);
  EXPECT_FALSE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);
  // Read-only is set on the dataset, and the model's flags and setData follow it without being
  // told.
  EXPECT_FALSE(model.setData(model.index(1, 2), QStringLiteral("3")));

  ds.setReadOnly(false);
  QSignalSpy refused(&model, &DatasetModel::editRefused);
  QSignalSpy rowMoves(&model, &DatasetModel::currentRowChanged);
  ASSERT_TRUE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);
  // "ba" is not an integer for the integer field Loai. The dataset's message arrives through
  // editRefused, yet the edited row still becomes current.
  EXPECT_FALSE(model.setData(model.index(1, 2), QStringLiteral("ba")));
  ASSERT_EQ(refused.count(), 1);
  EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("'ba' is not a valid integer value for field 'Loai'"));
  EXPECT_EQ(rowMoves.count(), 1) << "editing a cell makes its row current";
  EXPECT_EQ(model.currentRow(), 1);

  // A valid edit shows at once but is posted only when the current row moves away. That fires
  // afterPost once and leaves one change counted.
  EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("3")));
  EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("3")) << "the edit shows before the post";
  QSignalSpy posted(&ds, &RemoteDataset::afterPost);
  model.setCurrentRow(0);
  EXPECT_EQ(posted.count(), 1) << "leaving the edited row posts it";
  EXPECT_EQ(ds.ChangeCount(), 1);
}
