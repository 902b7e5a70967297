// The selected row stays readable and visible whatever the grid's colour
// rule paints: white text on the research grids' navy, and a frame on a row
// whose rule colour is the same selected or not (the summer course list).
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>

#include <algorithm>
#include <functional>

#include "client/data/gui/data_grid.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/extra_registration/rules.h"
#include "client/research/rules.h"
#include "gui_app.h"

using namespace qzv::client;
using qzv::Value;

namespace {

const QString kList = QStringLiteral("Select * from List");

struct GridReadability : ::testing::Test, WithGuiApp {
  ScriptedDataService svc;
  RemoteDataset ds{&svc, QStringLiteral("TList")};
  DataGrid grid;

  void SetUp() override {
    svc.answer(kList, makeResult({"TenHP", "Diem", "HocKy"},
                                 {{Value::text("HHHHHHHH"), Value::real(7), Value::integer(1)},
                                  {Value::text("HHHHHHHH"), Value::real(6), Value::integer(2)},
                                  {Value::text("HHHHHHHH"), Value::real(8), Value::integer(3)}}));
    ds.setCommandText(kList);
    ds.Open();
    grid.setDataset(&ds, {{"TenHP", "Tên HP", 160}, {"Diem", "Điểm", 60}});
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.resize(300, 160);
  }

  QImage cell(int row, int column) {
    grid.show();
    QApplication::processEvents();
    const QImage img = grid.viewport()->grab().toImage();
    return img.copy(grid.visualRect(grid.model()->index(row, column)));
  }
  static int count(const QImage& i, const std::function<bool(QColor)>& is) {
    int n = 0;
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x) n += is(QColor(i.pixel(x, y)));
    return n;
  }
  static bool light(QColor c) { return std::min({c.red(), c.green(), c.blue()}) > 200; }
  static bool dark(QColor c) { return std::max({c.red(), c.green(), c.blue()}) < 60; }
};

TEST_F(GridReadability, ResearchNavySelectionHasWhiteText) {
  grid.setColourRule([](const RecordView&, int recNo, int, CellState s) { return research::researchCellColour(recNo, s); });
  ds.setRecNo(2);
  grid.setFocusPolicy(Qt::NoFocus);  // the student is elsewhere: just selected, navy
  ASSERT_EQ(grid.cellPaint(grid.model()->index(1, 0), {true, false}).background, QColor(0, 0, 128));
  const QImage selected = cell(1, 0);
  EXPECT_GT(count(selected, [](QColor c) { return c == QColor(0, 0, 128); }), selected.width() * 4) << "navy";
  EXPECT_GT(count(selected, light), 10) << "the text is drawn light";
  EXPECT_EQ(count(selected, dark), 0) << "no dark text on navy";
}

TEST_F(GridReadability, SummerListFramesItsCurrentRow) {
  grid.setColourRule([](const RecordView& r, int, int, CellState s) { return extra::summerCourseColour(r, s); });
  ds.setRecNo(2);
  // Every row has a mark: grey whatever the state.
  EXPECT_TRUE(grid.cellPaint(grid.model()->index(1, 0), {true, false}).markCurrent);
  EXPECT_FALSE(grid.cellPaint(grid.model()->index(0, 0), {}).markCurrent);
  const QImage current = cell(1, 0), other = cell(0, 0);
  // The frame: the current row's cell border is dark, the others' grey.
  EXPECT_EQ(QColor(current.pixel(current.width() / 2, 1)), QColor(Qt::black));
  EXPECT_EQ(QColor(other.pixel(other.width() / 2, 1)), QColor(128, 128, 128));
}

TEST_F(GridReadability, AColumnIsNeverNarrowerThanItsTitle) {
  grid.setDataset(&ds, {{"TenHP", QStringLiteral("Đăng ký /Thi lại"), 40}, {"Diem", QStringLiteral("Điểm"), 60}});
  const QString title = QStringLiteral("Đăng ký /Thi lại");
  EXPECT_GE(grid.columnWidth(0), grid.horizontalHeader()->fontMetrics().horizontalAdvance(title));
  EXPECT_EQ(grid.columnWidth(1), 60) << "a wide enough column keeps its width";
}

}  // namespace

// A long course name is not cut while the last column has room to give.
TEST(GridFit, ACutTextColumnTakesSpareRoomBeforeTheLastStretches) {
  WithGuiApp app;
  ScriptedDataService svc;
  RemoteDataset ds{&svc, QStringLiteral("TList")};
  const QString name = QStringLiteral("Chuyên đề tự chọn 1 - Công nghệ phần mềm nâng cao (3)");
  svc.answer(kList, makeResult({"MaHP", "TenHP", "Diem"}, {{Value::text("CNTT311"), Value::text(name.toStdString()),
                                                             Value::real(7)}}));
  ds.setCommandText(kList);
  ds.Open();
  DataGrid grid;
  grid.horizontalHeader()->setStretchLastSection(true);
  grid.setDataset(&ds, {{"MaHP", "Mã HP", 80}, {"TenHP", "Tên HP", 120}, {"Diem", "Điểm", 60}});
  grid.resize(900, 200);
  grid.show();
  QApplication::processEvents();
  EXPECT_GE(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance(name)) << "the name is shown whole";
  EXPECT_GE(grid.columnWidth(2), 60) << "the last column keeps its width";
  // Narrow: back to the designed widths, nothing pushed out of view.
  grid.resize(240, 200);
  QApplication::processEvents();
  EXPECT_EQ(grid.columnWidth(1), 120);
}
