// The data grid: current row shared with the dataset both ways, the colour
// hook, and check-box fields painted as check boxes.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

#include "client/data/gui/data_grid.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "gui_app.h"

using namespace qzv::client;
using qzv::Value;

namespace {

const QString kList = QStringLiteral("Select * from FC_KQDK('20201234')");
const QColor kMoneyGreen(192, 220, 192);

struct GridTest : ::testing::Test, WithGuiApp {
  ScriptedDataService svc;
  RemoteDataset ds{&svc, QStringLiteral("TKQDK")};
  DataGrid grid;

  void SetUp() override {
    guiApp();
    // Duyet arrives as an integer flag, NLTA as a real Boolean.
    svc.answer(kList, makeResult({"MaLopHP", "Duyet", "NLTA"},
                                 {{Value::text("INF101.1"), Value::integer(1), Value::boolean(false)},
                                  {Value::text("INF102.2"), Value::integer(0), Value::boolean(true)},
                                  {Value::text("MAT201.1"), Value::null(), Value::null()}}));
    ds.setCommandText(kList);
    ds.Open();
    grid.setDataset(&ds, {{"MaLopHP", "Mã lớp HP", 120}, {"Duyet", "CVHT", 60}, {"NLTA", "NLTA", 60}});
    grid.setCheckBoxFields({QStringLiteral("Duyet")});
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.resize(400, 200);
  }
};

}  // namespace

TEST_F(GridTest, CurrentRowIsSharedWithTheDatasetBothWays) {
  EXPECT_EQ(grid.currentIndex().row(), 0);
  ds.Next();
  EXPECT_EQ(grid.currentIndex().row(), 1);

  QSignalSpy scrolls(&ds, &RemoteDataset::afterScroll);
  grid.setCurrentIndex(grid.model()->index(2, 0));
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_EQ(scrolls.count(), 1) << "the grid's move runs the dataset's row rules once";

  ds.Close();
  EXPECT_EQ(grid.model()->rowCount(), 0);
  ds.Open();
  EXPECT_EQ(grid.model()->rowCount(), 3);
  EXPECT_EQ(grid.currentIndex().row(), 0);
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CVHT"));
  EXPECT_EQ(grid.columnWidth(0), 120);
}

TEST_F(GridTest, PaintDecisionAppliesTheHookAndCheckBoxFields) {
  grid.setColourHook([](const RecordView& row, int recNo, int, CellState s) -> std::optional<QColor> {
    if (row.FieldByName(QStringLiteral("MaLopHP")).AsString().startsWith(QStringLiteral("MAT"))) return Qt::gray;
    if (recNo % 2 == 1 && s.notJustSelected()) return kMoneyGreen;
    return std::nullopt;
  });
  struct Case {
    int row, column;
    CellState state;
    std::optional<QColor> background;
    bool checkBox, checked;
  };
  const CellState plain{}, justSelected{true, false}, selectedFocused{true, true};
  const std::vector<Case> cases = {
      {0, 0, plain, kMoneyGreen, false, false},
      {0, 0, justSelected, std::nullopt, false, false},
      {0, 0, selectedFocused, kMoneyGreen, false, false},
      {1, 0, plain, std::nullopt, false, false},
      {2, 0, justSelected, QColor(Qt::gray), false, false},
      {0, 1, plain, kMoneyGreen, true, true},    // named field, integer 1
      {1, 1, plain, std::nullopt, true, false},  // integer 0
      {2, 1, plain, QColor(Qt::gray), true, false},  // NULL reads unchecked
      {1, 2, plain, std::nullopt, true, true},   // Boolean field, not named
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    const CellPaint p = grid.cellPaint(grid.model()->index(c.row, c.column), c.state);
    EXPECT_EQ(p.background, c.background);
    EXPECT_EQ(p.checkBox, c.checkBox);
    EXPECT_EQ(p.checked, c.checked);
  }

  // A rule that reads a field the result lacks leaves the cell as it is.
  grid.setColourHook([](const RecordView& row, int, int, CellState) -> std::optional<QColor> {
    if (row.FieldByName(QStringLiteral("KhongCo")).AsInteger() > 0) return Qt::red;
    return Qt::blue;
  });
  EXPECT_EQ(grid.cellPaint(grid.model()->index(0, 0), {}).background, std::nullopt);
}

TEST_F(GridTest, RenderedCellsShowTheHookColourAndCheckBoxGlyphs) {
  grid.setColourRule([](const RecordView&, int recNo, int, CellState s) -> std::optional<Rgb> {
    if (recNo % 2 == 1 && s.notJustSelected()) return Rgb{192, 220, 192};
    return std::nullopt;
  });
  ds.setRecNo(2);  // the selected row is an even one: odd rows are plain to see
  grid.show();
  QApplication::processEvents();
  const QImage img = grid.viewport()->grab().toImage();

  auto cellRect = [&](int row, int column) { return grid.visualRect(grid.model()->index(row, column)); };
  // Record 3 is odd: its text cell is money green; record 2 is not.
  const QRect odd = cellRect(2, 0), even = cellRect(1, 0);
  EXPECT_EQ(QColor(img.pixel(odd.right() - 3, odd.top() + 2)), kMoneyGreen);
  EXPECT_NE(QColor(img.pixel(even.right() - 3, even.top() + 2)), kMoneyGreen);

  // Checked and unchecked boxes differ; each draws something on its background.
  auto cellImage = [&](int row, int column) { return img.copy(cellRect(row, column).adjusted(2, 2, -2, -2)); };
  const QImage checkedCell = cellImage(0, 1);    // Duyet 1
  const QImage uncheckedCell = cellImage(0, 2);  // NLTA false, same row and background
  EXPECT_NE(checkedCell, uncheckedCell);
  auto uniform = [](const QImage& i) {
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x)
        if (i.pixel(x, y) != i.pixel(0, 0)) return false;
    return true;
  };
  EXPECT_FALSE(uniform(checkedCell));
  EXPECT_FALSE(uniform(uncheckedCell)) << "an unchecked box is still a box";
}
