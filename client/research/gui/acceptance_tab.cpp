/*
 * Builds and drives a tab over three remote datasets. TThuyetMinh2 feeds a pick list from which
 * BDeTaiCSInsClick creates a project row. TDeTaiCS lists the projects and feeds the WorkForm
 * editor. TDeTaiCS2 holds the current project's header with its Xong flag. A move in TDeTaiCS
 * reopens TDeTaiCS2 and the participants list, recomputes the lock from the row's flags, and
 * refreshes captions and file buttons. Creating a project, saving the header, uploading and
 * rebuilding member text first call details->post(), so typed text is saved before a statement
 * reloads rows. The shared ctx_.state carries PassOK, the drag kind and the dropped field code.
 */
#include "client/research/gui/acceptance_tab.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/data/gui/data_grid.h"
#include "client/data/gui/tab_helpers.h"
#include "client/registration/confirmation.h"
#include "client/research/attachments.h"
#include "client/research/gui/collapsible_panel.h"
#include "client/research/gui/participants_list.h"
#include "client/research/gui/research_widgets.h"
#include "client/research/gui/work_form.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"

namespace qzv::client::research {
namespace {

using namespace form;

// Caption of CategoryPanel3 while TDeTaiCS has no current row; TDeTaiCSRowChanged swaps it for the
// project's DeTaiID and name and falls back to this text when the dataset is closed or empty.
const QString kHeader = QStringLiteral("ĐỀ TÀI: ");
// A wrong code, or none, changes nothing and says nothing.
const registration::Confirmation kConfirm{
    QStringLiteral("Thật sự cần Xóa Đề tài NCKH ???"), QStringLiteral("Hãy nhập nội dung: "), {}, {}, 3};
// Shown by BDeTaiCSInsClick when the pick list is closed or empty at the moment of the click.
const QString kNoProposal = QStringLiteral("Chưa có ThuyetMinh!");
// Shown by BDeTaiCSInsClick when TDeTaiCS already holds a row with the picked ThuyetMinhID and
// NamTB.
const QString kAlready = QStringLiteral("Đã có!");

// The boxes that edit a project (defined below the operations).
std::vector<Bound> projectBoxes(AcceptanceTab& t);

}  // namespace

// Widgets are built before the WorkForm because projectBoxes reads the edit pointers that
// titleRow, dateRow, budgetRow and the other helpers fill in. With the form built first, those
// pointers would still be null. Signal connections come last, once every widget and dataset they
// name exists.
AcceptanceTab::AcceptanceTab(ResearchContext& ctx, RemoteDataset& TThuyetMinh, QWidget* parent)
    : QWidget(parent),
      TDeTaiCS(&ctx.data, QStringLiteral("TDeTaiCS")),
      TDeTaiCS2(&ctx.data, QStringLiteral("TDeTaiCS2")),
      TThuyetMinh2(&ctx.data, QStringLiteral("TThuyetMinh2")),
      ctx_(ctx),
      TThuyetMinh_(TThuyetMinh) {
  setObjectName(QStringLiteral("TabNghiemThu"));
  // The pick list is only browsed; new projects are written by a statement on ctx.Q, never by
  // editing this dataset.
  TThuyetMinh2.setReadOnly(true);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);

  // The height pointer into ctx.state is written when the panel collapses and read when it expands
  // again, so the height outlives this tab.
  CategoryPanel3 = new CollapsiblePanel(kHeader, CollapsiblePanel::Rule::Vertical, &ctx.state.CategoryPanel3Height);
  CategoryPanel3->setObjectName(QStringLiteral("CategoryPanel3"));
  auto* lists = new QHBoxLayout;
  // Sideways with no remembered size: the panel stays at its fixed expanded width or its collapsed
  // strip.
  CategoryPanel7 = new CollapsiblePanel(QStringLiteral("THUYẾT MINH:"), CollapsiblePanel::Rule::Sideways, nullptr);
  CategoryPanel7->setObjectName(QStringLiteral("CategoryPanel7"));
  BDeTaiCSIns = createButton("BDeTaiCSIns", QStringLiteral("Tạo Đề tài từ Thuyết minh đã chọn"));
  CategoryPanel7->body()->addWidget(BDeTaiCSIns);
  DBGrid5 = gridNamed("DBGrid5");
  DBGrid5->setDataset(&TThuyetMinh2, {{QStringLiteral("ThuyetMinhID"), QStringLiteral("TMID")},
                                      {QStringLiteral("NamTB"), QStringLiteral("Năm")}});
  ctx.paintGrid(DBGrid5, {});
  CategoryPanel7->body()->addWidget(DBGrid5, 1);
  lists->addWidget(CategoryPanel7);

