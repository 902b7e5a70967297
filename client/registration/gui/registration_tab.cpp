/*
 * Builds the regular-term registration page and keeps its four action buttons and two reason
 * labels in step with the session's datasets. The constructor connects scroll, open and close
 * signals of the programme, section, registered and waiting lists to row rules. Those rules
 * consult the local rules in rules.h and, for an add, the server's check, then enable or disable
 * Thêm, Bớt, Đăng ký chờ and Rời danh sách chờ. Each click handler rechecks its own preconditions,
 * asks for a typed code, runs a procedure and reloads the lists it changed. Failures travel as
 * DataError carrying a step prefix, and the click handlers put "Cuối: " in front of that.
 */
#include "client/registration/gui/registration_tab.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <tuple>

#include "client/app/gui/TFDangKy.h"
#include "client/app/gui/radio_group.h"
#include "client/app/session.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/data/gui/tab_helpers.h"
#include "client/registration/confirmation.h"
#include "client/registration/grid_colours.h"
#include "client/registration/rules.h"
#include "client/registration/statements.h"

namespace qzv::client {
namespace {

using namespace registration;

}  // namespace

RegistrationTab::RegistrationTab(TFDangKy& w)
    : QObject(&w),
      TLopHocPhan(&w.S.data, QStringLiteral("TLopHocPhan")),
      TDSCho(&w.S.data, QStringLiteral("TDSCho")),
      w_(w),
      S(w.S) {
  setObjectName("RegistrationTab");
  // Both lists owned here are built on the session's data and made read-only, so their grids only
  // display them.
  TLopHocPhan.setReadOnly(true);
  TDSCho.setReadOnly(true);
  // The widgets must exist before the connections below refer to Cho, RoiCho and the labels.
  build();

  // Every row rule reports its own failures and lets the caller go on: a
  // failed add check must not stop sign-in from loading the other lists.
  auto guard = [this](void (RegistrationTab::*fn)()) { return [this, fn] { w_.guarded([&] { (this->*fn)(); }); }; };
  // Each new programme row reloads the sections planned for its course.
  connect(&S.TChuongTrinh, &RemoteDataset::afterScroll, this, guard(&RegistrationTab::programmeScrolled));
  connect(&TLopHocPhan, &RemoteDataset::afterScroll, this, guard(&RegistrationTab::sectionScrolled));
  connect(&S.TKQDK, &RemoteDataset::afterScroll, this, guard(&RegistrationTab::registeredScrolled));
  // Sections belong to the programme row they were loaded for.
  connect(&S.TChuongTrinh, &RemoteDataset::afterClose, &TLopHocPhan, &RemoteDataset::Close);
  connect(w_.Add, &QPushButton::clicked, this, guard(&RegistrationTab::AddClick));
  connect(w_.Del, &QPushButton::clicked, this, guard(&RegistrationTab::DelClick));
  connect(Cho, &QPushButton::clicked, this, guard(&RegistrationTab::ChoClick));
  connect(RoiCho, &QPushButton::clicked, this, guard(&RegistrationTab::RoiChoClick));
  // Opening the registered list reloads the waiting lists, and closing it closes them, so the two
  // stay tied together.
  connect(&S.TKQDK, &RemoteDataset::afterOpen, this, guard(&RegistrationTab::reloadWaiting));
  connect(&S.TKQDK, &RemoteDataset::afterClose, &TDSCho, &RemoteDataset::Close);
  // Unlike the row rules above, this one is connected without the guard; it calls only the local
  // leaveOffered rule.
  connect(&TDSCho, &RemoteDataset::afterScroll, this, &RegistrationTab::waitingScrolled);
  // A closed waiting list counts as empty, which turns Rời danh sách chờ off.
  connect(&TDSCho, &RemoteDataset::afterClose, this, &RegistrationTab::waitingScrolled);
  // The waiting-list buttons were offered to the student signed in then: a
  // new sign-in attempt or a changed password ends the offer (the next
  // verified sign-in reloads the sections and offers again).
  connect(&S.ReadOnly, &SessionFlag::assigned, this, [this](bool readOnly) {
    // Only the switch into read-only is handled here; re-enabling is left to the row rules.
    if (!readOnly) return;
    Cho->setEnabled(false);
    RoiCho->setEnabled(false);
  });
  // A closed section list leaves nothing to wait for.
  connect(&TLopHocPhan, &RemoteDataset::afterClose, Cho, [this] { Cho->setEnabled(false); });
  for (RemoteDataset* ds : {&S.THeThong}) {
    // The header lines are redrawn whenever THeThong scrolls or closes.
    connect(ds, &RemoteDataset::afterScroll, this, &RegistrationTab::showSystem);
    connect(ds, &RemoteDataset::afterClose, this, &RegistrationTab::showSystem);
  }
  connect(&S.TLLSV, &RemoteDataset::afterScroll, this, &RegistrationTab::showCredits);
  connect(&S.TLLSV, &RemoteDataset::afterClose, this, &RegistrationTab::showCredits);
  // rowChanged also redraws the credit total, so a change to the student record shows without a
  // scroll.
  connect(&S.TLLSV, &RemoteDataset::rowChanged, this, &RegistrationTab::showCredits);
  // Draws the header and credits once for whatever state the datasets are in at construction.
  showSystem();
  showCredits();
}

// Lays out a horizontal splitter. The programme grid goes on the left. The right side holds the
// header lines, then a vertical splitter with the section grid above the buttons, reason panel,
// registered grid, credit footer and waiting grid. Load, Add, Del and the two reason labels belong
// to the main window and are only placed here.
void RegistrationTab::build() {
  auto* page = new QHBoxLayout(w_.TabSheet3);
  page->setContentsMargins(2, 2, 2, 2);
  auto* split = new QSplitter(Qt::Horizontal);
  split->setObjectName("Splitter1");
  page->addWidget(split);

  // Left: the programme of the chosen major.
  auto* left = new QWidget;
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->addWidget(w_.Load);
  top->addWidget(titleLabel(QStringLiteral("CHƯƠNG TRÌNH ĐÀO TẠO")), 1);
  lv->addLayout(top);
  DBGrid7 = gridNamed("DBGrid7");
  DBGrid7->setDataset(&S.TChuongTrinh, {{"TT", kNoTitle, 34},
                                        {"MaHP", QStringLiteral("Mã HP"), 80},
                                        {"TenHP", QStringLiteral("Tên HP (TC)"), 250},
                                        {"Diem", QStringLiteral("Điểm"), 45}});
  // The column and row indexes are ignored; only the record and the selection state count.
  DBGrid7->setColourRule([](const RecordView& r, int, int, CellState s) { return programmeColour(r, s); });
  lv->addWidget(DBGrid7, 1);
  split->addWidget(left);

  // Right: the window's dates, the planned sections, the buttons and
  // reasons, the registered list and its credits.
  auto* right = new QWidget;
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  LHocKyDangKy = new QLabel;
  LHocKyDangKy->setObjectName("LHocKyDangKy");
  LDangKySom = new QLabel;
  LDangKySom->setObjectName("LDangKySom");
  LDangKyMuon = new QLabel;
  LDangKyMuon->setObjectName("LDangKyMuon");
  for (QLabel* l : {LHocKyDangKy, LDangKySom, LDangKyMuon}) {
    l->setStyleSheet("color: navy;");
    rv->addWidget(l);
  }
  rv->addWidget(titleLabel(QStringLiteral("DANH SÁCH HỌC PHẦN CÓ KẾ HOẠCH GIẢNG DẠY")));

  auto* vsplit = new QSplitter(Qt::Vertical);
  vsplit->setObjectName("Splitter2");
  DBGrid8 = gridNamed("DBGrid8");
  DBGrid8->setDataset(&TLopHocPhan, {{"TT", kNoTitle, 34},
                                     {"TenLopHP", QStringLiteral("Lớp HP"), 110},
                                     {"TenHP", QStringLiteral("Tên HP (TC)"), 220},
                                     {"SLS", QStringLiteral("SL"), 60},
                                     {"LopBuoi", QStringLiteral("Lớp (Buổi dự kiến)"), 160},
                                     {"GV", {}, 140}});
  DBGrid8->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedColour(recNo, s); });
  vsplit->addWidget(DBGrid8);

  auto* lower = new QWidget;
  auto* lov = new QVBoxLayout(lower);
  lov->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  auto* picture = new QToolButton;
  picture->setObjectName("BitBtn1");
  picture->setIcon(picture->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  bar->addWidget(picture);
  bar->addWidget(w_.Add);
  bar->addWidget(w_.Del);
  Cho = new QPushButton(QStringLiteral("Đăng ký chờ"));
  Cho->setObjectName("Cho");
  Cho->setEnabled(false);
  bar->addWidget(Cho);
  PanelLoi = new QWidget;
  PanelLoi->setObjectName("PanelLoi");
  PanelLoi->setMinimumHeight(64);
  // The reason labels are positioned by hand inside PanelLoi rather than by a layout, so the
  // panel's resize events set their geometry through eventFilter.
  w_.LoiThem->setParent(PanelLoi);
  w_.LoiBot->setParent(PanelLoi);
  PanelLoi->installEventFilter(this);
  bar->addWidget(PanelLoi, 1);
  lov->addLayout(bar);
  lov->addWidget(titleLabel(QStringLiteral("DANH SÁCH HỌC PHẦN ĐÃ ĐĂNG KÝ")));
  DBGrid1 = gridNamed("DBGrid1");
  DBGrid1->setDataset(&S.TKQDK, {{"TT", kNoTitle, 34},
                                 {"TenLopHP", QStringLiteral("Mã Lớp HP"), 110},
                                 {"TenHPS", QStringLiteral("Tên học phần"), 220},
                                 {"TenLopS", QStringLiteral("Tên lớp"), 90},
                                 {"NgayInsert", QStringLiteral("Ngày Insert"), 130},
                                 {"TenTrangThai", QStringLiteral("Trạng thái"), 70},
                                 {"Duyet", QStringLiteral("CVHT"), 45},
                                 {"USDuyet", QStringLiteral("Ngày"), 130},
                                 {"CT", QStringLiteral("Chính thức"), 70}});
  // Duyet is drawn as a checkbox instead of its raw value.
  DBGrid1->setCheckBoxFields({QStringLiteral("Duyet")});
  DBGrid1->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedColour(recNo, s); });
  lov->addWidget(DBGrid1, 1);
  auto* footer = new QHBoxLayout;
  footer->addWidget(new QLabel(QStringLiteral("Tổng số tín chỉ đăng ký:")));
  LTCDK = new QLabel;
  LTCDK->setObjectName("LTCDK");
  QFont bold = LTCDK->font();
  bold.setBold(true);
  LTCDK->setFont(bold);
  footer->addWidget(LTCDK);
  footer->addStretch(1);
  lov->addLayout(footer);
  auto* waitBar = new QHBoxLayout;
  waitBar->addWidget(titleLabel(QStringLiteral("DANH SÁCH CHỜ")), 1);
  RoiCho = new QPushButton(QStringLiteral("Rời danh sách chờ"));
  RoiCho->setObjectName("RoiCho");
  RoiCho->setEnabled(false);
  waitBar->addWidget(RoiCho);
  lov->addLayout(waitBar);
  DBGridCho = gridNamed("DBGridCho");
  DBGridCho->setDataset(&TDSCho, {{"TT", kNoTitle, 34},
                                  {"TenLopHP", QStringLiteral("Lớp HP"), 110},
                                  {"TenHPS", QStringLiteral("Tên học phần"), 220},
                                  {"ViTri", QStringLiteral("Thứ tự chờ"), 70},
                                  {"TenTrangThai", QStringLiteral("Trạng thái"), 90},
                                  {"LyDo", QStringLiteral("Lý do"), 300}});
  DBGridCho->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedColour(recNo, s); });
  lov->addWidget(DBGridCho);
  vsplit->addWidget(lower);
  // The sections take 2 parts of the height and the lower block takes 3.
  vsplit->setStretchFactor(0, 2);
  vsplit->setStretchFactor(1, 3);
  rv->addWidget(vsplit, 1);
  split->addWidget(right);
  // The programme shows its marks without scrolling.
  split->setSizes({470, 1130});
  // When the window grows, the right side takes 5 parts to the left side's 2.
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 5);
  // Places the reason labels once now, before any resize event arrives.
  layoutReasons();
}

