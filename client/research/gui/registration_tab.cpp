/*
 * Builds the "Đăng ký" work tab and carries out its operations. The constructor lays out the
 * header panel (notice strip, notice arrows, the TDangKy grid with its delete menu) and the
 * details form. It then hands the form's boxes to a WorkForm bound to TDangKy and DBGrid1, and
 * wires the buttons through ctx_.guarded. Each move in TDangKy reopens TDangKy3 for the same row
 * and re-runs the row rules, which set read-only state, the panel caption and the file buttons.
 * New registration and withdrawal run their statements through the scratch query ctx_.Q, then
 * reopen TDangKy and the shared pick list TDangKy2 and emit openRegistrationsReopened.
 */
#include "client/research/gui/registration_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/data/gui/data_grid.h"
#include "client/data/gui/tab_helpers.h"
#include "client/registration/confirmation.h"
#include "client/research/gui/collapsible_panel.h"
#include "client/research/gui/research_widgets.h"
#include "client/research/gui/work_form.h"
#include "client/research/statements.h"

namespace qzv::client::research {
namespace {

using namespace form;

// Caption of the header panel while TDangKy has no current row; TDangKyRowChanged swaps in the
// row's code and title and falls back to this when the list is closed or empty.
const QString kHeader = QStringLiteral("ĐỀ TÀI:");
// A wrong code, or none, changes nothing and says nothing.
const registration::Confirmation kConfirm{
    QStringLiteral("Thật sự cần Xóa đăng ký đề tài ???"), QStringLiteral("Hãy nhập nội dung: "), {}, {}, 3};

}  // namespace

// Both datasets are created against the shared data service under their own names. ctx_ is held by
// reference, which relies on the window outliving its tabs.
RegistrationTab::RegistrationTab(ResearchContext& ctx, QWidget* parent)
    : QWidget(parent),
      TDangKy(&ctx.data, QStringLiteral("TDangKy")),
      TDangKy3(&ctx.data, QStringLiteral("TDangKy3")),
      ctx_(ctx) {
  setObjectName(QStringLiteral("TabDangKy"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);

  // Header panel.
  CategoryPanel5 = new CollapsiblePanel(kHeader, CollapsiblePanel::Rule::Vertical, &ctx.state.CategoryPanel5Height);
  CategoryPanel5->setObjectName(QStringLiteral("CategoryPanel5"));
  // The group pointer and the panel are the same widget, so code using either one reaches the same
  // panel.
  CategoryPanelGroup5 = CategoryPanel5;
  LTieuDeTB = named(new QLabel, "LTieuDeTB");
  QFont bold = LTieuDeTB->font();
  bold.setBold(true);
  LTieuDeTB->setFont(bold);
  CategoryPanel5->body()->addWidget(LTieuDeTB);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Năm: ")));
    LNamTB = named(new QLabel, "LNamTB");
    h->addWidget(LNamTB);
    h->addWidget(new QLabel(QStringLiteral("Trước ngày: ")));
    LNgayCuoi1 = named(new QLabel, "LNgayCuoi1");
    h->addWidget(LNgayCuoi1);
    NavPrior = named(new QToolButton, "NavPrior");
    NavPrior->setArrowType(Qt::LeftArrow);
    NavNext = named(new QToolButton, "NavNext");
    NavNext->setArrowType(Qt::RightArrow);
    h->addWidget(NavPrior);
    h->addWidget(NavNext);
    h->addSpacing(20);
    BLoadDK = button("BLoadDK", QStringLiteral("Load..."));
    // Starts disabled; passOKChanged enables it from state.PassOK.
    BLoadDK->setEnabled(false);
    BDangKyIns = button("BDangKyIns", QStringLiteral("Đăng ký mới"));
    // Starts disabled; only setNewRegistrationEnabled turns it on, following the current notice.
    BDangKyIns->setEnabled(false);
    h->addWidget(BLoadDK);
    h->addWidget(BDangKyIns);
    h->addWidget(new QLabel(QStringLiteral("DanhMucID Đăng ký mới: ")));
    LDanhMucID2 = named(new QLabel, "LDanhMucID2");
    h->addWidget(LDanhMucID2);
    h->addStretch(1);
    CBXong3 = named(new QCheckBox(QStringLiteral("Xong")), "CBXong3");
    BPostDK3 = postButton("BPostDK3");
    h->addWidget(CBXong3);
    h->addWidget(BPostDK3);
    CategoryPanel5->body()->addLayout(h);
  }
  DBGrid1 = gridNamed("DBGrid1");
  // Each pair maps a TDangKy field to its column caption; the grid shows them in this order.
  DBGrid1->setDataset(&TDangKy, {{QStringLiteral("TT"), QStringLiteral("TT")},
                                 {QStringLiteral("DangKyID"), QStringLiteral("Mã ĐK")},
                                 {QStringLiteral("DanhMucID"), QStringLiteral("Danh mục")},
                                 {QStringLiteral("NamTB"), QStringLiteral("Năm")},
                                 {QStringLiteral("TenDeTai"), QStringLiteral("Tên đề tài")},
                                 {QStringLiteral("Loai"), QStringLiteral("Loại")},
                                 {QStringLiteral("ChuNhiem"), QStringLiteral("Trưởng nhóm")},
                                 {QStringLiteral("NgayInsert"), QStringLiteral("Ngày ĐK")},
                                 {QStringLiteral("Xong"), QStringLiteral("Xong")},
                                 {QStringLiteral("DonViDuyet"), QStringLiteral("Khoa")},
                                 {QStringLiteral("TruongDuyet"), QStringLiteral("Trường")},
                                 {QStringLiteral("KinhPhiTong"), QStringLiteral("Kinh phí")},
                                 {QStringLiteral("CoFile"), QStringLiteral("File")},
                                 {QStringLiteral("HetHan1"), QStringLiteral("Hết hạn")},
                                 {QStringLiteral("ThoiGianThucHien"), QStringLiteral("Thời gian thực hiện")}});
  // Only these yes/no fields are drawn as check boxes; the others stay text.
  ctx.paintGrid(DBGrid1, {QStringLiteral("DonViDuyet"), QStringLiteral("CoFile"), QStringLiteral("TruongDuyet"),
                          QStringLiteral("HetHan1"), QStringLiteral("Xong")});
  // Yields the "Xóa Đăng ký" action; the grid's context-menu connection below pops PopupDangKy up
  // at the click point.
  MXoaDangKy = workListMenu(DBGrid1, this, PopupDangKy, QStringLiteral("Xóa Đăng ký"));
  CategoryPanel5->body()->addWidget(DBGrid1, 1);
  v->addWidget(CategoryPanel5);

  // Details.
  PageDangKy = named(new QTabWidget, "PageDangKy");
  auto* detailsPage = new QWidget;
  auto* dv = new QVBoxLayout(detailsPage);
  dv->setContentsMargins(2, 2, 2, 2);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* formHost = new QWidget;
  auto* fl = new QFormLayout(formHost);
  // The title row also builds the details' "Xong" box and post button, which are handed to
  // details->setSave further down.
  fl->addRow(QStringLiteral("1. Tên đề tài: "), titleRow("ETenDeTai", ETenDeTai, "CBXong", CBXong, "BPostDK", BPostDK));
  EMucTieu = memo("EMucTieu");
  fl->addRow(QStringLiteral("6. Mục tiêu đề tài: "), EMucTieu);
  ENoiDung = memo("ENoiDung", 110);
  fl->addRow(QStringLiteral("7. Nội dung nghiên cứu: "), ENoiDung);
  fl->addRow(new QLabel(QStringLiteral("9.1 Dự kiến sản phẩm nghiên cứu: ")));
  ESanPhamKhoaHoc = memo("ESanPhamKhoaHoc");
  fl->addRow(QStringLiteral("9.1.1 Sản phẩm nghiên cứu (tối đa 500 ký tự)"), ESanPhamKhoaHoc);
  ESanPhamDaoTao = memo("ESanPhamDaoTao");
  fl->addRow(QStringLiteral("9.1.2 Sản phẩm đào tạo (tối đa 500 ký tự)"), ESanPhamDaoTao);
  EThoiGian = named(new QLineEdit, "EThoiGian");
  fl->addRow(QStringLiteral("10. Thời gian thực hiện: "), EThoiGian);
  {
    auto* h = new QHBoxLayout;
    // Each date is a text box paired with a date editor; addPicker later ties the pair to its
    // BatDau or KetThuc field.
    dateBox("EBatDau", EBatDau, "DayBatDau", DayBatDau);
    dateBox("EKetThuc", EKetThuc, "DayKetThuc", DayKetThuc);
    h->addWidget(new QLabel(QStringLiteral("Thời gian bắt đầu: ")));
    h->addWidget(EBatDau);
    h->addWidget(DayBatDau);
    h->addWidget(new QLabel(QStringLiteral("Thời gian kết thúc: ")));
    h->addWidget(EKetThuc);
    h->addWidget(DayKetThuc);
    h->addStretch(1);
    fl->addRow(QString(), h);
  }
  fl->addRow(QStringLiteral("11. Kinh phí thực hiện: "),
               budgetRow("EKinhPhiNN", EKinhPhiNN, "EKinhPhiKhac", EKinhPhiKhac));
  fl->addRow(QStringLiteral("12. Loại hình nghiên cứu: "),
               kindRow("CLoaiHinhID", CLoaiHinhID, "LLoaiHinh", LLoaiHinh));
  fl->addRow(QStringLiteral("13. Lĩnh vực nghiên cứu: "),
               fieldRow("ELinhVucID", ELinhVucID, "LTenLinhVuc", LTenLinhVuc));
  scroll->setWidget(formHost);
  dv->addWidget(scroll, 1);
  {
    LTenDeTaiFooter = named(new QLabel(QStringLiteral("TÊN ĐỀ TÀI: ")), "LTenDeTaiFooter");
    BUpfileDK = button("BUpfileDK", QStringLiteral("Upfile Đăng ký"));
    BLoadFileDK = button("BLoadFileDK", QStringLiteral("Load File"));
    BXemThongBao = button("BXemThongBao", QStringLiteral("Xem Thông báo"));
    BMau1b = button("BMau1b", QStringLiteral("Mẫu 1b"));
    BHuongDanDK = button("BHuongDanDK", QStringLiteral("Hướng dẫn Đăng ký"));
    BVideoDK = button("BVideoDK", QStringLiteral("Video Hướng dẫn "));
    BBieuMauCS = button("BBieuMauCS", QStringLiteral("Các biểu mẫu đề tài CS"));
    BCloseDK = button("BCloseDK", QStringLiteral("Đóng"));
    // Upload and download stay disabled until TDangKyRowChanged enables them for a row that allows
    // it.
    BUpfileDK->setEnabled(false);
    BLoadFileDK->setEnabled(false);
    dv->addLayout(form::footerRow(LTenDeTaiFooter, {BUpfileDK, BLoadFileDK, BXemThongBao, BMau1b, BHuongDanDK, BVideoDK, BBieuMauCS, BCloseDK}));
  }
  PageDangKy->addTab(detailsPage, QStringLiteral("Các nội dung Đăng ký"));
  PageDangKy->addTab(named(new QWidget, "TabYKienDK"), QStringLiteral("Ý kiến Đánh giá"));
  v->addWidget(PageDangKy, 1);
  // BLoadFileDK sets state.Mouse while the pointer is over it; this pairs with the download below
  // passing guarded = true.
  ctx.guardButton(BLoadFileDK);

  // The form posts typing into the current TDangKy row and must save it before DBGrid1 moves to
  // another row.
  details = new WorkForm(ctx, WorkKind::Registration, TDangKy, DBGrid1, this);
  // The first list pairs the typed boxes with TDangKy fields; the two product boxes are capped at
  // 500 characters, matching their labels. The second list holds the boxes the user does not type
  // in: labels and the read-only code box that a drop fills.
  details->setBoxes({{ETenDeTai, QStringLiteral("TenDeTai")},
                     {EMucTieu, QStringLiteral("MucTieu")},
                     {ENoiDung, QStringLiteral("NoiDung")},
                     {ESanPhamKhoaHoc, QStringLiteral("SanPhamKhoaHoc"), 500},
                     {ESanPhamDaoTao, QStringLiteral("SanPhamDaoTao"), 500},
                     {EThoiGian, QStringLiteral("ThoiGian")},
                     {EBatDau, QStringLiteral("BatDau")},
                     {EKetThuc, QStringLiteral("KetThuc")},
                     {EKinhPhiNN, QStringLiteral("KinhPhiNN")},
                     {EKinhPhiKhac, QStringLiteral("KinhPhiKhac")},
                     {CLoaiHinhID, QStringLiteral("LoaiHinhID")}},
                    {{LLoaiHinh, QStringLiteral("LoaiHinh")},
                     {ELinhVucID, QStringLiteral("LinhVucID")},
                     {LTenLinhVuc, QStringLiteral("TenLinhVuc")}});
  details->setSave(CBXong, BPostDK);
  details->addPicker(DayBatDau, EBatDau, QStringLiteral("BatDau"));
  details->addPicker(DayKetThuc, EKetThuc, QStringLiteral("KetThuc"));
  details->guardTabsAbove(this);

  // Wiring.
  auto g = [this](std::function<void()> fn) { return [this, fn] { ctx_.guarded(fn); }; };
  // The arrows move the shared notice list's current row, and that row is the notice shown and
  // used by "Đăng ký mới".
  connect(NavPrior, &QToolButton::clicked, this, g([this] { ctx_.TThongBao.Prior(); }));
  connect(NavNext, &QToolButton::clicked, this, g([this] { ctx_.TThongBao.Next(); }));
  connect(BLoadDK, &QPushButton::clicked, this, g([this] { BLoadDKClick(); }));
  connect(BDangKyIns, &QPushButton::clicked, this, g([this] { BDangKyInsClick(); }));
  connect(MXoaDangKy, &QAction::triggered, this, g([this] { XoaDangKyClick(); }));
  // Unguarded: the handler only maps the viewport point to screen coordinates and pops up the
  // menu.
  connect(DBGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupDangKy->popup(DBGrid1->viewport()->mapToGlobal(p)); });
  connect(BPostDK, &QToolButton::clicked, this, g([this] { postDetails(); }));
  connect(BPostDK3, &QToolButton::clicked, this, g([this] { postHeader(); }));
  connect(ELinhVucID, &FieldCodeBox::dropped, this, g([this] { fieldDropped(); }));
  // The file is uploaded only after the typing has been posted; a refused post uploads nothing.
  connect(BUpfileDK, &QPushButton::clicked, this, g([this] {
            if (details->post()) ctx_.files.upload(kRegistrationFile, TDangKy, false);
          }));
  connect(BLoadFileDK, &QPushButton::clicked, this, g([this] {
            // Downloads the file of the current row, looked up by its ID and TenFile fields; the
            // last argument pairs with the pointer guard on this button.
            ctx_.files.downloadRow(TDangKy, kRegistrationFile, QStringLiteral("ID"), QStringLiteral("TenFile"), true);
          }));
  connect(BXemThongBao, &QPushButton::clicked, this, g([this] { ctx_.files.notice(ctx_.TThongBao); }));
  connect(BMau1b, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookup(QStringLiteral("BM02003"))); }));
  connect(BBieuMauCS, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookupAll(QStringLiteral("BM02001"))); }));
  connect(BHuongDanDK, &QPushButton::clicked, this, g([this] { ctx_.files.regulation(16); }));
  connect(BVideoDK, &QPushButton::clicked, this, g([this] { ctx_.video(12, 6, BVideoDK); }));
  // Closing is not wrapped in the guard.
  connect(BCloseDK, &QPushButton::clicked, this, [this] { ctx_.closeWindow(); });
  // Every scroll of either dataset re-runs its row rules, so read-only state and buttons follow
  // the current row.
  connect(&TDangKy, &RemoteDataset::afterScroll, this, g([this] { TDangKyRowChanged(); }));
  connect(&TDangKy3, &RemoteDataset::afterScroll, this, g([this] { TDangKy3RowChanged(); }));
}