  auto* right = new QVBoxLayout;
  right->addLayout(
      listHead(QStringLiteral("ĐỀ TÀI KHOA HỌC"), "BLoadCS", BLoadCS, "CBXongCS2", CBXongCS2, "BPostCS2", BPostCS2));
  BLoadCS->setEnabled(false);
  DBGrid6 = gridNamed("DBGrid6");
  DBGrid6->setDataset(&TDeTaiCS, {{QStringLiteral("TT"), QStringLiteral("TT")},
                                  {QStringLiteral("ThuyetMinhID"), QStringLiteral("TMID")},
                                  {QStringLiteral("DanhMucID"), QStringLiteral("Danh mục")},
                                  {QStringLiteral("NamTB"), QStringLiteral("Năm")},
                                  {QStringLiteral("ChuNhiem"), QStringLiteral("Chủ nghiệm")},
                                  {QStringLiteral("Xong"), QStringLiteral("Xong")},
                                  {QStringLiteral("DonViDuyet"), QStringLiteral("Khoa")},
                                  {QStringLiteral("TruongDuyet"), QStringLiteral("Trường")},
                                  {QStringLiteral("SoTiet"), QStringLiteral("Số tiết")},
                                  {QStringLiteral("CoFile"), QStringLiteral("File")},
                                  {QStringLiteral("HetHan3"), QStringLiteral("Hết hạn")},
                                  {QStringLiteral("NamTinhGio"), QStringLiteral("Tính giờ")}});
  ctx.paintGrid(DBGrid6, {QStringLiteral("TruongDuyet"), QStringLiteral("DonViDuyet"), QStringLiteral("HetHan3"),
                          QStringLiteral("CoFile"), QStringLiteral("Xong")});
  // The returned action is the delete entry; its trigger goes to XoaDeTaiClick below, and the
  // grid's context-menu request pops PopupCS at the click point.
  MXoaDeTai = workListMenu(DBGrid6, this, PopupCS, QStringLiteral("Xóa Đề tài "));
  right->addWidget(DBGrid6, 1);
  LTenDeTaiList = named(new QLabel(QStringLiteral("TÊN ĐỀ TÀI: ")), "LCSTenDeTaiList");
  right->addWidget(LTenDeTaiList);
  lists->addLayout(right, 1);
  CategoryPanel3->body()->addLayout(lists, 1);
  v->addWidget(CategoryPanel3);