bool RegistrationTab::eventFilter(QObject* o, QEvent* e) {
  // The event is never consumed; the base filter's answer is returned, so PanelLoi still handles
  // its own resize.
  if (o == PanelLoi && e->type() == QEvent::Resize) layoutReasons();
  return QObject::eventFilter(o, e);
}

void RegistrationTab::layoutReasons() {
  // A 301-pixel panel gives LoiThem 151 pixels at x 0 and LoiBot 150 pixels at x 151; both take
  // the panel's full height.
  const auto [add, drop] = reasonWidths(PanelLoi->width());
  w_.LoiThem->setGeometry(0, 0, add, PanelLoi->height());
  w_.LoiBot->setGeometry(add, 0, drop, PanelLoi->height());
}

// The major is the combo's row index, passed unchanged to the section and add-check statements.
int RegistrationTab::major() const { return w_.Nganh->currentIndex(); }

void RegistrationTab::showSystem() {
  RemoteDataset& h = S.THeThong;
  // Each header line is rebuilt from THeThong fields: the semester, the two years, then the early
  // and late windows' dates.
  LHocKyDangKy->setText(QStringLiteral("Đăng ký học phần Học kỳ: ") + fieldText(h, "HocKyDangKy") +
                        QStringLiteral("  Năm học: ") + fieldText(h, "NamHocDangKy") + QLatin1Char('-') +
                        fieldText(h, "NamHocDangKy2"));
  LDangKySom->setText(QStringLiteral("Đăng ký Sớm và Bình thường từ ngày:  ") + fieldText(h, "BatDauDangKyS") +
                      QStringLiteral("  Đến ngày: ") + fieldText(h, "KetThucDangKy1S"));
  LDangKyMuon->setText(QStringLiteral("Đăng ký Muộn từ ngày: ") + fieldText(h, "BatDauDangKy1S") +
                       QStringLiteral("  Đến ngày: ") + fieldText(h, "KetThucDangKyS") +
                       QStringLiteral("  (Chỉ cho phép THÊM↓hoặc BỚT↑ lớp học phần chưa học)"));
}

