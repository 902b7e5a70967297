/*
 * Builds the four record tabs into the main window's pages and wires their widgets to datasets.
 * Five read-only datasets owned here hold the term's weeks, one week's timetable, one section's
 * term timetable, the graduation requirements and one requirement's electives; the results and
 * fees grids read the session's TKetQua. Signals drive the flow: moving the week list refreshes
 * the chooser and date labels, entering the timetable tab picks a week and opens its timetable,
 * and choosing a week or graduation row reopens the dataset that depends on it. weekChosen_ stops
 * enterTimetable from overriding a week the student picked, and reloadWeeks and clearStudent reset
 * it. exportCalendar reruns the week statement for every week into a separate dataset and saves
 * the iCalendar text.
 */
#include "client/records/gui/records_tabs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/app/gui/TFDangKy.h"
#include "client/app/session.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/data/gui/tab_helpers.h"
#include "client/records/calendar_export.h"
#include "client/records/rules.h"
#include "client/records/statements.h"

namespace qzv::client {
namespace {

using namespace records;

// Dates of the week bar without the midnight hour.
QString dateText(RemoteDataset& ds, const char* field) {
  // Empty text when the list is closed, has no rows or lacks the field, so the labels clear
  // instead of showing stale dates.
  const QString name = QString::fromLatin1(field);
  if (!ds.Active() || ds.IsEmpty() || !ds.hasField(name)) return {};
  const QDateTime d = ds.FieldByName(name).AsDateTime();
  // Keeps only the date part; a value that is not a valid date-time is shown as its raw text.
  return d.isValid() ? d.date().toString(QStringLiteral("dd/MM/yyyy")) : ds.FieldByName(name).AsString();
}

// The button starts without a parent; the layout it is added to takes it over.
QPushButton* button(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  return b;
}

// kNoTitle: the column shows no heading; an empty title shows the field's
// name.
const QString kExport = QStringLiteral("Xuất lịch (.ics)");

// Both grids show S.TKetQua with the same four leading columns; fees adds money and exam-sitting
// columns, otherwise the marks columns follow.
std::vector<GridColumn> resultColumns(bool fees) {
  std::vector<GridColumn> c = {{"TT", kNoTitle, 34},
                               {"TenLopHP", QStringLiteral("Lớp HP"), 110},
                               {"TenLop", QStringLiteral("Tên lớp"), 110},
                               {"TenHPs", QStringLiteral("Tên HP (TC)"), 230}};
  if (fees) {
    c.insert(c.end(), {{"HocPhi", QStringLiteral("Học phí"), 90},
                       {"DaNop", QStringLiteral("Đã nộp"), 90},
                       {"Buoi1", QStringLiteral("Buổi 1"), 60},
                       {"Ngay1", QStringLiteral("Ngày 1"), 130},
                       {"PhongThi1", QStringLiteral("Phòng thi 1"), 80},
                       {"Buoi2", QStringLiteral("Buổi 2"), 60},
                       {"Ngay2", QStringLiteral("Ngày 2"), 130}});
  } else {
    c.insert(c.end(), {{"BoPhan", QStringLiteral("Bộ phận"), 80},
                       {"Thi1", {}, 50},
                       {"Diem1", QStringLiteral("Điểm 1"), 60},
                       {"Thi2", {}, 50},
                       {"Diem2", QStringLiteral("Điểm 2"), 60},
                       {"DiemMax", QStringLiteral("Điểm max"), 70},
                       {"DiemChu", QStringLiteral("Điểm chữ"), 70},
                       {"DiemSo", QStringLiteral("Điểm số"), 60}});
  }
  return c;
}

// Shared by the requirements grid and the electives grid; the KQ column is what graduationColour
// reads.
std::vector<GridColumn> graduationColumns() {
  return {{"ID", QStringLiteral("TT"), 34},
          {"Ma", QStringLiteral("Mã"), 80},
          {"Ten", QStringLiteral("Tên"), 300},
          {"Loai", QStringLiteral("Loại"), 50},
          {"TCCan", QStringLiteral("TC cần"), 60},
          {"TCDat", QStringLiteral("TC đạt"), 60},
          {"KQ", {}, 40}};
}

}  // namespace

// The window is the QObject parent, so this object is deleted with it; each dataset is created on
// the session's data connection under its own name.
RecordsTabs::RecordsTabs(TFDangKy& w)
    : QObject(&w),
      TTKBTuan(&w.S.data, QStringLiteral("TTKBTuan")),
      TTKBSV(&w.S.data, QStringLiteral("TTKBSV")),
      TTKBGV(&w.S.data, QStringLiteral("TTKBGV")),
      TKQSV(&w.S.data, QStringLiteral("TKQSV")),
      TKQSVHPTC(&w.S.data, QStringLiteral("TKQSVHPTC")),
      w_(w),
      S(w.S) {
  setObjectName("RecordsTabs");
  // The same read-only flag holds for all five datasets.
  for (RemoteDataset* ds : {&TTKBTuan, &TTKBSV, &TTKBGV, &TKQSV, &TKQSVHPTC}) ds->setReadOnly(true);
  // Widgets must exist before the connects below, which take their pointers as senders.
  build();

  connect(&TTKBTuan, &RemoteDataset::afterScroll, this, &RecordsTabs::showWeek);
  // A closed week list also refreshes, so the chooser goes blank and the date labels empty.
  connect(&TTKBTuan, &RemoteDataset::afterClose, this, &RecordsTabs::showWeek);
  connect(&S.THocKy, &RemoteDataset::afterScroll, this, &RecordsTabs::showTerm);
  connect(&TKQSV, &RemoteDataset::afterScroll, this, [this] { w_.guarded([this] { graduationScrolled(); }); });
  // Electives belong to the requirement row they were listed for.
  connect(&TKQSV, &RemoteDataset::afterClose, this, [this] {
    TKQSVHPTC.Close();
    GHPTC->setVisible(false);
  });
  connect(w_.PageControl2, &QTabWidget::currentChanged, this, [this](int index) {
    // Only switching to the timetable page opens a week; other tabs load nothing here.
    if (w_.PageControl2->widget(index) == w_.TabSheet6) w_.guarded([this] { enterTimetable(); });
  });
  connect(DBLookupComboBox4, &QComboBox::activated, this,
          [this](int index) { w_.guarded([this, index] { weekChosen(index); }); });
  connect(BitBtn32, &QPushButton::clicked, this, &RecordsTabs::BitBtn32Click);
  connect(w_.XetTotNghiep, &QPushButton::clicked, this, [this] { w_.guarded([this] { XetTotNghiepClick(); }); });
  // Both export buttons, on the fees tab and the timetable bar, run the same export.
  for (QPushButton* b : {BXuatLich, BXuatLichThi})
    connect(b, &QPushButton::clicked, this, [this] { w_.guarded([this] { exportCalendar(); }); });
  // The term navigator of the timetable bar walks the same term list as the
  // header's.
  connect(TKBPrior, &QToolButton::clicked, this, [this] {
    if (S.THocKy.Active()) w_.guarded([this] { S.THocKy.Prior(); });
  });
  connect(TKBNext, &QToolButton::clicked, this, [this] {
    if (S.THocKy.Active()) w_.guarded([this] { S.THocKy.Next(); });
  });
  // Sets the chooser and labels to the state of the datasets at construction.
  showWeek();
  showTerm();
}

void RecordsTabs::build() {
  // Results: the photo button's bar over the marks.
  auto* results = new QVBoxLayout(w_.TabSheet4);
  results->setContentsMargins(2, 2, 2, 2);
  BitBtn4 = new QToolButton;
  BitBtn4->setObjectName("BitBtn4");
  BitBtn4->setIcon(BitBtn4->style()->standardIcon(QStyle::SP_DialogOpenButton));
  results->addWidget(BitBtn4, 0, Qt::AlignLeft);
  DBGrid2 = gridNamed("DBGrid2");
  // Results grid uses the marks columns; DBGrid3 below reads the same dataset with the fees
  // columns.
  DBGrid2->setDataset(&S.TKetQua, resultColumns(false));
  DBGrid2->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedColour(recNo, s); });
  results->addWidget(DBGrid2, 1);

  // Fees and exams: the same rows.
  auto* fees = new QVBoxLayout(w_.TabSheet5);
  fees->setContentsMargins(2, 2, 2, 2);
  BXuatLichThi = button("BXuatLichThi", kExport);
  fees->addWidget(BXuatLichThi, 0, Qt::AlignLeft);
  DBGrid3 = gridNamed("DBGrid3");
  DBGrid3->setDataset(&S.TKetQua, resultColumns(true));
  // Fee and paid amounts are shown as money.
  DBGrid3->setMoneyFields({QStringLiteral("HocPhi"), QStringLiteral("DaNop")});
  DBGrid3->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedColour(recNo, s); });
  fees->addWidget(DBGrid3, 1);

  auto* timetable = new QVBoxLayout(w_.TabSheet6);
  timetable->setContentsMargins(2, 2, 2, 2);
  timetable->addWidget(buildTimetable());
  auto* graduation = new QVBoxLayout(w_.TabSheet2);
  graduation->setContentsMargins(2, 2, 2, 2);
  graduation->addWidget(buildGraduation());
}