void RegistrationTab::reload() {
  // A refused post keeps the list and the typing; the pick list goes on.
  details->reopen(sql::registrations(ctx_.MaSV()));
  // TDangKy2 is reopened here without the signal: the window reloads this tab first, and the other
  // tabs read TDangKy2 on their own reload.
  reopen(ctx_.TDangKy2, sql::openRegistrations(ctx_.MaSV()));
}

// Passing false disables the button again, so it always mirrors the current flag.
void RegistrationTab::passOKChanged() { BLoadDK->setEnabled(ctx_.state.PassOK); }

void RegistrationTab::showNotice() {
  RemoteDataset& tb = ctx_.TThongBao;
  // With the notice list closed or empty, all three labels are cleared instead of keeping an older
  // notice.
  const bool any = tb.Active() && !tb.IsEmpty();
  LTieuDeTB->setText(any ? tb.FieldByName(QStringLiteral("TieuDeTB")).AsString() : QString());
  LNamTB->setText(any ? tb.FieldByName(QStringLiteral("NamTB")).AsString() : QString());
  LNgayCuoi1->setText(any ? tb.FieldByName(QStringLiteral("NgayCuoi1")).AsString() : QString());
}

void RegistrationTab::setNewRegistrationEnabled(bool on) { BDangKyIns->setEnabled(on); }