void RegistrationTab::showCredits() { LTCDK->setText(fieldText(S.TLLSV, "TCDK")); }

void RegistrationTab::programmeScrolled() {
  // In read-only mode nothing is offered: the sections close and both Thêm and Bớt are disabled.
  if (S.ReadOnly) {
    TLopHocPhan.Close();
    w_.Add->setEnabled(false);
    w_.Del->setEnabled(false);
    return;
  }
  // Without the student record there is nothing to ask, so the labels stay as they were.
  if (!S.TLLSV.Active()) return;
  // While sections load, the reason reads "..." and Thêm is off; sectionScrolled replaces both
  // once a section row exists.
  w_.LThem->setText(kLoading);
  w_.Add->setEnabled(false);
  if (S.TChuongTrinh.IsEmpty()) {
    // No course selected: the previous course's sections must not stay on
    // offer.
    TLopHocPhan.Close();
    return;
  }
  // Sections are queried by the selected row's MaHP, the student and the major index.
  Session::reopen(TLopHocPhan,
                  sql::sections(S.TChuongTrinh.FieldByName(QStringLiteral("MaHP")).AsString(), S.MaSV(), major()));
}

void RegistrationTab::sectionScrolled() {
  // An empty list keeps what the programme row set ("...", disabled).
  if (TLopHocPhan.IsEmpty()) return;
  // Every decision starts from a blank reason with Thêm and Cho off. The first refusal met below
  // sets the label and stops: the local section rules, then the registered list, then the server's
  // add check.
  w_.LThem->setText(QString());
  w_.Add->setEnabled(false);
  Cho->setEnabled(false);
  // When outside the window or without a programme row, both offers stay off and the reason stays
  // blank.
  if (S.ReadOnly || !S.ThoiGian || !S.TChuongTrinh.Active()) return;

  const auto f = [this](const char* name) { return TLopHocPhan.FieldByName(QString::fromLatin1(name)); };
  const QString maHP = f("MaHP").AsString();
  // Until the registered list is open, whether the course is held is not
  // known: no waiting offered, as no add.
  const bool held = !S.TKQDK.Active() || holdsCourse(S.TKQDK, maHP);
  // Cho is decided before the refusal below, because a full section is exactly a case that refusal
  // reports.
  Cho->setEnabled(waitOffered(S.ReadOnly, S.ThoiGian, S.TChuongTrinh.FieldByName(QStringLiteral("Diem")).AsFloat(),
                              S.TLLSV.FieldByName(QStringLiteral("SVLoai")).AsInteger(), f("TrangThai").AsInteger(),
                              f("SL").AsInteger(), f("SLMax").AsInteger(), held));
  if (auto reason = sectionRefusal(S.TChuongTrinh.FieldByName(QStringLiteral("Diem")).AsFloat(),
                                   S.TLLSV.FieldByName(QStringLiteral("SVLoai")).AsInteger(),
                                   f("TrangThai").AsInteger(), f("SL").AsInteger(), f("SLMax").AsInteger())) {
    w_.LThem->setText(*reason);
    return;
  }
  if (!S.TKQDK.Active()) return;
  // This is a prefix match on MaHP that counts case, the same test holdsCourse applies.
  if (S.TKQDK.Locate(QStringLiteral("MaHP"), maHP, {.caseInsensitive = false, .partialKey = true})) {
    w_.LThem->setText(kAlreadyRegistered);
    return;
  }
  const QString section = f("TenLopHP").AsString();
  // If the check fails, a DataError carrying the procedure name reaches the guard; Thêm then stays
  // off and the reason stays blank from the reset above.
  const AddVerdict verdict = step(QStringLiteral("Exec SP_HocPhanDK: "), [&] {
    RemoteDataset& q = S.run(sql::addCheck(S.MaSV(), section, major()));
    return addVerdict(q.FieldByName(QStringLiteral("Error")).AsInteger(),
                      q.FieldByName(QStringLiteral("NoiDung")).AsString());
  });
  w_.Add->setEnabled(verdict.enabled);
  w_.LThem->setText(verdict.reason);
}

