/*
 * Fills the main form's TabNLTA page with a second tab widget: a page with plans, registration,
 * converted marks and conversion table, and a page for the announcement. Four read-only datasets
 * feed the grids. Moving across the plans drives everything else: it sets the two buttons through
 * englishOffer, reloads the student's registration for that plan and the conversion table, and
 * redraws the announcement. Opening the student record loads the registrations only for students
 * whose NLTA is positive, and closing it drops the plans and results. Register and cancel check
 * and write through the session, then reopen both lists on their rows.
 */
#include "client/extra_registration/gui/english_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "client/app/gui/TFDangKy.h"
#include "client/app/session.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/extra_registration/gui/tab_widgets.h"
#include "client/extra_registration/rules.h"
#include "client/extra_registration/statements.h"
#include "client/registration/confirmation.h"

namespace qzv::client {

using namespace extra;

// All four datasets share the session's data connection and are named for lookup. The form is the
// QObject parent, so this object lives as long as the form.
EnglishTab::EnglishTab(TFDangKy& w)
    : QObject(&w),
      TKeHoachNLTA(&w.S.data, QStringLiteral("TKeHoachNLTA")),
      TBangDiemNLTA(&w.S.data, QStringLiteral("TBangDiemNLTA")),
      TQuiDoi(&w.S.data, QStringLiteral("TQuiDoi")),
      TKetQuaNLTA(&w.S.data, QStringLiteral("TKetQuaNLTA")),
      w_(w),
      S(w.S) {
  setObjectName("EnglishTab");
  // The grids here are for viewing only; every change goes through a session statement.
  for (RemoteDataset* ds : {&TKeHoachNLTA, &TBangDiemNLTA, &TQuiDoi, &TKetQuaNLTA}) ds->setReadOnly(true);
  build();
  // Each time the tab becomes current, the plans are queried afresh through tabShown.
  connect(w_.PageControl2, &QTabWidget::currentChanged, this, [this](int index) {
    if (w_.PageControl2->widget(index) == w_.TabNLTA) w_.guarded([this] { tabShown(); });
  });
  // Two handlers on the same signal run in the order connected, so the buttons and registration
  // are updated before the announcement is redrawn. Only the first goes through guarded.
  connect(&TKeHoachNLTA, &RemoteDataset::afterScroll, this, [this] { w_.guarded([this] { planScrolled(); }); });
  connect(&TKeHoachNLTA, &RemoteDataset::afterScroll, this, &EnglishTab::showAnnouncement);
  connect(&TKeHoachNLTA, &RemoteDataset::afterClose, this, &EnglishTab::showAnnouncement);
  connect(AddNLTA, &QPushButton::clicked, this, [this] { w_.guarded([this] { AddNLTAClick(); }); });
  connect(DelNLTA, &QPushButton::clicked, this, [this] { w_.guarded([this] { DelNLTAClick(); }); });
  connect(LoadKQ, &QPushButton::clicked, this, [this] { w_.guarded([this] { LoadKQClick(); }); });
  connect(&S.TLLSV, &RemoteDataset::afterOpen, this, [this] { w_.guarded([this] { studentLoaded(); }); });
  // The student record closes for every sign-in attempt: the previous
  // student's test lists go with it.
  connect(&S.TLLSV, &RemoteDataset::afterClose, this, [this] {
    // Only the plans and results are closed here; the registration and conversion datasets stay as
    // they were. Both buttons are turned off because no plan row remains.
    for (RemoteDataset* ds : {&TKeHoachNLTA, &TKetQuaNLTA}) ds->Close();
    AddNLTA->setEnabled(false);
    DelNLTA->setEnabled(false);
  });
}

// Layout: a vertical splitter with the plans grid above a row made of the button column and the
// registration grid, over a horizontal splitter holding the results (with LoadKQ) and the
// conversion table.
void EnglishTab::build() {
  auto* outer = new QVBoxLayout(w_.TabNLTA);
  outer->setContentsMargins(2, 2, 2, 2);
  PageNLTA = new QTabWidget;
  PageNLTA->setObjectName("PageNLTA");
  outer->addWidget(PageNLTA);

  auto* first = new QWidget;
  first->setObjectName("TabDangKyNLTA");
  auto* fv = new QVBoxLayout(first);
  fv->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Vertical);
  fv->addWidget(split);

