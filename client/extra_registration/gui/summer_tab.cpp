/*
 * Builds and drives the summer-term tab. The constructor lays out three read-only lists (courses,
 * registrations and cancelled courses), a time-of-day choice and the add and cancel buttons, then
 * routes the button clicks through w_.guarded. LoadHocHeClick first opens the lists, and it is the
 * only place that enables the button panel, after judging the registration window against the
 * server's clock. clear closes the lists and disables the panel again whenever S.TNganh closes.
 * Adding asks the server's check first, then asks for confirmation, inserts and reloads;
 * cancelling reloads both the registered and the cancelled lists.
 */
#include "client/extra_registration/gui/summer_tab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "client/app/gui/TFDangKy.h"
#include "client/app/gui/radio_group.h"
#include "client/app/session.h"
#include "client/app/session_rules.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/extra_registration/gui/tab_widgets.h"
#include "client/extra_registration/rules.h"
#include "client/extra_registration/statements.h"
#include "client/registration/confirmation.h"

namespace qzv::client {

using namespace extra;

SummerTab::SummerTab(TFDangKy& w)
    : QObject(&w),
      TChuongTrinhHe(&w.S.data, QStringLiteral("TChuongTrinhHe")),
      TKQDKHe(&w.S.data, QStringLiteral("TKQDKHe")),
      TDKHeDel(&w.S.data, QStringLiteral("TDKHeDel")),
      w_(w),
      S(w.S) {
  setObjectName("SummerTab");
  // The grids only display these lists; every change goes through statements run on S, so editing
  // inside the datasets is switched off.
  for (RemoteDataset* ds : {&TChuongTrinhHe, &TKQDKHe, &TDKHeDel}) ds->setReadOnly(true);
  build();
  // The load button belongs to the form w_; build only labels it and places it on this tab.
  connect(w_.LoadHocHe, &QPushButton::clicked, this, [this] { w_.guarded([this] { LoadHocHeClick(); }); });
  // Add and cancel show their own failures.
  connect(AddHe, &QPushButton::clicked, this, [this] { w_.guarded([this] { AddHeClick(); }); });
  connect(DelHe, &QPushButton::clicked, this, [this] { w_.guarded([this] { DelHeClick(); }); });
  // The header is rebuilt when the term row moves and when THeThong closes, so it follows the term
  // data both while it is present and after it goes away.
  connect(&S.THeThong, &RemoteDataset::afterScroll, this, &SummerTab::showSystem);
  connect(&S.THeThong, &RemoteDataset::afterClose, this, &SummerTab::showSystem);
  // The credit total is read from the current registered row, so it refreshes after every reload
  // and row move, and when clear closes the list.
  connect(&TKQDKHe, &RemoteDataset::afterScroll, this, &SummerTab::showCredits);
  connect(&TKQDKHe, &RemoteDataset::afterClose, this, &SummerTab::showCredits);
  // Every sign-in attempt closes the student's lists; the summer lists go
  // with them until the next load.
  connect(&S.TNganh, &RemoteDataset::afterClose, this, &SummerTab::clear);
  // Fills the header once for whatever THeThong holds now, because no signal fires for the state
  // it is already in.
  showSystem();
}

void SummerTab::build() {
  // The page hangs on w_.TabHocHe: a header line, then a horizontal splitter with the course list,
  // a narrow middle column for the time of day and the buttons, and a vertical splitter with
  // registered courses above cancelled ones.
  auto* page = new QVBoxLayout(w_.TabHocHe);
  page->setContentsMargins(2, 2, 2, 2);
  LHeader = new QLabel;
  LHeader->setObjectName("LHeaderHe");
  LHeader->setStyleSheet("color: navy; font-weight: bold;");
  page->addWidget(LHeader);

  auto* split = new QSplitter(Qt::Horizontal);
  split->setObjectName("SplitterHe");
  page->addWidget(split, 1);

  auto* left = new QWidget;
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  auto* note = new QLabel(QStringLiteral("Chú ý: Nhấn nút <Load Học phần> để đăng ký học phần Học kỳ Hè"));
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  top->addWidget(note, 1);
  w_.LoadHocHe->setText(QStringLiteral("Load Học phần"));
  w_.LoadHocHe->setToolTip(QStringLiteral("Load danh sách các học phần cần đăng ký học kỳ hè"));
  top->addWidget(w_.LoadHocHe);
  lv->addLayout(top);
  lv->addWidget(titleLabel(QStringLiteral("DANH SÁCH HỌC PHẦN")));
  DBGrid9 = gridNamed("DBGrid9");
  DBGrid9->setDataset(&TChuongTrinhHe, {{"TT", kNoTitle, 34},
                                        {"MaHP_SL", QStringLiteral("Mã HP (SL)"), 100},
                                        {"TenHP", QStringLiteral("Tên HP (TC)"), 230},
                                        {"Diem", QStringLiteral("Điểm"), 45}});
  // Needs the Diem and HocKy columns of the course rows; a course with a mark stays grey even when
  // selected.
  DBGrid9->setColourRule([](const RecordView& r, int, int, CellState s) { return summerCourseColour(r, s); });
  lv->addWidget(DBGrid9, 1);
  split->addWidget(left);

  auto* middle = new QWidget;
  middle->setMaximumWidth(150);
  auto* mv = new QVBoxLayout(middle);
  mv->setContentsMargins(2, 0, 2, 0);
  auto* hint = new QLabel(QStringLiteral("SV phải chọn lớp Sáng hay Chiều để tránh trùng TKB"));
  hint->setWordWrap(true);
  hint->setStyleSheet("color: red;");
  mv->addWidget(hint);
  Buoi = new RadioGroup(QStringLiteral("Chọn lớp"), 1);
  Buoi->setObjectName("Buoi");
  Buoi->addItem(QStringLiteral("Sáng"));
  Buoi->addItem(QStringLiteral("Chiều"));
  // Sáng is preselected, so an add made without touching the choice sends 1 through
  // timeOfDayValue.
  Buoi->setCurrentIndex(0);
  mv->addWidget(Buoi);
  PDKHe = new QWidget;
  PDKHe->setObjectName("PDKHe");
  auto* pv = new QVBoxLayout(PDKHe);
  AddHe = new QPushButton(QStringLiteral("Thêm"));
  AddHe->setObjectName("AddHe");
  DelHe = new QPushButton(QStringLiteral("Hủy"));
  DelHe->setObjectName("DelHe");
  pv->addWidget(AddHe);
  pv->addWidget(DelHe);
  // The panel and both buttons start disabled; only LoadHocHeClick turns them on, after the window
  // check.
  for (QWidget* c : {PDKHe, static_cast<QWidget*>(AddHe), static_cast<QWidget*>(DelHe)}) c->setEnabled(false);
  mv->addWidget(PDKHe);
  mv->addStretch(1);
  split->addWidget(middle);

  auto* right = new QSplitter(Qt::Vertical);
  right->setObjectName("SplitterHe2");
  auto* upper = new QWidget;
  auto* uv = new QVBoxLayout(upper);
  uv->setContentsMargins(0, 0, 0, 0);
  uv->addWidget(titleLabel(QStringLiteral("DANH SÁCH HỌC PHẦN ĐÃ ĐĂNG KÝ")));
  DBGrid11 = gridNamed("DBGrid11");
  DBGrid11->setDataset(&TKQDKHe, {{"TT", kNoTitle, 34},
                                  {"MaHP_SL", QStringLiteral("Mã HP (SL)"), 100},
                                  {"TenHP", QStringLiteral("Tên học phần"), 220},
                                  {"TenBuoi", QStringLiteral("Tên lớp"), 150},
                                  {"TrangThai", QStringLiteral("Trạng thái"), 70},
                                  {"NgayInsert", QStringLiteral("Ngày ĐK"), 130},
                                  {"HostName", QStringLiteral("Máy ĐK"), 110}});
  DBGrid11->setColourRule([](const RecordView& r, int recNo, int, CellState s) {
    // TrangThai 0 makes the row red regardless of selection; any other state gets the odd-row
    // stripe.
    return summerRegistrationColour(r.FieldByName(QStringLiteral("TrangThai")).AsInteger(), recNo, s);
  });
  uv->addWidget(DBGrid11, 1);
  auto* footer = new QHBoxLayout;
  footer->addWidget(new QLabel(QStringLiteral("      Tổng số tín chỉ đăng ký:")));
  LTongTC = new QLabel;
  LTongTC->setObjectName("LTongTC");
  LTongTC->setStyleSheet("font-weight: bold;");
  footer->addWidget(LTongTC);
  footer->addStretch(1);
  uv->addLayout(footer);
  right->addWidget(upper);
  auto* lower = new QWidget;
  auto* dv = new QVBoxLayout(lower);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->addWidget(titleLabel(QStringLiteral("DANH SÁCH CÁC HỌC PHẦN ĐÃ HỦY")));
  DBGrid10 = gridNamed("DBGrid10");
  DBGrid10->setDataset(&TDKHeDel, {{"TT", kNoTitle, 34},
                                   {"TenHP", QStringLiteral("Tên học phần"), 220},
                                   {"TenBuoi", QStringLiteral("Tên lớp"), 150},
                                   {"NgayInsert", QStringLiteral("Ngày ĐK"), 130},
                                   {"NgayDelete", QStringLiteral("Ngày hủy"), 130}});
  DBGrid10->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedRowColour(recNo, s); });
  dv->addWidget(DBGrid10, 1);
  right->addWidget(lower);
  // Registered and cancelled lists share the right-hand height 3:2.
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);
  split->addWidget(right);
  // Across the tab, the course list and the right side share width 3:5; the middle column (index
  // 1) keeps its default factor and is capped at 150 pixels wide.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(2, 5);
}