void RegistrationTab::registeredScrolled() {
  // Nothing registered reads as an open row for the reason (a previous
  // row's must not stay), but there is nothing to drop.
  const bool empty = S.TKQDK.IsEmpty();
  // An empty list passes TrangThai 0, which dropOffer treats as open, so the old reason is cleared
  // to a blank; the !empty test still keeps Bớt off.
  const DropOffer offer =
      dropOffer(S.ReadOnly, S.ThoiGian, empty ? 0 : S.TKQDK.FieldByName(QStringLiteral("TrangThai")).AsInteger());
  w_.Del->setEnabled(offer.enabled && !empty);
  // A nullopt reason (read-only, or outside the window) leaves LBot's earlier text.
  if (offer.reason) w_.LBot->setText(*offer.reason);
}

void RegistrationTab::refresh() {
  // The row number is taken before Close. After reopening, row 7 is restored only if the list
  // still has at least 7 rows; otherwise the position the reopen gives stays.
  const int recNo = S.TKQDK.RecNo();
  S.TKQDK.Close();
  S.TKQDK.Open();
  S.TLLSV.Close();
  S.TLLSV.Open();
  if (recNo > 0 && recNo <= S.TKQDK.RecordCount()) S.TKQDK.setRecNo(recNo);
}

void RegistrationTab::AddClick() {
  // Nobody verified (a failed re-sign-in, a changed password): no change.
  if (S.ReadOnly) return;
  // Sign-in offers "Thêm" by the window alone; without a section there is
  // nothing to add (a student with no major never loads one).
  if (!TLopHocPhan.Active() || TLopHocPhan.IsEmpty()) {
    w_.Add->setEnabled(false);
    return;
  }
  // A course already passed, taken again (category 3 only reaches here):
  // one more code, typed over the warning.
  if (passed(S.TChuongTrinh.FieldByName(QStringLiteral("Diem")).AsFloat()) &&
      S.TLLSV.FieldByName(QStringLiteral("SVLoai")).AsInteger() == 3 && !confirm(S.Q, S.dialogs, kAddPassedCourse))
    return;
  // Holds a failure of the wait offer so it can be raised after the refresh and after Thêm is
  // turned off.
  std::exception_ptr offerFailure;
  try {
    // A cancelled or mistyped code returns here and leaves Thêm as it was.
    if (!confirm(S.Q, S.dialogs, kAdd)) return;
    // Both values are captured before sending, so a retry after refresh() sends the same section.
    const QString maSV = S.MaSV();
    const QString section = TLopHocPhan.FieldByName(QStringLiteral("TenLopHP")).AsString();
    const auto [err, noiDung] = step(QStringLiteral("Exec SP_Insert_LopHP_SV: "), [&] {
      auto send = [&] {
        RemoteDataset& q = S.run(sql::insertSection(maSV, section, S.HostName));
        return std::pair{q.FieldByName(QStringLiteral("Err")).AsInteger(),
                         q.FieldByName(QStringLiteral("NoiDung")).AsString()};
      };
      try {
        return send();
      } catch (const DataError& e) {
        // The server went away with the add unanswered: the registered list
        // says whether it was made; only a missing add is sent again.
        if (e.kind() != DataError::Kind::Unavailable) throw;
        // refresh() may throw too; its failure then replaces the unavailable error.
        refresh();
        // A section already present counts as a silent success (Err 0, no text), so nothing is
        // sent twice.
        if (listHolds(S.TKQDK, section)) return std::pair{qint64{0}, QString()};
        return send();
      }
    });
    if (offersWait(err)) {
      // Full by the time the add ran: one question, the place in line in
      // place of the refusal. The add itself is over, so a failure of the
      // offer is told only after the lists are refreshed and "Thêm" is off.
      try {
        offerWait(section, noiDung);
      } catch (const DataError& e) {
        offerFailure = std::make_exception_ptr(e.withPrefix(QStringLiteral("Đăng ký chờ: ")));
      }
    } else if (err > 0) {
      S.dialogs.message(noiDung);
    }
    // The refresh runs after every answered add, accepted or refused, so the lists and credit
    // total show the server's state.
    step(QStringLiteral("Refresh: "), [&] { refresh(); });
  } catch (const DataError& e) {
    // Every DataError raised inside, apart from the wait offer's, leaves here with "Cuối: " added.
    throw e.withPrefix(QStringLiteral("Cuối: "));
  }
  // Offered again only by the next section row change.
  w_.Add->setEnabled(false);
  // The wait offer's failure is raised last, carrying "Đăng ký chờ: " but not "Cuối: ".
  if (offerFailure) std::rethrow_exception(offerFailure);
}