  PageDeTaiCS = named(new QTabWidget, "PageDeTaiCS");
  auto* detailsPage = new QWidget;
  auto* dv = new QVBoxLayout(detailsPage);
  dv->setContentsMargins(2, 2, 2, 2);
  auto* body = new QHBoxLayout;
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* formHost = new QWidget;
  auto* fl = new QFormLayout(formHost);
  fl->addRow(QStringLiteral("Tên đề tài: "),
             titleRow("ECSTenDeTai", ETenDeTai, "CBXongCS", CBXongCS, "BPostCS", BPostCS));
  EEnglishTitle = named(new QLineEdit, "ECSEnglishTitle");
  fl->addRow(QStringLiteral("Project title: "), EEnglishTitle);
  {
    auto* h = new QHBoxLayout;
    EMaSo = named(new QLineEdit, "ECSMaSo");
    EChuNhiem = named(new QLineEdit, "ECSChuNhiem");
    h->addWidget(EMaSo);
    h->addWidget(new QLabel(QStringLiteral("Chủ nhiệm: ")));
    h->addWidget(EChuNhiem, 1);
    fl->addRow(QStringLiteral("Mã số: "), h);
  }
  EThoiGian = named(new QLineEdit, "ECSThoiGian");
  fl->addRow(QStringLiteral("Thời gian thực hiện: "), EThoiGian);
  // Each date row pairs a text edit, capped at 110 px, with a QDateEdit picker. `after`, when
  // given, sits right of the picker; only the NghiemThu row passes one (LNamTinhGio). The same
  // edit/picker pairs are registered again through details->addPicker.
  auto dateRow = [&](const char* editName, QLineEdit*& edit, const char* pickerName, QDateEdit*& picker,
                     const QString& caption, QLabel* after = nullptr) {
    auto* h = new QHBoxLayout;
    dateBox(editName, edit, pickerName, picker);
    edit->setMaximumWidth(110);
    h->addWidget(edit);
    h->addWidget(picker);
    if (after) h->addWidget(after);
    h->addStretch(1);
    fl->addRow(caption, h);
  };
  dateRow("ECSBatDau", EBatDau, "CSBatDau", CSBatDau, QStringLiteral("Thời gian bắt đầu: "));
  dateRow("ECSKetThuc", EKetThuc, "CSKetThuc", CSKetThuc, QStringLiteral("Thời gian kết thúc: "));
  dateRow("ECSTienDo", ETienDo, "CSTienDo", CSTienDo, QStringLiteral("Báo cáo Tiến độ: "));
  dateRow("ECSGiaHan", EGiaHan, "CSGiaHan", CSGiaHan, QStringLiteral("Thời gian gia hạn: "));
  LNamTinhGio = named(new QLabel, "LNamTinhGio");
  dateRow("ECSNghiemThu", ENghiemThu, "CSNghiemThu", CSNghiemThu, QStringLiteral("Ngày nghiệm thu: "), LNamTinhGio);
  LKinhPhiTong = named(new QLabel, "LCSKinhPhiTong");
  fl->addRow(QStringLiteral("Kinh phí thực hiện: "),
             budgetRow("ECSKinhPhiNN", EKinhPhiNN, "ECSKinhPhiKhac", EKinhPhiKhac, LKinhPhiTong));
  fl->addRow(QStringLiteral(" Loại hình nghiên cứu: "),
             kindRow("CCSLoaiHinhID", CLoaiHinhID, "LCSLoaiHinh", LLoaiHinh));
  fl->addRow(QStringLiteral("Lĩnh vực nghiên cứu: "),
             fieldRow("DBCSLinhVucID", DBCSLinhVucID, "LCSTenLinhVuc", LTenLinhVuc));
  EMucTieu = memo("ECSMucTieu");
  fl->addRow(QStringLiteral("Mục tiêu đề tài: "), EMucTieu);
  ENoiDung = memo("ECSNoiDung", 110);
  fl->addRow(QStringLiteral("Nội dung nghiên cứu: "), ENoiDung);
  fl->addRow(new QLabel(QStringLiteral("Dự kiến sản phẩm nghiên cứu: ")));
  ESanPhamKhoaHoc = memo("ECSSanPhamKhoaHoc");
  fl->addRow(QStringLiteral("+ Sản phẩm khoa học (tối đa 500 ký tự)"), ESanPhamKhoaHoc);
  ESanPhamDaoTao = memo("ECSSanPhamDaoTao");
  fl->addRow(QStringLiteral("+ Sản phẩm đào tạo (tối đa 500 ký tự)"), ESanPhamDaoTao);
  fl->addRow(new QLabel(QStringLiteral("Tóm tắt: ")));
  ETomTat = memo("ECSTomTat", 110);
  fl->addRow(QStringLiteral("Tiếng Việt (Tối đa 2000 ký tự)"), ETomTat);
  ESummary = memo("ECSSummary", 110);
  fl->addRow(QStringLiteral("Tiếng Anh (Tối đa 2000 ký tự)"), ESummary);
  EThamGia = new MemberMemo;
  EThamGia->setObjectName(QStringLiteral("ECSThamGia"));
  EThamGia->setMaximumHeight(70);
  fl->addRow(QStringLiteral("TV tham gia:"), EThamGia);
  scroll->setWidget(formHost);
  body->addWidget(scroll, 3);
  thamGia = new ParticipantsList(ctx, QStringLiteral("TCSThamGia"), "GCSThamGia", true);
  // A double-click starts the member drag, so editing starts from the keyboard.
  thamGia->grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                 QAbstractItemView::SelectedClicked);
  // The participants keep the room of their three columns.
  thamGia->setMinimumWidth(410);
  body->addWidget(thamGia, 1);
  dv->addLayout(body, 1);
  {
    LTenDeTaiFooter = named(new QLabel(QStringLiteral("TÊN ĐỀ TÀI: ")), "LCSTenDeTaiFooter");
    BUpFileBaoCaoCS = button("BUpFileBaoCaoCS", QStringLiteral("UpFile Báo cáo"));
    BLoadFileCS = button("BLoadFileCS", QStringLiteral("LoadFile Báo cáo"));
    BUpFileCS2 = button("BUpFileCS2", QStringLiteral("UpFile Kinh phí"));
    BLoadFileCS2 = button("BLoadFileCS2", QStringLiteral("LoadFile Kinh phí"));
    BXemThongBao = button("BXemThongBaoCS", QStringLiteral("Xem Thông báo"));
    BMau9 = button("BMau9", QStringLiteral("Mẫu 9"));
    BHuongDanCS = button("BHuongDanCS", QStringLiteral("Hướng dẫn nhập nghiệm thu"));
    BMau12 = button("BMau12", QStringLiteral("Mẫu 12"));
    BBieuMauCS = button("BBieuMauCSNT", QStringLiteral("Các biểu mẫu đề tài cơ sở"));
    BVideoCS = button("BVideoCS", QStringLiteral("Video Hướng dẫn"));
    BCloseCS = button("BCloseCS", QStringLiteral("Đóng"));
    // The four file buttons start disabled; TDeTaiCSRowChanged enables the report upload and the
    // two downloads from the current row.
    for (QPushButton* b : {BUpFileBaoCaoCS, BLoadFileCS, BUpFileCS2, BLoadFileCS2}) b->setEnabled(false);
    dv->addLayout(form::footerRow(LTenDeTaiFooter, {BUpFileBaoCaoCS, BLoadFileCS, BUpFileCS2, BLoadFileCS2, BXemThongBao, BMau9, BHuongDanCS,
                           BMau12, BBieuMauCS, BVideoCS, BCloseCS}));
  }
  PageDeTaiCS->addTab(detailsPage, QStringLiteral("Các nội dung Đề tài NCKH"));
  PageDeTaiCS->addTab(named(new QWidget, "TabYKienCS"), QStringLiteral("Ý kiến Đánh giá"));
  v->addWidget(PageDeTaiCS, 1);
  ctx.guardButton(BUpFileBaoCaoCS);

  // The form edits the current TDeTaiCS row, with DBGrid6 as the grid that moves it.
  details = new WorkForm(ctx, WorkKind::Project, TDeTaiCS, DBGrid6, this);
  // The first list holds the editable boxes from projectBoxes. The second ties the labels and the
  // field-code box to the columns they show.
  details->setBoxes(projectBoxes(*this), {{LLoaiHinh, QStringLiteral("LoaiHinh")},
                                          {DBCSLinhVucID, QStringLiteral("LinhVucID")},
                                          {LTenLinhVuc, QStringLiteral("TenLinhVuc")},
                                          {LKinhPhiTong, QStringLiteral("KinhPhiTong")},
                                          {LNamTinhGio, QStringLiteral("NamTinhGio")}});
  // CBXongCS and BPostCS belong to the form. The header's CBXongCS2 and BPostCS2 are driven
  // separately by TDeTaiCS2RowChanged and postHeader.
  details->setSave(CBXongCS, BPostCS);
  // Each picker is tied to the text edit it was laid out with and to the same column that edit has
  // in projectBoxes.
  details->addPicker(CSBatDau, EBatDau, QStringLiteral("BatDau"));
  details->addPicker(CSKetThuc, EKetThuc, QStringLiteral("KetThuc"));
  details->addPicker(CSTienDo, ETienDo, QStringLiteral("TienDo"));
  details->addPicker(CSGiaHan, EGiaHan, QStringLiteral("GiaHan"));
  details->addPicker(CSNghiemThu, ENghiemThu, QStringLiteral("NghiemThu"));
  details->guardTabsAbove(this);

  // g wraps a no-argument slot so it runs inside ctx_.guarded. The close button and the popup
  // request are connected without it.
  auto g = [this](std::function<void()> fn) { return [this, fn] { ctx_.guarded(fn); }; };
  connect(BDeTaiCSIns, &QToolButton::clicked, this, g([this] { BDeTaiCSInsClick(); }));
  connect(MXoaDeTai, &QAction::triggered, this, g([this] { XoaDeTaiClick(); }));
  connect(DBGrid6, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupCS->popup(DBGrid6->viewport()->mapToGlobal(p)); });
  connect(BPostCS, &QToolButton::clicked, this, g([this] { postDetails(); }));
  connect(BPostCS2, &QToolButton::clicked, this, g([this] { postHeader(); }));
  connect(DBCSLinhVucID, &FieldCodeBox::dropped, this, g([this] { fieldDropped(); }));
  connect(EThamGia, &MemberMemo::dropped, this, g([this] { memberTextDropped(); }));
  // This signal carries an optional DragSource, so g cannot wrap it; the value is captured by copy
  // into the guarded call.
  connect(thamGia->grid, &ParticipantsGrid::dropped, this,
          [this](std::optional<DragSource> s) { ctx_.guarded([this, s] { participantsDropped(s); }); });
  connect(thamGia->grid, &QAbstractItemView::doubleClicked, this, g([this] { startMemberDrag(); }));
  connect(thamGia, &ParticipantsList::posted, this, g([this] { participantPosted(); }));
  // The upload runs only when details->post() returns true; a failed post leaves the file unsent.
  connect(BUpFileBaoCaoCS, &QPushButton::clicked, this, g([this] {
            if (details->post()) ctx_.files.upload(kReportFile, TDeTaiCS, true);
          }));
  connect(BLoadFileCS, &QPushButton::clicked, this, g([this] {
            ctx_.files.downloadRow(TDeTaiCS, kReportFile, QStringLiteral("ID"), QStringLiteral("TenFile"), false);
          }));
  connect(BLoadFileCS2, &QPushButton::clicked, this, g([this] {
            ctx_.files.downloadRow(TDeTaiCS, kBudgetFile, QStringLiteral("XLS"), QStringLiteral("FileXLS"), false);
          }));
  connect(BXemThongBao, &QPushButton::clicked, this, g([this] { ctx_.files.notice(ctx_.TThongBao); }));
  connect(BMau9, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookupAll(QStringLiteral("BM02015"))); }));
  connect(BMau12, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookupAll(QStringLiteral("BM02019"))); }));
  connect(BBieuMauCS, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookupAll(QStringLiteral("BM02001"))); }));
  connect(BHuongDanCS, &QPushButton::clicked, this, g([this] { ctx_.files.regulation(18); }));
  connect(BVideoCS, &QPushButton::clicked, this, g([this] { ctx_.video(14, 6, BVideoCS); }));
  connect(BCloseCS, &QPushButton::clicked, this, [this] { ctx_.closeWindow(); });
  // afterClose is routed here too, so closing TDeTaiCS takes the empty branch, closes TDeTaiCS2
  // and the participants, and restores kHeader.
  connect(&TDeTaiCS, &RemoteDataset::afterScroll, this, g([this] { TDeTaiCSRowChanged(); }));
  connect(&TDeTaiCS, &RemoteDataset::afterClose, this, g([this] { TDeTaiCSRowChanged(); }));
  connect(&TDeTaiCS2, &RemoteDataset::afterScroll, this, g([this] { TDeTaiCS2RowChanged(); }));
  // afterOpen as well as afterScroll, so BDeTaiCSIns is recomputed after every reopen of the pick
  // list, not only on row moves.
  connect(&TThuyetMinh2, &RemoteDataset::afterScroll, this, g([this] { pickRowChanged(); }));
  connect(&TThuyetMinh2, &RemoteDataset::afterOpen, this, g([this] { pickRowChanged(); }));
}