void SummerTab::showSystem() {
  RemoteDataset& h = S.THeThong;
  // Years, window dates and the credit maximum all come from the current THeThong row, but the
  // term name is always the fixed text " Hè ".
  LHeader->setText(QStringLiteral("Học kỳ: ") + QStringLiteral(" Hè ") + QStringLiteral("  Năm học:") +
                   fieldText(h, "NamHocHe") + QLatin1Char('-') + fieldText(h, "NamHocHe2") +
                   QStringLiteral("   Đăng ký từ ngày: ") + fieldText(h, "BatDauDangKyHeS") +
                   QStringLiteral("  Đến ngày: ") + fieldText(h, "KetThucDangKyHeS") +
                   QStringLiteral("  Nhiều nhất: ") + fieldText(h, "TinChiMax") + QStringLiteral(" Tín chỉ."));
}

void SummerTab::showCredits() { LTongTC->setText(fieldText(TKQDKHe, "TongTC")); }

void SummerTab::clear() {
  // All three lists close, and the buttons go off with them, so nothing from the previous student
  // can be added or cancelled before the next load.
  for (RemoteDataset* ds : {&TChuongTrinhHe, &TKQDKHe, &TDKHeDel}) ds->Close();
  for (QWidget* c : {PDKHe, static_cast<QWidget*>(AddHe), static_cast<QWidget*>(DelHe)}) c->setEnabled(false);
}