void RegistrationTab::DelClick() {
  if (S.ReadOnly) return;
  if (!S.TKQDK.Active() || S.TKQDK.IsEmpty()) {
    w_.Del->setEnabled(false);
    return;
  }
  // This check runs on the student record before any code is asked. For example, TBCTL 2.3 with
  // TCDK 4 shows the credit-floor message and sends nothing.
  if (creditFloorRefuses(S.TLLSV.FieldByName(QStringLiteral("TBCTL")).AsFloat(),
                         S.TLLSV.FieldByName(QStringLiteral("TCDK")).AsFloat())) {
    S.dialogs.message(kCreditFloor);
    return;
  }
  try {
    if (!confirm(S.Q, S.dialogs, kDrop)) return;
    // MaSV is read from the registered row, and KeHoachID names the section to drop.
    const QString maSV = S.TKQDK.FieldByName(QStringLiteral("MaSV")).AsString();
    const qint64 keHoachID = S.TKQDK.FieldByName(QStringLiteral("KeHoachID")).AsInteger();
    // The procedure's answer is not read; the refresh shows whether the row went.
    step(QStringLiteral("Exec SP_Del_LopHP_SV: "),
         [&] { S.run(sql::deleteSection(maSV, keHoachID, S.HostName)); });
    step(QStringLiteral("Refresh: "), [&] { refresh(); });
  } catch (const DataError& e) {
    throw e.withPrefix(QStringLiteral("Cuối: "));
  }
}