// The participants' dataset lives inside the ParticipantsList; this exposes it without a separate
// member.
RemoteDataset& AcceptanceTab::TCSThamGia() { return thamGia->T; }

// The pick list is reopened first, and its afterOpen handler sets BDeTaiCSIns. Panel 7 folds away
// when no proposal is left. details->reopen then loads the projects, and TDeTaiCS's scroll handler
// fills the rest.
void AcceptanceTab::reload() {
  reopen(TThuyetMinh2, sql::proposalsWithoutProject(ctx_.MaSV()));
  CategoryPanel7->setCollapsed(TThuyetMinh2.IsEmpty());
  details->reopen(sql::projects(ctx_.MaSV()));
}

// Both handlers read ctx_.state.PassOK. TDeTaiCSRowChanged runs only on an open dataset, because
// on a closed one it would close TDeTaiCS2 and the participants.
void AcceptanceTab::passOKChanged() {
  pickRowChanged();
  if (TDeTaiCS.Active()) TDeTaiCSRowChanged();
}

// Reopens the pick list with a query built by the caller. afterOpen reruns pickRowChanged, and an
// empty result leaves BDeTaiCSIns disabled.
void AcceptanceTab::reopenPickList(const QString& text) {
  reopen(TThuyetMinh2, text);
  if (TThuyetMinh2.IsEmpty()) BDeTaiCSIns->setEnabled(false);
}