QWidget* RecordsTabs::buildTimetable() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Tuần thứ: ")));
  DBLookupComboBox4 = new QComboBox;
  DBLookupComboBox4->setObjectName("DBLookupComboBox4");
  // The chooser's model exposes four week columns; the closed combo shows column 0 (TuanID) while
  // the popup table shows all four.
  auto* weeks = new DatasetModel(&TTKBTuan,
                                 {{"TuanID", QStringLiteral("TuanID"), 60},
                                  {"Tuan0", QStringLiteral("Tuan0"), 50},
                                  {"Thu2", QStringLiteral("Thu2"), 130},
                                  {"Thu8", QStringLiteral("Thu8"), 130}},
                                 DBLookupComboBox4);
  auto* list = new QTableView;
  list->verticalHeader()->setVisible(false);
  list->horizontalHeader()->setVisible(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setMinimumWidth(400);
  DBLookupComboBox4->setModel(weeks);
  DBLookupComboBox4->setView(list);
  DBLookupComboBox4->setModelColumn(0);
  DBLookupComboBox4->setMaxVisibleItems(20);
  DBLookupComboBox4->setMinimumWidth(80);
  // Widths are set after setView, when the view has been given the combo's model and its columns
  // exist.
  list->setColumnWidth(0, 60);
  list->setColumnWidth(1, 50);
  list->setColumnWidth(2, 140);
  list->setColumnWidth(3, 140);
  bar->addWidget(DBLookupComboBox4);
  bar->addSpacing(12);
  bar->addWidget(new QLabel(QStringLiteral("Từ: ")));
  LThu2 = new QLabel;
  LThu2->setObjectName("LThu2");
  bar->addWidget(LThu2);
  bar->addSpacing(12);
  bar->addWidget(new QLabel(QStringLiteral("Đến: ")));
  LThu8 = new QLabel;
  LThu8->setObjectName("LThu8");
  bar->addWidget(LThu8);
  bar->addSpacing(24);
  BXuatLich = button("BXuatLich", kExport);
  bar->addWidget(BXuatLich);
  bar->addStretch(1);
  LHocKyTKB = new QLabel;
  LHocKyTKB->setObjectName("LHocKyTKB");
  bar->addWidget(LHocKyTKB);
  TKBPrior = new QToolButton;
  TKBPrior->setObjectName("TKBPrior");
  TKBPrior->setArrowType(Qt::LeftArrow);
  TKBNext = new QToolButton;
  TKBNext->setObjectName("TKBNext");
  TKBNext->setArrowType(Qt::RightArrow);
  bar->addWidget(TKBPrior);
  bar->addWidget(TKBNext);
  v->addLayout(bar);

  auto* split = new QSplitter(Qt::Vertical);
  split->setObjectName("Splitter6");
  DBGrid4 = gridNamed("DBGrid4");
  DBGrid4->setDataset(&TTKBSV, {{"TT", kNoTitle, 34},
                                {"KeHoachID", QStringLiteral("KHID"), 60},
                                {"TenHPS", QStringLiteral("Tên HP (SL)"), 260},
                                {"Thu", QStringLiteral("Thứ"), 40},
                                {"Buois", QStringLiteral("Buổi"), 60},
                                {"Ngays", QStringLiteral("Ngày"), 130},
                                {"Tiet", QStringLiteral("Tiết"), 50},
                                {"Phongs", QStringLiteral("Phòng"), 70},
                                {"TenGV", QStringLiteral("Giảng viên"), 160}});
  DBGrid4->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedColour(recNo, s); });
  split->addWidget(DBGrid4);

  auto* lower = new QWidget;
  auto* h = new QHBoxLayout(lower);
  h->setContentsMargins(0, 0, 0, 0);
  BitBtn32 = button("BitBtn32", QStringLiteral("TKB HP "));
  BitBtn32->setIcon(BitBtn32->style()->standardIcon(QStyle::SP_BrowserReload));
  h->addWidget(BitBtn32, 0, Qt::AlignTop);
  GTKBGV = gridNamed("GTKBGV");
  GTKBGV->setDataset(&TTKBGV, {{"TT", kNoTitle, 34},
                               {"TenLop", QStringLiteral("Lớp"), 120},
                               {"TenHP", QStringLiteral("Học phần"), 220},
                               {"Thu", QStringLiteral("Thứ"), 40},
                               {"Ngay", QStringLiteral("Ngày"), 130},
                               {"TenBuoi", QStringLiteral("Buổi"), 60},
                               {"Tiet", QStringLiteral("Số tiết"), 50},
                               {"Phong", QStringLiteral("Phòng"), 70}});
  // sectionColour drops the stripe on any selected state, where stripedColour keeps it unless the
  // cell is just selected.
  GTKBGV->setColourRule([](const RecordView&, int recNo, int, CellState s) { return sectionColour(recNo, s); });
  h->addWidget(GTKBGV, 1);
  split->addWidget(lower);
  // The week grid gets three parts of the height to the section grid's two.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  v->addWidget(split, 1);
  return page;
}