void RegistrationTab::reloadWaiting() {
  // Only the verified student's lists: before the password nothing is asked.
  if (S.ReadOnly) {
    TDSCho.Close();
    return;
  }
  // Reopens TDSCho for the session's student; a failure carries the procedure name.
  step(QStringLiteral("Exec FC_DanhSachCho: "), [&] { Session::reopen(TDSCho, sql::waitingList(S.MaSV())); });
}

void RegistrationTab::waitingScrolled() {
  // A closed list counts as empty, so TrangThai is never read from it.
  const bool empty = !TDSCho.Active() || TDSCho.IsEmpty();
  RoiCho->setEnabled(
      leaveOffered(S.ReadOnly, empty, empty ? 0 : TDSCho.FieldByName(QStringLiteral("TrangThai")).AsInteger()));
}

void RegistrationTab::offerWait(const QString& section, const QString& refusal) {
  try {
    // One check returns three answers: Error, the server's text, and ViTri, the place in line the
    // confirmation shows.
    const auto [error, noiDung, place] = step(QStringLiteral("Exec SP_HocPhanCho: "), [&] {
      RemoteDataset& q = S.run(sql::waitCheck(S.MaSV(), section));
      return std::tuple{q.FieldByName(QStringLiteral("Error")).AsInteger(),
                        q.FieldByName(QStringLiteral("NoiDung")).AsString(),
                        q.FieldByName(QStringLiteral("ViTri")).AsInteger()};
    });
    if (error != 0) {
      // Any nonzero Error refuses. The server's text is shown if it has one; otherwise the add's
      // refusal passed in is shown, which is empty when ChoClick calls.
      S.dialogs.message(noiDung.isEmpty() ? refusal : noiDung);
      return;
    }
    // The code is fetched before the question is shown: a failure here
    // too comes before the offer has said anything.
    if (!confirm(S.Q, S.dialogs, waitConfirmation(section, place))) return;
  } catch (const DataError&) {
    // The offer never spoke: the refusal it was to replace is still owed.
    if (!refusal.isEmpty()) S.dialogs.message(refusal);
    // Rethrown unchanged, so the caller adds its own prefix.
    throw;
  }
  // Failures while joining are outside the handler above: the student has already answered, so no
  // refusal is owed and the error goes straight to the caller.
  const QString text = step(QStringLiteral("Exec SP_Insert_Cho_LopHP_SV: "), [&] {
    return S.run(sql::joinWait(S.MaSV(), section, S.HostName)).FieldByName(QStringLiteral("NoiDung")).AsString();
  });
  // Joined or not, the student is told where they stand.
  S.dialogs.message(text);
}