  auto* top = new QWidget;
  auto* tv = new QVBoxLayout(top);
  tv->setContentsMargins(0, 0, 0, 0);
  tv->addWidget(titleLabel(QStringLiteral("KẾ HOẠCH KIỂM TRA NĂNG LỰC TIẾNG ANH ĐẦU KHÓA")));
  DBGrid12 = gridNamed("DBGrid12");
  DBGrid12->setDataset(&TKeHoachNLTA, {{"KeHoachID", QStringLiteral("ID"), 40},
                                       {"NamHoc", QStringLiteral("Năm"), 50},
                                       {"HocKy", QStringLiteral("Học kỳ"), 50},
                                       {"TSCauDoc", QStringLiteral("Câu đọc"), 60},
                                       {"MinDoc", QStringLiteral("Min đọc"), 60},
                                       {"TSCauNghe", QStringLiteral("Câu nghe"), 60},
                                       {"MinNghe", QStringLiteral("Min nghe"), 60},
                                       {"BatDau", QStringLiteral("Bắt đầu đăng ký"), 130},
                                       {"NgayThi", QStringLiteral("Ngày kiểm tra đầu tiên"), 140},
                                       {"KetThuc", QStringLiteral("Kết thúc hiển thị"), 130},
                                       {"SL", {}, 50}});
  DBGrid12->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedRowColour(recNo, s); });
  tv->addWidget(DBGrid12, 1);
  auto* row = new QHBoxLayout;
  auto* buttons = new QVBoxLayout;
  AddNLTA = new QPushButton(QStringLiteral("Đăng ký"));
  AddNLTA->setObjectName("AddNLTA");
  DelNLTA = new QPushButton(QStringLiteral("Hủy đăng ký"));
  DelNLTA->setObjectName("DelNLTA");
  // The buttons start disabled, and only planScrolled turns them on from a plan row.
  AddNLTA->setEnabled(false);
  DelNLTA->setEnabled(false);
  buttons->addWidget(AddNLTA);
  buttons->addWidget(DelNLTA);
  buttons->addStretch(1);
  row->addLayout(buttons);
  DBGrid13 = gridNamed("DBGrid13");
  DBGrid13->setDataset(&TBangDiemNLTA, {{"KeHoachID", QStringLiteral("ID"), 40},
                                        {"MaSV", QStringLiteral("Mã SV"), 80},
                                        {"HoTen", QStringLiteral("Họ tên"), 150},
                                        {"MaHP", QStringLiteral("Mã HP"), 70},
                                        {"TenHP", QStringLiteral("Tên HP"), 130},
                                        {"DatDoc", QStringLiteral("Đọc"), 45},
                                        {"TLDoc", QStringLiteral("Tỉ lệ đọc"), 60},
                                        {"DatNghe", QStringLiteral("Nghe"), 45},
                                        {"TLNghe", QStringLiteral("Tỉ lệ nghe"), 60},
                                        {"TLChung", QStringLiteral("Tỉ lệ chung"), 70},
                                        {"NgayThi", QStringLiteral("Ngày kiểm tra"), 130},
                                        {"Buoi", QStringLiteral("Buổi"), 50},
                                        {"CaThi", QStringLiteral("Ca"), 35},
                                        {"Phong", QStringLiteral("Phòng"), 90},
                                        {"GhiChu", QStringLiteral("Ghi chú"), 100}});
  DBGrid13->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedRowColour(recNo, s); });
  row->addWidget(DBGrid13, 1);
  tv->addLayout(row, 1);
  split->addWidget(top);

  auto* bottom = new QSplitter(Qt::Horizontal);
  auto* results = new QWidget;
  auto* rv = new QVBoxLayout(results);
  rv->setContentsMargins(0, 0, 0, 0);
  auto* rh = new QHBoxLayout;
  rh->addWidget(titleLabel(QStringLiteral("KẾT QUẢ CHUYỂN ĐIỂM")), 1);
  LoadKQ = new QPushButton(QStringLiteral("Load kết quả"));
  LoadKQ->setObjectName("LoadKQ");
  rh->addWidget(LoadKQ);
  rv->addLayout(rh);
  DBGrid14 = gridNamed("DBGrid14");
  DBGrid14->setDataset(&TKetQuaNLTA, {{"TT", kNoTitle, 34},
                                      {"TenLopHP", QStringLiteral("Lớp HP"), 110},
                                      {"TenHPs", QStringLiteral("Tên HP (TC)"), 180},
                                      {"Diem1", QStringLiteral("Điểm 1"), 55},
                                      {"DiemMax", QStringLiteral("Điểm max"), 65},
                                      {"DiemChu", QStringLiteral("Điểm chữ"), 65},
                                      {"DiemSo", QStringLiteral("Điểm số"), 60},
                                      {"HocPhi", QStringLiteral("Lệ phí"), 80},
                                      {"DaNop", QStringLiteral("Đã nộp"), 80},
                                      {"NgayInsert", QStringLiteral("Ngày KQ"), 130}});
  DBGrid14->setMoneyFields({QStringLiteral("HocPhi"), QStringLiteral("DaNop")});
  DBGrid14->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedRowColour(recNo, s); });
  rv->addWidget(DBGrid14, 1);
  bottom->addWidget(results);
  auto* rules = new QWidget;
  auto* qv = new QVBoxLayout(rules);
  qv->setContentsMargins(0, 0, 0, 0);
  qv->addWidget(titleLabel(QStringLiteral("QUI ĐỊNH QUI ĐỔI ĐIỂM")));
  DBGrid15 = gridNamed("DBGrid15");
  DBGrid15->setDataset(&TQuiDoi, {{"ID", {}, 40},
                                  {"MaxDoc", {}, 60},
                                  {"MaxNghe", {}, 60},
                                  {"MinTB", {}, 60},
                                  {"TA1", {}, 45},
                                  {"TA2", {}, 45},
                                  {"TA3", {}, 45},
                                  {"TA4", {}, 45}});
  DBGrid15->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedRowColour(recNo, s); });
  qv->addWidget(DBGrid15, 1);
  bottom->addWidget(rules);
  split->addWidget(bottom);
  PageNLTA->addTab(first, QStringLiteral("Đăng ký Kiểm tra năng lực Tiếng Anh đầu khóa"));

  ThongBao = new QTextEdit;
  ThongBao->setObjectName("ThongBaoNLTA");
  ThongBao->setReadOnly(true);
  PageNLTA->addTab(ThongBao, QStringLiteral("Thông báo"));
}