void AcceptanceTab::proposalChanged() {
  // Reads TThuyetMinh_, the proposal tab's dataset, not TDeTaiCS. So this label follows that tab's
  // current proposal, while LTenDeTaiFooter follows the current project.
  LTenDeTaiList->setText(QStringLiteral("TÊN ĐỀ TÀI: ") + text(TThuyetMinh_, QStringLiteral("TenDeTai")));
}

// Reads five boolean columns of the current row; the brace list fills WorkFlags in the order Xong,
// DonViDuyet, TruongDuyet, HetHan1, HetHan3.
WorkFlags AcceptanceTab::flagsOf(RemoteDataset& ds) {
  return {flag(ds, "Xong"), flag(ds, "DonViDuyet"), flag(ds, "TruongDuyet"), flag(ds, "HetHan1"), flag(ds, "HetHan3")};
}

void AcceptanceTab::pickRowChanged() {
  const bool any = TThuyetMinh2.Active() && !TThuyetMinh2.IsEmpty();
  // Creation is offered only with a current pick row and when createEnabled accepts that row's
  // HetHan3 flag with the shared PassOK.
  BDeTaiCSIns->setEnabled(any && createEnabled(flag(TThuyetMinh2, "HetHan3"), ctx_.state.PassOK));
}

// Typed text is posted first, and a failed post stops everything. TDeTaiCS is then reopened so the
// duplicate scan sees the server's rows, not a stale copy.
void AcceptanceTab::BDeTaiCSInsClick() {
  if (!details->post()) return;
  reopen(TDeTaiCS, sql::projects(ctx_.MaSV()));
  // The pick list is checked only after the post and reopen, which can change it. A missing row
  // disables the button and reports kNoProposal.
  if (!TThuyetMinh2.Active() || TThuyetMinh2.IsEmpty()) {
    ctx_.dialogs.message(kNoProposal);
    BDeTaiCSIns->setEnabled(false);
    return;
  }
  const QString thuyetMinhID = text(TThuyetMinh2, QStringLiteral("ThuyetMinhID"));
  const QString namTB = text(TThuyetMinh2, QStringLiteral("NamTB"));
  // Records are numbered from 1. A duplicate needs both ThuyetMinhID and NamTB to match as
  // strings. For example, ThuyetMinhID "12" with NamTB "N1" does not clash with a row holding "12"
  // and "N2".
  for (int r = 1; r <= TDeTaiCS.RecordCount(); ++r) {
    RecordView row = TDeTaiCS.record(r);
    if (row.FieldByName(QStringLiteral("ThuyetMinhID")).AsString() == thuyetMinhID &&
        row.FieldByName(QStringLiteral("NamTB")).AsString() == namTB) {
      ctx_.dialogs.message(kAlready);
      BDeTaiCSIns->setEnabled(false);
      return;
    }
  }
  // The insert runs through the shared query ctx_.Q. TDeTaiCS is then closed and opened to show
  // the new row, keeping the record number it had.
  reopen(ctx_.Q, sql::newProject(thuyetMinhID, ctx_.MaSV()));
  const int recNo = TDeTaiCS.RecNo();
  TDeTaiCS.Close();
  TDeTaiCS.Open();
  // Example: at record 3 with 5 rows after reopening, record 3 is selected again. A recNo of 0, or
  // one past the new count, is left where Open puts the cursor.
  if (recNo >= 1 && recNo <= TDeTaiCS.RecordCount()) TDeTaiCS.setRecNo(recNo);
  reopenPickList(sql::proposalsWithoutProjectAfterCreate(ctx_.MaSV()));
}