void RegistrationTab::ChoClick() {
  if (S.ReadOnly || !TLopHocPhan.Active() || TLopHocPhan.IsEmpty()) {
    Cho->setEnabled(false);
    return;
  }
  try {
    // No refusal is passed, because the student asked to wait directly; a refused check shows only
    // the server's text.
    offerWait(TLopHocPhan.FieldByName(QStringLiteral("TenLopHP")).AsString());
    // Only the waiting lists are reloaded after a join.
    step(QStringLiteral("Refresh: "), [&] { reloadWaiting(); });
  } catch (const DataError& e) {
    throw e.withPrefix(QStringLiteral("Cuối: "));
  }
}

void RegistrationTab::RoiChoClick() {
  if (S.ReadOnly || !TDSCho.Active() || TDSCho.IsEmpty()) {
    RoiCho->setEnabled(false);
    return;
  }
  try {
    if (!confirm(S.Q, S.dialogs, kLeaveWait)) return;
    // The KeHoachID of the current waiting row names the list to leave.
    const qint64 keHoachID = TDSCho.FieldByName(QStringLiteral("KeHoachID")).AsInteger();
    const auto [err, noiDung] = step(QStringLiteral("Exec SP_Del_Cho_LopHP_SV: "), [&] {
      RemoteDataset& q = S.run(sql::leaveWait(S.MaSV(), keHoachID, S.HostName));
      return std::pair{q.FieldByName(QStringLiteral("Err")).AsInteger(),
                       q.FieldByName(QStringLiteral("NoiDung")).AsString()};
    });
    // Err 0 or below shows nothing; the reloaded list shows the outcome.
    if (err > 0) S.dialogs.message(noiDung);
    step(QStringLiteral("Refresh: "), [&] { reloadWaiting(); });
  } catch (const DataError& e) {
    throw e.withPrefix(QStringLiteral("Cuối: "));
  }
}

}  // namespace qzv::client