void EnglishTab::studentLoaded() {
  // A student without a positive NLTA value gets no registration list. The tab still builds its
  // widgets but loads nothing for them.
  if (!S.hasStudent() || S.TLLSV.FieldByName(QStringLiteral("NLTA")).AsInteger() <= 0) return;
  Session::reopen(TBangDiemNLTA, sql::englishRegistrations(S.MaSV()));
  // A student signing in while the tab is on screen sees the plans at once.
  if (w_.PageControl2->currentWidget() == w_.TabNLTA && w_.tabShown(w_.TabNLTA)) tabShown();
}

void EnglishTab::tabShown() {
  // Closing before setting the command text and opening makes every visit rerun the plan query, so
  // newly posted plans show.
  TKeHoachNLTA.Close();
  TKeHoachNLTA.setCommandText(sql::kEnglishPlans);
  TKeHoachNLTA.Open();
}

void EnglishTab::planScrolled() {
  if (!TKeHoachNLTA.Active() || TKeHoachNLTA.IsEmpty()) {
    AddNLTA->setEnabled(false);
    DelNLTA->setEnabled(false);
    return;
  }
  const qint64 dk = TKeHoachNLTA.FieldByName(QStringLiteral("DK")).AsInteger();
  // First pass with the registration unknown (nullopt): the buttons follow the plan's DK value and
  // the read-only flag alone. Without a student the method stops here, and the conversion table is
  // not loaded.
  EnglishOffer offer = englishOffer(S.ReadOnly, dk, std::nullopt);
  AddNLTA->setEnabled(offer.registerEnabled);
  DelNLTA->setEnabled(offer.cancelEnabled);
  if (!S.hasStudent()) return;
  // The registration list is narrowed to the current plan, so its emptiness tells whether the
  // student is already registered for it. This feeds the second englishOffer call.
  Session::reopen(TBangDiemNLTA, sql::englishRegistration(
                                     S.MaSV(), TKeHoachNLTA.FieldByName(QStringLiteral("KeHoachID")).AsInteger()));
  offer = englishOffer(S.ReadOnly, dk, !TBangDiemNLTA.IsEmpty());
  AddNLTA->setEnabled(offer.registerEnabled);
  DelNLTA->setEnabled(offer.cancelEnabled);
  // The conversion table is reread on every plan move with a student present.
  Session::reopen(TQuiDoi, sql::kEnglishConversion);
}