QWidget* RecordsTabs::buildGraduation() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  // The window owns this button; adding it here only moves it into this bar.
  bar->addWidget(w_.XetTotNghiep);
  bar->addSpacing(12);
  bar->addWidget(new QLabel(QStringLiteral(" Các học phần ")));
  auto* legend = new QLabel(QStringLiteral(" màu tím (có KQ=0) "));
  legend->setObjectName("LMauTim");
  legend->setAutoFillBackground(true);
  // Same colour as kFuchsia, which graduationColour gives rows with KQ = 0.
  legend->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 255);"));
  bar->addWidget(legend);
  bar->addWidget(new QLabel(QStringLiteral("là các học phần còn nợ, chưa thể tốt nghiệp của sinh viên")));
  bar->addStretch(1);
  v->addLayout(bar);

  auto* split = new QSplitter(Qt::Vertical);
  split->setObjectName("Splitter2TN");
  DBGrid6 = gridNamed("DBGrid6", false);
  DBGrid6->setDataset(&TKQSV, graduationColumns());
  DBGrid6->setColourRule([](const RecordView& r, int, int, CellState s) { return graduationColour(r, s); });
  split->addWidget(DBGrid6);
  auto* lower = new QWidget;
  auto* lv = new QVBoxLayout(lower);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->addWidget(titleLabel(QStringLiteral("CÁC HỌC PHẦN TỰ CHỌN")));
  GHPTC = gridNamed("GHPTC", false);
  GHPTC->setDataset(&TKQSVHPTC, graduationColumns());
  GHPTC->setColourRule([](const RecordView& r, int, int, CellState s) { return graduationColour(r, s); });
  // Hidden until a requirement row that lists electives becomes current.
  GHPTC->setVisible(false);
  lv->addWidget(GHPTC, 1);
  split->addWidget(lower);
  // The electives keep rows enough to read, also before their list shows.
  lower->setMinimumHeight(160);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  v->addWidget(split, 1);
  return page;
}