// The same reopen that reload does first, through the form, so a refused post keeps the typing.
void RegistrationTab::BLoadDKClick() { details->reopen(sql::registrations(ctx_.MaSV())); }

// Reopens the pick list and reports whether it has rows; for example, withdrawing the only open
// registration emits false.
void RegistrationTab::reopenOpenRegistrations() {
  reopen(ctx_.TDangKy2, sql::openRegistrations(ctx_.MaSV()));
  emit openRegistrationsReopened(!ctx_.TDangKy2.IsEmpty());
}

void RegistrationTab::BDangKyInsClick() {
  // Typing is saved first; a refused post creates nothing.
  if (!details->post()) return;
  reopen(TDangKy, sql::registrations(ctx_.MaSV()));
  // The new registration belongs to the notice currently shown, as chosen with the arrows.
  const QString thongBaoID = ctx_.TThongBao.FieldByName(QStringLiteral("ThongBaoID")).AsString();
  // The insert runs through the scratch query, so whatever Q held before is replaced.
  reopen(ctx_.Q, sql::newRegistration(thongBaoID, ctx_.MaSV()));
  reopen(TDangKy, sql::registrations(ctx_.MaSV()));
  TDangKy.Last();
  reopenOpenRegistrations();
}

void RegistrationTab::XoaDangKyClick() {
  // A closed list, or one made read-only by the row rules or by an earlier withdrawal of the last
  // row, withdraws nothing.
  if (!TDangKy.Active() || TDangKy.ReadOnly()) return;
  // A wrong or missing confirmation code returns here without a statement or a message.
  if (!registration::confirm(ctx_.Q, ctx_.dialogs, kConfirm)) return;
  reopen(ctx_.Q, sql::withdrawRegistration(TDangKy.FieldByName(QStringLiteral("ID")).AsString()));
  reopen(TDangKy, sql::registrations(ctx_.MaSV()));
  // For an emptied list the row rules are run by hand, so the header row, file buttons and caption
  // clear.
  if (TDangKy.IsEmpty()) {
    TDangKy.setReadOnly(true);
    TDangKyRowChanged();
  }
  reopenOpenRegistrations();
}