// A closed or read-only TDeTaiCS cannot delete; read-only is set by TDeTaiCSRowChanged when the
// row's flags lock it. A refused or mistyped confirmation returns with no change.
void AcceptanceTab::XoaDeTaiClick() {
  if (!TDeTaiCS.Active() || TDeTaiCS.ReadOnly()) return;
  if (!registration::confirm(ctx_.Q, ctx_.dialogs, kConfirm)) return;
  // Deletes by the current row's ID, then reloads the projects and the pick list so both reflect
  // the server.
  reopen(ctx_.Q, sql::deleteProject(TDeTaiCS.FieldByName(QStringLiteral("ID")).AsString()));
  reopen(TDeTaiCS, sql::projects(ctx_.MaSV()));
  reopenPickList(sql::proposalsWithoutProject(ctx_.MaSV()));
}

// Runs on every scroll and close of TDeTaiCS. It reloads the dependent header and participants,
// then derives the lock from the row's flags. An empty dataset counts as locked. Example: a row
// whose flags make projectLocked true turns TDeTaiCS read-only and locks the participants. The
// read-only state changes only when a row exists; the participants' lock is always updated.
void AcceptanceTab::TDeTaiCSRowChanged() {
  const bool any = TDeTaiCS.Active() && !TDeTaiCS.IsEmpty();
  if (any) {
    reopen(TDeTaiCS2, sql::currentProject(ctx_.MaSV(), text(TDeTaiCS, QStringLiteral("ID"))));
    thamGia->open(text(TDeTaiCS, QStringLiteral("DeTaiID")));
  } else {
    // Closing TDeTaiCS2 fires no handler here (only afterScroll is connected), so its row-change
    // is called directly to clear and disable CBXongCS2 and BPostCS2.
    TDeTaiCS2.Close();
    TDeTaiCS2RowChanged();
    thamGia->T.Close();
  }
  const WorkFlags f = flagsOf(TDeTaiCS);
  const bool locked = !any || projectLocked(f);
  if (any) TDeTaiCS.setReadOnly(locked);
  thamGia->setLocked(locked);
  // Example: DeTaiID "D7" with TenDeTai "T" gives the caption "ĐỀ TÀI (D7): T".
  CategoryPanel3->setCaption(any ? QStringLiteral("ĐỀ TÀI (") + text(TDeTaiCS, QStringLiteral("DeTaiID")) +
                                       QStringLiteral("): ") + text(TDeTaiCS, QStringLiteral("TenDeTai"))
                                 : kHeader);
  BLoadFileCS->setEnabled(flag(TDeTaiCS, "CoFile"));
  BUpFileBaoCaoCS->setEnabled(any && workUploadEnabled(f, ctx_.state.PassOK));
  BLoadFileCS2->setEnabled(any && budgetFileEnabled(text(TDeTaiCS, QStringLiteral("XLs"))));
  // Runs last, so the form and labels read the row after all lock and button changes above.
  showDetails();
}