void RecordsTabs::showWeek() {
  {
    // Signals are blocked while the chooser follows the dataset, so the sync emits nothing from
    // the combo.
    const QSignalBlocker block(DBLookupComboBox4);
    // RecNo is 1-based and the combo index 0-based: record 3 shows as index 2; a closed list gives
    // -1, an empty chooser.
    DBLookupComboBox4->setCurrentIndex(TTKBTuan.Active() ? TTKBTuan.RecNo() - 1 : -1);
  }
  LThu2->setText(dateText(TTKBTuan, "Thu2"));
  LThu8->setText(dateText(TTKBTuan, "Thu8"));
}

void RecordsTabs::showTerm() {
  RemoteDataset& t = S.THocKy;
  // Reads "Học kỳ: <HocKy>  Năm học: <NamHoc>-<NamHoc2>" from the current term row.
  LHocKyTKB->setText(QStringLiteral("Học kỳ: ") + fieldText(t, "HocKy") + QStringLiteral("  Năm học: ") + fieldText(t, "NamHoc") +
                     QLatin1Char('-') + fieldText(t, "NamHoc2"));
}

void RecordsTabs::reloadWeeks() {
  // A new term forgets the student's pick, so the next tab entry chooses the current week again.
  weekChosen_ = false;
  try {
    Session::reopen(TTKBTuan, records::sql::weeks(S.HocKys, S.NamHocs));
  } catch (const std::exception&) {
    // A term change reports nothing; the list stays empty.
  }
}