void SummerTab::LoadHocHeClick() {
  // With no student signed in, nothing loads and the buttons keep their current state.
  if (!S.hasStudent()) return;
  const QString maSV = S.MaSV();
  // The course list depends on the major chosen in w_.Nganh, sent as its item index; the
  // registrations are those of the summer year NamHocHe in the current term row.
  Session::reopen(TChuongTrinhHe, sql::summerCourses(maSV, w_.Nganh->currentIndex()));
  Session::reopen(TKQDKHe,
                  sql::summerRegistrations(maSV, S.THeThong.FieldByName(QStringLiteral("NamHocHe")).AsInteger()));
  Session::reopen(TDKHeDel, sql::summerCancelled(maSV));
  // By the server's clock at this load: a window that opened or closed
  // since sign-in shows on the next load.
  S.ThoiGianDKHe = windowOpen(dateTimeField(S.THeThong, "BatDauDangKyHe"), dateTimeField(S.THeThong, "KetThucDangKyHe"),
                              dateTimeField(S.TGetDateSrv, "GetDateSrv"));
  // A ReadOnly session can view the lists but never gets the buttons, even inside the window.
  const bool on = S.ThoiGianDKHe && !S.ReadOnly;
  for (QWidget* c : {PDKHe, static_cast<QWidget*>(AddHe), static_cast<QWidget*>(DelHe)}) c->setEnabled(on);
}