void EnglishTab::showAnnouncement() {
  // The plan's ThongBao text is shown as HTML or plain text, depending on what announcement()
  // decides.
  const Announcement a = announcement(fieldText(TKeHoachNLTA, "ThongBao"));
  if (a.html)
    ThongBao->setHtml(a.text);
  else
    ThongBao->setPlainText(a.text);
}

void EnglishTab::refresh() {
  reopenKeepingRow(TBangDiemNLTA);
  reopenKeepingRow(TKeHoachNLTA);
}

void EnglishTab::AddNLTAClick() {
  try {
    // Nothing happens when read-only, when there is no current plan or when no student is signed
    // in; the button may still be enabled in that state.
    if (S.ReadOnly || !TKeHoachNLTA.Active() || TKeHoachNLTA.IsEmpty() || !S.hasStudent()) return;
    const QString maSV = S.MaSV();
    const qint64 plan = TKeHoachNLTA.FieldByName(QStringLiteral("KeHoachID")).AsInteger();
    // The server check returns one row. A positive Error shows its NoiDung and stops before the
    // confirmation is asked.
    RemoteDataset& q = S.run(sql::englishCheck(maSV, plan));
    if (q.FieldByName(QStringLiteral("Error")).AsInteger() > 0) {
      S.dialogs.message(q.FieldByName(QStringLiteral("NoiDung")).AsString());
      return;
    }
    if (!registration::confirm(S.Q, S.dialogs, registration::kEnglishTestRegister)) return;
    S.run(sql::englishRegister(maSV, plan));
    refresh();
  } catch (const DataError& e) {
    S.dialogs.message(e.text());
  }
}

void EnglishTab::DelNLTAClick() {
  try {
    // Cancelling acts on the current registration row and takes the student code from that row,
    // not from the session. No server check row is read before the confirmation.
    if (S.ReadOnly || !TBangDiemNLTA.Active() || TBangDiemNLTA.IsEmpty()) return;
    if (!registration::confirm(S.Q, S.dialogs, registration::kEnglishTestCancel)) return;
    S.run(sql::englishCancel(TBangDiemNLTA.FieldByName(QStringLiteral("MaSV")).AsString(),
                             TBangDiemNLTA.FieldByName(QStringLiteral("KeHoachID")).AsInteger()));
    refresh();
  } catch (const DataError& e) {
    S.dialogs.message(e.text());
  }
}

void EnglishTab::LoadKQClick() {
  // Results load only on this button, never on sign-in or plan moves.
  if (!S.hasStudent()) return;
  Session::reopen(TKetQuaNLTA, sql::englishResults(S.MaSV()));
}

}  // namespace qzv::client