void RecordsTabs::enterTimetable() {
  // Needs both the week list and a signed-in student; otherwise the tab stays as it is.
  if (!TTKBTuan.Active() || !S.hasStudent()) return;
  // Chooses a week only when the student has not picked one and the list rests on its first row,
  // so re-entering the tab keeps a week already moved to.
  if (!weekChosen_ && TTKBTuan.RecNo() == 1) {
    std::vector<qint64> markers;
    for (int r = 1; r <= TTKBTuan.RecordCount(); ++r)
      markers.push_back(TTKBTuan.record(r).FieldByName(QStringLiteral("Tuan0")).AsInteger());
    // weekToOpen answers a 0-based position and setRecNo takes 1-based: markers {0, 1} on a
    // Saturday (weekday 6) want 1, position 1, record 2; no fitting week leaves record 1.
    if (auto at = weekToOpen(S.clock.weekday(), markers)) TTKBTuan.setRecNo(*at + 1);
  }
  // Opens the week only while TTKBSV is closed, so repeated entries do not reload it; clearStudent
  // closes it for the next student.
  if (!TTKBSV.Active() && !TTKBTuan.IsEmpty())
    Session::reopen(TTKBSV, records::sql::weekTimetable(S.MaSV(), S.HocKys, S.NamHocs,
                                                        TTKBTuan.FieldByName(QStringLiteral("TuanID")).AsInteger()));
}

void RecordsTabs::weekChosen(int index) {
  // Rejects -1 and positions past the list before touching the dataset.
  if (!TTKBTuan.Active() || index < 0 || index >= TTKBTuan.RecordCount()) return;
  // The pick is kept even without a student, so a later enterTimetable respects it.
  weekChosen_ = true;
  // Moving the record fires afterScroll, which updates the chooser and date labels.
  TTKBTuan.setRecNo(index + 1);
  if (!S.hasStudent()) return;
  // Unlike enterTimetable, always reopens, since the week has changed.
  Session::reopen(TTKBSV, records::sql::weekTimetable(S.MaSV(), S.HocKys, S.NamHocs,
                                                      TTKBTuan.FieldByName(QStringLiteral("TuanID")).AsInteger()));
}

void RecordsTabs::BitBtn32Click() {
  if (!TTKBSV.Active()) return;
  // A week without classes has no section: the last one shown goes.
  if (TTKBSV.IsEmpty()) {
    TTKBGV.Close();
    return;
  }
  // Errors are swallowed; a refused statement leaves the grid empty.
  try {
    const QString idcb = TTKBSV.FieldByName(QStringLiteral("IDCB")).AsString();
    const qint64 keHoachID = TTKBSV.FieldByName(QStringLiteral("KeHoachID")).AsInteger();
    // The statement takes year before term and filters the section's rows by KeHoachID.
    Session::reopen(TTKBGV, records::sql::sectionTimetable(S.NamHocs, S.HocKys, idcb, keHoachID));
  } catch (const std::exception&) {
  }
}

void RecordsTabs::XetTotNghiepClick() {
  // The code box's text as it stands: editing it disabled this button.
  Session::reopen(TKQSV, records::sql::graduation(w_.EMaSV->text()));
}