RegistrationFlags RegistrationTab::flagsOf(RemoteDataset& ds) {
  // A closed or empty dataset gives default flags.
  if (!ds.Active() || ds.IsEmpty()) return {};
  auto flag = [&](const char* f) { return ds.FieldByName(QString::fromLatin1(f)).AsBoolean(); };
  // The order HetHan1, TruongDuyet, DonViDuyet, Xong must follow the member order of
  // RegistrationFlags.
  return {flag("HetHan1"), flag("TruongDuyet"), flag("DonViDuyet"), flag("Xong")};
}

void RegistrationTab::TDangKyRowChanged() {
  const bool any = TDangKy.Active() && !TDangKy.IsEmpty();
  if (any) {
    // The header row is loaded for the same student and the ID of the current TDangKy row.
    reopen(TDangKy3, sql::currentRegistration(ctx_.MaSV(), TDangKy.FieldByName(QStringLiteral("ID")).AsString()));
  } else {
    // With no row the header dataset is closed and its rules run at once, which clears and
    // disables CBXong3 and BPostDK3.
    TDangKy3.Close();
    TDangKy3RowChanged();
  }
  const RegistrationFlags f = flagsOf(TDangKy);
  // Read-only is set only when a row exists; an empty list keeps the state it had.
  if (any) TDangKy.setReadOnly(registrationReadOnly(f));
  BUpfileDK->setEnabled(any && registrationUploadEnabled(f, ctx_.state.PassOK));
  // Download needs a current row whose CoFile flag is set.
  BLoadFileDK->setEnabled(any && TDangKy.FieldByName(QStringLiteral("CoFile")).AsBoolean());
  // For example, a row with DangKyID 12 and TenDeTai "A" gives the caption "ĐỀ TÀI (12): A".
  CategoryPanel5->setCaption(
      any ? QStringLiteral("ĐỀ TÀI (") + TDangKy.FieldByName(QStringLiteral("DangKyID")).AsString() +
                QStringLiteral("): ") + TDangKy.FieldByName(QStringLiteral("TenDeTai")).AsString()
          : kHeader);
  showDetails();
}