void SummerTab::AddHeClick() {
  try {
    // Nothing happens before a load or on an empty course list; the course added is the row
    // selected in DBGrid9.
    if (!TChuongTrinhHe.Active() || TChuongTrinhHe.IsEmpty()) return;
    const QString maSV = S.MaSV();
    const QString maHP = TChuongTrinhHe.FieldByName(QStringLiteral("MaHP")).AsString();
    // The check returns Error and NoiDung. Any Error above 0 shows NoiDung and stops before the
    // confirmation, so a refused course never reaches the insert.
    RemoteDataset& q = S.run(sql::summerCheck(maSV, maHP));
    if (q.FieldByName(QStringLiteral("Error")).AsInteger() > 0) {
      S.dialogs.message(q.FieldByName(QStringLiteral("NoiDung")).AsString());
      return;
    }
    // If the student declines, nothing is sent.
    if (!registration::confirm(S.Q, S.dialogs, registration::kSummerAdd)) return;
    // Buoi's item index becomes 1 or 2; HostName is stored with the registration and shows in the
    // "Máy ĐK" column.
    S.run(sql::summerAdd(maSV, maHP, timeOfDayValue(Buoi->currentIndex()), S.HostName));
    // The new registration appears in the registered list, and the row number is kept when it
    // still exists.
    reopenKeepingRow(TKQDKHe);
    // The counts in "Mã HP (SL)" change; the student keeps the place.
    reopenKeepingRow(TChuongTrinhHe);
  } catch (const DataError& e) {
    // A DataError from any step ends as a message; a failure after the insert skips the reloads
    // that follow it.
    S.dialogs.message(e.text());
  }
}

void SummerTab::DelHeClick() {
  try {
    if (!TKQDKHe.Active() || TKQDKHe.IsEmpty()) return;
    if (!registration::confirm(S.Q, S.dialogs, registration::kSummerCancel)) return;
    // The cancellation is by the ID of the selected registration row, not by student and course.
    S.run(sql::summerCancel(TKQDKHe.FieldByName(QStringLiteral("ID")).AsInteger()));
    // The row number is remembered before the reload. If it no longer exists, the cursor goes to
    // the last row instead. Example: with 5 rows, cancelling row 5 reloads 4 rows;
    // rowStillThere(5, 4) is false, so Last() selects row 4.
    const int recNo = TKQDKHe.RecNo();
    TKQDKHe.Close();
    TKQDKHe.Open();
    // An empty reloaded list gets no row set.
    if (!TKQDKHe.IsEmpty()) {
      if (rowStillThere(recNo, TKQDKHe.RecordCount()))
        TKQDKHe.setRecNo(recNo);
      else
        TKQDKHe.Last();
    }
    // The cancelled list gains the row and reopens at its start.
    TDKHeDel.Close();
    TDKHeDel.Open();
    // The course counts change with a cancellation just as they do with an add.
    reopenKeepingRow(TChuongTrinhHe);
  } catch (const DataError& e) {
    S.dialogs.message(e.text());
  }
}

}  // namespace qzv::client