// The header's read-only state comes from its own row's flags through projectHeaderReadOnly, not
// from TDeTaiCS's lock.
void AcceptanceTab::TDeTaiCS2RowChanged() {
  const bool any = TDeTaiCS2.Active() && !TDeTaiCS2.IsEmpty();
  if (any) TDeTaiCS2.setReadOnly(projectHeaderReadOnly(flagsOf(TDeTaiCS2)));
  const bool editable = any && !TDeTaiCS2.ReadOnly();
  // Blocks the checkbox's signals while it mirrors the row, so loading a value never counts as a
  // user change; it returns to the row only through postHeader.
  const QSignalBlocker block(CBXongCS2);
  CBXongCS2->setChecked(flag(TDeTaiCS2, "Xong"));
  CBXongCS2->setEnabled(editable);
  BPostCS2->setEnabled(editable);
}

namespace {

// Pairs each edit with its column for the WorkForm. The third value, given only on the four memos,
// equals the character limits their captions state (500 and 2000).
std::vector<Bound> projectBoxes(AcceptanceTab& t) {
  return {{t.ETenDeTai, QStringLiteral("TenDeTai")},
          {t.EEnglishTitle, QStringLiteral("EnglishTitle")},
          {t.EMaSo, QStringLiteral("MaSo")},
          {t.EChuNhiem, QStringLiteral("ChuNhiem")},
          {t.EThoiGian, QStringLiteral("ThoiGian")},
          {t.EBatDau, QStringLiteral("BatDau")},
          {t.EKetThuc, QStringLiteral("KetThuc")},
          {t.ETienDo, QStringLiteral("TienDo")},
          {t.EGiaHan, QStringLiteral("GiaHan")},
          {t.ENghiemThu, QStringLiteral("NghiemThu")},
          {t.EKinhPhiNN, QStringLiteral("KinhPhiNN")},
          {t.EKinhPhiKhac, QStringLiteral("KinhPhiKhac")},
          {t.CLoaiHinhID, QStringLiteral("LoaiHinhID")},
          {t.EMucTieu, QStringLiteral("MucTieu")},
          {t.ENoiDung, QStringLiteral("NoiDung")},
          {t.ESanPhamKhoaHoc, QStringLiteral("SanPhamKhoaHoc"), 500},
          {t.ESanPhamDaoTao, QStringLiteral("SanPhamDaoTao"), 500},
          {t.ETomTat, QStringLiteral("TomTat"), 2000},
          {t.ESummary, QStringLiteral("Summary"), 2000},
          {t.EThamGia, QStringLiteral("ThamGia")}};
}

}  // namespace