void RegistrationTab::TDangKy3RowChanged() {
  const bool any = TDangKy3.Active() && !TDangKy3.IsEmpty();
  // The header row becomes read-only from its own flags and PassOK, independently of the details
  // row.
  if (any) TDangKy3.setReadOnly(registrationHeaderReadOnly(flagsOf(TDangKy3), ctx_.state.PassOK));
  const bool editable = any && !TDangKy3.ReadOnly();
  // Blocks the box's signals while it is set from data, so loading a row does not look like a
  // user's toggle.
  const QSignalBlocker block(CBXong3);
  CBXong3->setChecked(any && TDangKy3.FieldByName(QStringLiteral("Xong")).AsBoolean());
  CBXong3->setEnabled(editable);
  BPostDK3->setEnabled(editable);
}

void RegistrationTab::showDetails() {
  details->show();
  // Keeps the footer title in step with the current row.
  LTenDeTaiFooter->setText(QStringLiteral("TÊN ĐỀ TÀI: ") + text(TDangKy, QStringLiteral("TenDeTai")));
}

void RegistrationTab::postDetails() { details->save(); }

void RegistrationTab::postHeader() {
  // What was typed in the details goes first: the header's save refreshes them.
  if (!details->post()) return;
  // Only a loaded, writable header row is changed; otherwise the typing has been saved but the
  // header is left alone.
  if (!TDangKy3.Active() || TDangKy3.IsEmpty() || TDangKy3.ReadOnly()) return;
  // Edit, set, Post: only the "Xong" value is written into the header row.
  TDangKy3.Edit();
  TDangKy3.FieldByName(QStringLiteral("Xong")).setAsBoolean(CBXong3->isChecked());
  TDangKy3.Post();
  afterSave(TDangKy3);
}

void RegistrationTab::afterSave(RemoteDataset& saved) {
  // The update statement is built from the saved dataset and the student code and runs through Q;
  // the form is then refreshed so it shows the saved values.
  reopen(ctx_.Q, postStatement(WorkKind::Registration, saved, ctx_.MaSV()));
  details->refresh();
}

void RegistrationTab::fieldDropped() {
  // The code box accepts every drag, so only a drag started from the fields tree, on a writable
  // row, is taken.
  if (ctx_.state.BeginDrags != kDragLinhVucID || !TDangKy.Active() || TDangKy.IsEmpty() || TDangKy.ReadOnly()) return;
  // The dropped field goes with what was typed, in one save.
  details->saveWith(
      [this](RemoteDataset& row) { row.FieldByName(QStringLiteral("LinhVucID")).setAsString(ctx_.state.LinhVucID); });
}

}  // namespace qzv::client::research