void RecordsTabs::graduationScrolled() {
  // Closes electives when there is no current row or its Loai is below 2, the threshold
  // listsElectives applies.
  if (!TKQSV.Active() || TKQSV.IsEmpty() || !listsElectives(TKQSV.FieldByName(QStringLiteral("Loai")).AsInteger())) {
    TKQSVHPTC.Close();
    GHPTC->setVisible(false);
    return;
  }
  // Shown first: a refused statement leaves the grid empty, not stale.
  GHPTC->setVisible(true);
  // The requirement's Ma is passed as an integer with the code box text.
  Session::reopen(TKQSVHPTC, records::sql::graduationElectives(w_.EMaSV->text(),
                                                               TKQSV.FieldByName(QStringLiteral("Ma")).AsInteger()));
}

void RecordsTabs::clearStudent() {
  // TTKBTuan stays open because it belongs to the term, not to the student.
  for (RemoteDataset* ds : {&TTKBSV, &TTKBGV, &TKQSVHPTC, &TKQSV}) ds->Close();
  GHPTC->setVisible(false);
  // The next student's timetable opens on the week in progress again.
  weekChosen_ = false;
  // Rewinding to record 1 lets enterTimetable's first-row check pick the current week for the next
  // student.
  if (TTKBTuan.Active() && !TTKBTuan.IsEmpty()) TTKBTuan.First();
}

void RecordsTabs::afterSignIn() {
  // On any other tab, enterTimetable waits for the switch to the timetable page.
  if (w_.PageControl2->currentWidget() == w_.TabSheet6) enterTimetable();
}

void RecordsTabs::exportCalendar() {
  // Export needs the student and the term's week list; without them only a message is shown.
  if (!S.hasStudent() || !TTKBTuan.Active()) {
    S.dialogs.message(QStringLiteral("Hãy đăng nhập để xuất lịch học và lịch thi của học kỳ."));
    return;
  }
  const QString maSV = S.MaSV();
  const auto path = S.dialogs.saveFile(kExport, QStringLiteral("Lịch iCalendar (*.ics)"),
                                       suggestedFileName(maSV, S.HocKys, S.NamHocs));
  // A cancelled dialog (no value) or an empty path ends the export silently.
  if (!path || path->isEmpty()) return;

  TermCalendar cal;
  // The first arg fills %1 to %3 with code, term and year; the second fills %4 with the year plus
  // one.
  cal.title = QStringLiteral("TKB %1 HK%2 %3-%4").arg(maSV, S.HocKys, S.NamHocs).arg(S.NamHocs.toInt() + 1);
  cal.stamp = S.clock.now();
  // Every week of the term, through the same statement as the week grid.
  RemoteDataset week(&S.data, QStringLiteral("TTKBSV_Xuat"));
  week.setReadOnly(true);
  for (int r = 1; r <= TTKBTuan.RecordCount(); ++r) {
    const qint64 tuanID = TTKBTuan.record(r).FieldByName(QStringLiteral("TuanID")).AsInteger();
    step(QStringLiteral("FC_TKB_SV: "),
         [&] { Session::reopen(week, records::sql::weekTimetable(maSV, S.HocKys, S.NamHocs, tuanID)); });
    // Rows that meetingOf rejects (no date) are dropped; each week's rows append in list order.
    for (int i = 1; i <= week.RecordCount(); ++i)
      if (auto m = meetingOf(week.record(i))) cal.meetings.push_back(*m);
  }
  // Exams come from the results rows only when TKetQua is open; each row adds only its sittings
  // that have a date.
  if (S.TKetQua.Active())
    for (int i = 1; i <= S.TKetQua.RecordCount(); ++i)
      for (const ExamSitting& e : examsOf(S.TKetQua.record(i))) cal.exams.push_back(e);

  const QByteArray bytes = icsText(cal);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
  // leaves an existing file as it was.
  QSaveFile file(*path);
  // A short write counts as failure; any failure becomes a DataError carrying the file's error
  // text.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw DataError(QStringLiteral("Xuất lịch: ") + file.errorString());
  // Reports the path, then on a new line the counts of class meetings and exam sittings written.
  S.dialogs.message(QStringLiteral("Đã lưu lịch học kỳ vào tệp %1\r%2 buổi học, %3 buổi thi.")
                        .arg(*path)
                        .arg(cal.meetings.size())
                        .arg(cal.exams.size()));
}

}  // namespace qzv::client