// Refreshes everything that follows the current TDeTaiCS row: the form, the participants' unit
// from MaDV and TenDonVi, the list label and the footer label.
void AcceptanceTab::showDetails() {
  details->show();
  thamGia->showUnit(text(TDeTaiCS, QStringLiteral("MaDV")), text(TDeTaiCS, QStringLiteral("TenDonVi")));
  proposalChanged();
  LTenDeTaiFooter->setText(QStringLiteral("TÊN ĐỀ TÀI: ") + text(TDeTaiCS, QStringLiteral("TenDeTai")));
}

void AcceptanceTab::postDetails() { details->save(); }

void AcceptanceTab::postHeader() {
  // What was typed in the details goes first: the header's save refreshes them.
  if (!details->post()) return;
  // With the details posted, a closed, empty or read-only header is skipped silently.
  if (!TDeTaiCS2.Active() || TDeTaiCS2.IsEmpty() || TDeTaiCS2.ReadOnly()) return;
  TDeTaiCS2.Edit();
  TDeTaiCS2.FieldByName(QStringLiteral("Xong")).setAsBoolean(CBXongCS2->isChecked());
  TDeTaiCS2.Post();
  // afterSave reruns the post statement and refreshes the form, so the flag just written shows in
  // the details.
  afterSave(TDeTaiCS2);
}

// Runs the project-kind post statement for the saved row and the student through ctx_.Q, then has
// the form reread the row.
void AcceptanceTab::afterSave(RemoteDataset& saved) {
  reopen(ctx_.Q, postStatement(WorkKind::Project, saved, ctx_.MaSV()));
  details->refresh();
}

void AcceptanceTab::fieldDropped() {
  // fieldDropSets decides from the current drag kind and TDeTaiCS's read-only state; the code
  // written is taken from ctx_.state.LinhVucID.
  if (!TDeTaiCS.Active() || TDeTaiCS.IsEmpty() || !fieldDropSets(ctx_.state.BeginDrags, TDeTaiCS.ReadOnly())) return;
  // The dropped field goes with what was typed, in one save.
  details->saveWith(
      [this](RemoteDataset& row) { row.FieldByName(QStringLiteral("LinhVucID")).setAsString(ctx_.state.LinhVucID); });
}

void AcceptanceTab::memberTextDropped() {
  // The rebuild is allowed only when memberTextDropRebuilds accepts the drag kind and the row is
  // writable.
  if (!TDeTaiCS.Active() || TDeTaiCS.IsEmpty() || !memberTextDropRebuilds(ctx_.state.BeginDrags, TDeTaiCS.ReadOnly()))
    return;
  // The member text is the server's to write; the rest of the typing goes first.
  if (!details->post()) return;
  // The rebuild runs on the server, keyed by the row's DeTaiID. TDeTaiCS is then refreshed in
  // place to pick up the server's text without moving the cursor.
  reopen(ctx_.Q, sql::rebuildMembers(text(TDeTaiCS, QStringLiteral("DeTaiID"))));
  refreshInPlace(TDeTaiCS);
}

void AcceptanceTab::participantsDropped(std::optional<DragSource> source) {
  // The drop always goes to the ParticipantsList, which receives this lock and the current DeTaiID
  // and decides what the drop does.
  const bool locked = !TDeTaiCS.Active() || TDeTaiCS.IsEmpty() || TDeTaiCS.ReadOnly();
  thamGia->drop(source, locked, text(TDeTaiCS, QStringLiteral("DeTaiID")));
}

void AcceptanceTab::participantPosted() {
  // saveCurrent returns an error code and the server's text.
  const auto [err, noiDung] = thamGia->saveCurrent();
  // The server's word is shown whether or not the list could be refreshed.
  struct Tell {
    ResearchContext& ctx;
    int err;
    QString text;
    ~Tell() {
      if (err > 0) ctx.dialogs.message(text);
    }
  } tell{ctx_, err, noiDung};
  refreshInPlace(thamGia->T);
}

void AcceptanceTab::startMemberDrag() {
  // The drag kind must be set before the drag starts, because the drop handlers read
  // ctx_.state.BeginDrags to decide what a drop does.
  ctx_.state.BeginDrags = kDragCSThamGia;
  ctx_.startDrag(thamGia->grid, DragSource::Grid);
}

}  // namespace qzv::client::research
