/*
 * Builds the proposal tab: a collapsible header holding the registrations pick list (ctx.TDangKy2)
 * beside the proposals grid (TThuyetMinh), then a tab with the WorkForm details, the participants
 * list and the file and template buttons. Control runs through the datasets' events. Moving in
 * TThuyetMinh reopens TThuyetMinh3, the current proposal's header row, and the participants, then
 * recomputes locks, captions and buttons; moving in the pick list recomputes the create button.
 * Every step that reopens TThuyetMinh first has `details` post what was typed. While
 * participantPosted reopens the proposals, `saving_` mutes the afterClose reaction. Handlers run
 * inside ctx_.guarded.
 */
#include "client/research/gui/proposal_tab.h"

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
#include "client/research/gui/acceptance_tab.h"
#include "client/research/gui/collapsible_panel.h"
#include "client/research/gui/participants_list.h"
#include "client/research/gui/research_widgets.h"
#include "client/research/gui/work_form.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"

namespace qzv::client::research {
namespace {

using namespace form;

// The header's caption when no proposal is shown.
const QString kHeader = QStringLiteral("ĐỀ TÀI: ");
// A wrong code, or none, changes nothing and says nothing.
const registration::Confirmation kConfirm{
    QStringLiteral("Thật sự cần Xóa Thuyết minh đề tài ???"), QStringLiteral("Hãy nhập nội dung: "), {}, {}, 3};
const QString kNoRegistrations = QStringLiteral("Chưa có Đăng ký!");
const QString kAlready = QStringLiteral("Đã có!");

}  // namespace

// TDangKy_ is only tested for rows before a proposal is created.
ProposalTab::ProposalTab(ResearchContext& ctx, RemoteDataset& TDangKy, QWidget* parent)
    : QWidget(parent),
      TThuyetMinh(&ctx.data, QStringLiteral("TThuyetMinh")),
      TThuyetMinh3(&ctx.data, QStringLiteral("TThuyetMinh3")),
      ctx_(ctx),
      TDangKy_(TDangKy) {
  setObjectName(QStringLiteral("TabThuyetMinh"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);

  // Header panel: the pick list "ĐĂNG KÝ:" beside the proposals.
  CategoryPanel4 = new CollapsiblePanel(kHeader, CollapsiblePanel::Rule::Vertical, &ctx.state.CategoryPanel4Height);
  CategoryPanel4->setObjectName(QStringLiteral("CategoryPanel4"));
  auto* lists = new QHBoxLayout;
  // Sideways, so no remembered size is passed; its width comes from expandedWidth.
  CategoryPanel6 = new CollapsiblePanel(QStringLiteral("ĐĂNG KÝ:"), CollapsiblePanel::Rule::Sideways, nullptr);
  CategoryPanel6->setObjectName(QStringLiteral("CategoryPanel6"));
  BThuyetMinhIns = createButton("BThuyetMinhIns", QStringLiteral("Tạo Thuyết minh từ Đăng ký đã chọn"));
  CategoryPanel6->body()->addWidget(BThuyetMinhIns);
  DBGrid2 = gridNamed("DBGrid2");
  DBGrid2->setDataset(&ctx.TDangKy2, {{QStringLiteral("DangKyID"), QStringLiteral("DangKyID")},
                                      {QStringLiteral("NamTB"), QStringLiteral("Năm")}});
  ctx.paintGrid(DBGrid2, {});
  CategoryPanel6->body()->addWidget(DBGrid2, 1);
  lists->addWidget(CategoryPanel6);

  auto* right = new QVBoxLayout;
  right->addLayout(
      listHead(QStringLiteral("THUYẾT MINH"), "BLoadTM", BLoadTM, "CBXongTM3", CBXongTM3, "BPostTM3", BPostTM3));
  DBGrid3 = gridNamed("DBGrid3");
  DBGrid3->setDataset(&TThuyetMinh, {{QStringLiteral("TT"), QStringLiteral("TT")},
                                     {QStringLiteral("DangKyID"), QStringLiteral("DangKyID")},
                                     {QStringLiteral("DanhMucID"), QStringLiteral("Danh mục")},
                                     {QStringLiteral("NamTB"), QStringLiteral("Năm")},
                                     {QStringLiteral("ChuNhiem"), QStringLiteral("Chủ nghiệm")},
                                     {QStringLiteral("Xong"), QStringLiteral("Xong")},
                                     {QStringLiteral("DonViDuyet"), QStringLiteral("Khoa")},
                                     {QStringLiteral("TruongDuyet"), QStringLiteral("Trường")},
                                     {QStringLiteral("SoTiet"), QStringLiteral("Số tiết")},
                                     {QStringLiteral("CoFile"), QStringLiteral("File")},
                                     {QStringLiteral("HetHan1"), QStringLiteral("Hết hạn")}});
  ctx.paintGrid(DBGrid3, {QStringLiteral("DonViDuyet"), QStringLiteral("TruongDuyet"), QStringLiteral("CoFile"),
                          QStringLiteral("HetHan1"), QStringLiteral("Xong")});
  // The "Xóa Thuyết minh" action is returned and PopupTM is filled in.
  MXoaThuyetMinh = workListMenu(DBGrid3, this, PopupTM, QStringLiteral("Xóa Thuyết minh"));
  right->addWidget(DBGrid3, 1);
  LTenDeTaiList = named(new QLabel(QStringLiteral("TÊN ĐỀ TÀI: ")), "LTenDeTaiList");
  right->addWidget(LTenDeTaiList);
  lists->addLayout(right, 1);
  CategoryPanel4->body()->addLayout(lists, 1);
  v->addWidget(CategoryPanel4);

  // Details: the form on the left, the participants on the right.
  PageThuyetMinh = named(new QTabWidget, "PageThuyetMinh");
  auto* detailsPage = new QWidget;
  auto* dv = new QVBoxLayout(detailsPage);
  dv->setContentsMargins(2, 2, 2, 2);
  auto* body = new QHBoxLayout;
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* formHost = new QWidget;
  auto* fl = new QFormLayout(formHost);
  fl->addRow(QStringLiteral("1. Tên đề tài: "),
             titleRow("ETMTenDeTai", ETenDeTai, "CBXongTM", CBXongTM, "BPostTM", BPostTM));
  EThoiGian = named(new QLineEdit, "ETMThoiGian");
  fl->addRow(QStringLiteral("3. Thời gian thực hiện: "), EThoiGian);
  // One date a row: beside the participants the form has no room for both.
  dateBox("ETMBatDau", EBatDau, "TMBatDau", TMBatDau);
  dateBox("ETMKetThuc", EKetThuc, "TMKetThuc", TMKetThuc);
  fl->addRow(QStringLiteral("Thời gian bắt đầu: "), dateRow(EBatDau, TMBatDau));
  fl->addRow(QStringLiteral("Thời gian kết thúc: "), dateRow(EKetThuc, TMKetThuc));
  LKinhPhiTong = named(new QLabel, "LTMKinhPhiTong");
  fl->addRow(QStringLiteral("4. Kinh phí thực hiện: "),
             budgetRow("ETMKinhPhiNN", EKinhPhiNN, "ETMKinhPhiKhac", EKinhPhiKhac, LKinhPhiTong));
  fl->addRow(QStringLiteral(" Loại hình nghiên cứu: "),
             kindRow("CTMLoaiHinhID", CLoaiHinhID, "LTMLoaiHinh", LLoaiHinh));
  fl->addRow(QStringLiteral("Lĩnh vực nghiên cứu: "),
             fieldRow("DBTMLinhVucID", DBTMLinhVucID, "LTMTenLinhVuc", LTenLinhVuc));
  EMucTieu = memo("ETMMucTieu");
  fl->addRow(QStringLiteral("9. Mục tiêu đề tài: "), EMucTieu);
  ENoiDung = memo("ETMNoiDung", 110);
  fl->addRow(QStringLiteral("11.2. Nội dung nghiên cứu: "), ENoiDung);
  fl->addRow(new QLabel(QStringLiteral("14.1. Dự kiến sản phẩm nghiên cứu: ")));
  ESanPhamKhoaHoc = memo("ETMSanPhamKhoaHoc");
  fl->addRow(QStringLiteral("+ Sản phẩm khoa học (tối đa 500 ký tự)"), ESanPhamKhoaHoc);
  ESanPhamDaoTao = memo("ETMSanPhamDaoTao");
  fl->addRow(QStringLiteral("+ Sản phẩm đào tạo (tối đa 500 ký tự)"), ESanPhamDaoTao);
  scroll->setWidget(formHost);
  body->addWidget(scroll, 3);
  thamGia = new ParticipantsList(ctx, QStringLiteral("TTMThamGia"), "GTMThamGia", false);
  // The proposal's participants never gain a row from the Down key.
  thamGia->grid->swallowDownArrow = true;
  // The participants keep the room of their three columns.
  thamGia->setMinimumWidth(340);
  body->addWidget(thamGia, 1);
  dv->addLayout(body, 1);
  {
    LTenDeTaiFooter = named(new QLabel(QStringLiteral("TÊN ĐỀ TÀI: ")), "LTMTenDeTaiFooter");
    BUpFileTM = button("BUpFileTM", QStringLiteral("UpFile Thuyết minh"));
    BLoadFileTM = button("BLoadFileTM", QStringLiteral("LoadFileThuyết minh"));
    BUpFileTM2 = button("BUpFileTM2", QStringLiteral("UpFile Kinh phí"));
    BLoadFileTM2 = button("BLoadFileTM2", QStringLiteral("LoadFile Kinh phí"));
    BXemThongBao = button("BXemThongBaoTM", QStringLiteral("Xem Thông báo"));
    BMau4b = button("BMau4b", QStringLiteral("Mẫu 4b"));
    BHuongDanTM = button("BHuongDanTM", QStringLiteral("Hướng dẫn Thuyết minh"));
    BMau4c = button("BMau4c", QStringLiteral("Mẫu 4c"));
    BBieuMauCS = button("BBieuMauCSTM", QStringLiteral("Các biểu mẫu đề tài cơ sở"));
    BVideoTM = button("BVideoTM", QStringLiteral("Video Hướng dẫn"));
    BCloseTM = button("BCloseTM", QStringLiteral("Đóng"));
    // The upload and download buttons start disabled; TThuyetMinhRowChanged turns them on for a
    // row that allows it.
    for (QPushButton* b : {BUpFileTM, BLoadFileTM, BUpFileTM2, BLoadFileTM2}) b->setEnabled(false);
    dv->addLayout(form::footerRow(LTenDeTaiFooter, {BUpFileTM, BLoadFileTM, BUpFileTM2, BLoadFileTM2, BXemThongBao, BMau4b, BHuongDanTM, BMau4c,
                           BBieuMauCS, BVideoTM, BCloseTM}));
  }
  PageThuyetMinh->addTab(detailsPage, QStringLiteral("Các nội dung Thuyết minh"));
  PageThuyetMinh->addTab(named(new QWidget, "TabYKienTM"), QStringLiteral("Ý kiến Đánh giá"));
  v->addWidget(PageThuyetMinh, 1);
  for (QPushButton* b : {BLoadFileTM, BUpFileTM, BUpFileTM2}) ctx.guardButton(b);

  // The first list binds editable boxes to TThuyetMinh fields, with 500 on the two product boxes
  // as their labels' limit; the second list only shows fields.
  details = new WorkForm(ctx, WorkKind::Proposal, TThuyetMinh, DBGrid3, this);
  details->setBoxes({{ETenDeTai, QStringLiteral("TenDeTai")},
                     {EThoiGian, QStringLiteral("ThoiGian")},
                     {EBatDau, QStringLiteral("BatDau")},
                     {EKetThuc, QStringLiteral("KetThuc")},
                     {EKinhPhiNN, QStringLiteral("KinhPhiNN")},
                     {EKinhPhiKhac, QStringLiteral("KinhPhiKhac")},
                     {CLoaiHinhID, QStringLiteral("LoaiHinhID")},
                     {EMucTieu, QStringLiteral("MucTieu")},
                     {ENoiDung, QStringLiteral("NoiDung")},
                     {ESanPhamKhoaHoc, QStringLiteral("SanPhamKhoaHoc"), 500},
                     {ESanPhamDaoTao, QStringLiteral("SanPhamDaoTao"), 500}},
                    {{LLoaiHinh, QStringLiteral("LoaiHinh")},
                     {DBTMLinhVucID, QStringLiteral("LinhVucID")},
                     {LTenLinhVuc, QStringLiteral("TenLinhVuc")},
                     {LKinhPhiTong, QStringLiteral("KinhPhiTong")}});
  details->setSave(CBXongTM, BPostTM);
  details->addPicker(TMBatDau, EBatDau, QStringLiteral("BatDau"));
  details->addPicker(TMKetThuc, EKetThuc, QStringLiteral("KetThuc"));
  details->guardTabsAbove(this);

  auto g = [this](std::function<void()> fn) { return [this, fn] { ctx_.guarded(fn); }; };
  connect(BLoadTM, &QPushButton::clicked, this, g([this] { BLoadTMClick(); }));
  connect(BThuyetMinhIns, &QToolButton::clicked, this, g([this] { BThuyetMinhInsClick(); }));
  connect(MXoaThuyetMinh, &QAction::triggered, this, g([this] { XoaThuyetMinhClick(); }));
  connect(DBGrid3, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupTM->popup(DBGrid3->viewport()->mapToGlobal(p)); });
  connect(BPostTM, &QToolButton::clicked, this, g([this] { postDetails(); }));
  connect(BPostTM3, &QToolButton::clicked, this, g([this] { postHeader(); }));
  connect(DBTMLinhVucID, &FieldCodeBox::dropped, this, g([this] { fieldDropped(); }));
  // The drop carries a source, so the guarded call is built here to capture it instead of going
  // through `g`.
  connect(thamGia->grid, &ParticipantsGrid::dropped, this,
          [this](std::optional<DragSource> s) { ctx_.guarded([this, s] { participantsDropped(s); }); });
  connect(thamGia, &ParticipantsList::posted, this, g([this] { participantPosted(); }));
  // A file is sent only after the typed details were saved; a refused save uploads nothing.
  connect(BUpFileTM, &QPushButton::clicked, this, g([this] {
            if (details->post()) ctx_.files.upload(kProposalFile, TThuyetMinh, true);
          }));
  connect(BUpFileTM2, &QPushButton::clicked, this, g([this] {
            if (details->post()) ctx_.files.upload(kBudgetFile, TThuyetMinh, true);
          }));
  connect(BLoadFileTM, &QPushButton::clicked, this, g([this] {
            ctx_.files.downloadRow(TThuyetMinh, kProposalFile, QStringLiteral("ID"), QStringLiteral("TenFile"), true);
          }));
  connect(BLoadFileTM2, &QPushButton::clicked, this, g([this] {
            ctx_.files.downloadRow(TThuyetMinh, kBudgetFile, QStringLiteral("ID"), QStringLiteral("TenFile2"), false);
          }));
  connect(BXemThongBao, &QPushButton::clicked, this, g([this] { ctx_.files.notice(ctx_.TThongBao); }));
  connect(BMau4b, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookup(QStringLiteral("BM02008"))); }));
  connect(BMau4c, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookup(QStringLiteral("BM02009"))); }));
  connect(BBieuMauCS, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookupAll(QStringLiteral("BM02001"))); }));
  connect(BHuongDanTM, &QPushButton::clicked, this, g([this] { ctx_.files.regulation(17); }));
  connect(BVideoTM, &QPushButton::clicked, this, g([this] { ctx_.video(13, 6, BVideoTM); }));
  // Closing is not guarded.
  connect(BCloseTM, &QPushButton::clicked, this, [this] { ctx_.closeWindow(); });
  connect(&TThuyetMinh, &RemoteDataset::afterScroll, this, g([this] { TThuyetMinhRowChanged(); }));
  // participantPosted sets saving_ while it closes and reopens TThuyetMinh, so that close does not
  // clear the header row and participants halfway.
  connect(&TThuyetMinh, &RemoteDataset::afterClose, this, g([this] {
    if (!saving_) TThuyetMinhRowChanged();
  }));
  connect(&TThuyetMinh3, &RemoteDataset::afterScroll, this, g([this] { TThuyetMinh3RowChanged(); }));
  // Both scrolling and reopening the pick list recompute the create button.
  connect(&ctx.TDangKy2, &RemoteDataset::afterScroll, this, g([this] { pickRowChanged(); }));
  connect(&ctx.TDangKy2, &RemoteDataset::afterOpen, this, g([this] { pickRowChanged(); }));
}

RemoteDataset& ProposalTab::TTMThamGia() { return thamGia->T; }

// The pick list panel folds away when there are no open registrations to pick from.
void ProposalTab::reload() {
  CategoryPanel6->setCollapsed(!ctx_.TDangKy2.Active() || ctx_.TDangKy2.IsEmpty());
  details->reopen(sql::proposals(ctx_.MaSV()));
}

// PassOK feeds both the create and the upload rules, so both are recomputed; the proposal part
// only when its list is open.
void ProposalTab::passOKChanged() {
  pickRowChanged();
  if (TThuyetMinh.Active()) TThuyetMinhRowChanged();
}

// Only disables; enabling is left to pickRowChanged.
void ProposalTab::openRegistrationsChanged(bool hasRows) {
  if (!hasRows) BThuyetMinhIns->setEnabled(false);
}

void ProposalTab::BLoadTMClick() { details->reopen(sql::proposals(ctx_.MaSV())); }

// Field order is Xong, DonViDuyet, TruongDuyet, HetHan1, HetHan3.
WorkFlags ProposalTab::flagsOf(RemoteDataset& ds) {
  return {flag(ds, "Xong"), flag(ds, "DonViDuyet"), flag(ds, "TruongDuyet"), flag(ds, "HetHan1"), flag(ds, "HetHan3")};
}

void ProposalTab::pickRowChanged() {
  RemoteDataset& p = ctx_.TDangKy2;
  const bool any = p.Active() && !p.IsEmpty();
  // Enabled only with a picked row whose HetHan1 and the current PassOK pass createEnabled.
  BThuyetMinhIns->setEnabled(any && createEnabled(flag(p, "HetHan1"), ctx_.state.PassOK));
}

void ProposalTab::reopenOpenRegistrations(const QString& text) {
  reopen(ctx_.TDangKy2, text);
  // A non-empty result is left to the afterOpen handler, which reruns pickRowChanged.
  if (ctx_.TDangKy2.IsEmpty()) BThuyetMinhIns->setEnabled(false);
}

// Nothing is created when the typed details cannot be saved; the list is then reopened so the
// duplicate check sees the server's rows.
void ProposalTab::BThuyetMinhInsClick() {
  if (!details->post()) return;
  reopen(TThuyetMinh, sql::proposals(ctx_.MaSV()));
  if (!TDangKy_.Active() || TDangKy_.IsEmpty()) {
    ctx_.dialogs.message(kNoRegistrations);
    return;
  }
  RemoteDataset& picked = ctx_.TDangKy2;
  const QString dangKyID = text(picked, QStringLiteral("DangKyID"));
  const QString namTB = text(picked, QStringLiteral("NamTB"));
  // Records are numbered from 1; a proposal already holding the same DangKyID and NamTB pair as
  // the picked registration stops the creation.
  for (int r = 1; r <= TThuyetMinh.RecordCount(); ++r) {
    RecordView row = TThuyetMinh.record(r);
    if (row.FieldByName(QStringLiteral("DangKyID")).AsString() == dangKyID &&
        row.FieldByName(QStringLiteral("NamTB")).AsString() == namTB) {
      ctx_.dialogs.message(kAlready);
      return;
    }
  }
  reopen(ctx_.Q, sql::newProposal(dangKyID, ctx_.MaSV()));
  // Back to the row number the list had, when it still exists.
  const int recNo = TThuyetMinh.RecNo();
  TThuyetMinh.Close();
  TThuyetMinh.Open();
  if (recNo >= 1 && recNo <= TThuyetMinh.RecordCount()) TThuyetMinh.setRecNo(recNo);
  // The acceptance tab's pick list and the open registrations are both reopened, since the new
  // proposal changes both.
  if (acceptance_) acceptance_->reopenPickList(sql::proposalsWithoutProject(ctx_.MaSV()));
  reopenOpenRegistrations(sql::openRegistrationsAfterCreate(ctx_.MaSV()));
}

void ProposalTab::XoaThuyetMinhClick() {
  // A read-only proposal cannot be deleted, and confirm must pass before the server deletes by ID.
  if (!TThuyetMinh.Active() || TThuyetMinh.ReadOnly()) return;
  if (!registration::confirm(ctx_.Q, ctx_.dialogs, kConfirm)) return;
  reopen(ctx_.Q, sql::deleteProposal(TThuyetMinh.FieldByName(QStringLiteral("ID")).AsString()));
  reopen(TThuyetMinh, sql::proposals(ctx_.MaSV()));
  // An empty list leaves no row to upload to.
  if (TThuyetMinh.IsEmpty()) {
    BUpFileTM->setEnabled(false);
    BUpFileTM2->setEnabled(false);
  }
  reopenOpenRegistrations(sql::openRegistrations(ctx_.MaSV()));
}

// With a row, the header row is reopened by student and ID and the participants by ThuyetMinhID.
// Without one, both are closed and the header controls are reset directly.
void ProposalTab::TThuyetMinhRowChanged() {
  const bool any = TThuyetMinh.Active() && !TThuyetMinh.IsEmpty();
  const QString id = text(TThuyetMinh, QStringLiteral("ID"));
  if (any) {
    reopen(TThuyetMinh3, sql::currentProposal(ctx_.MaSV(), id));
    thamGia->open(text(TThuyetMinh, QStringLiteral("ThuyetMinhID")));
  } else {
    TThuyetMinh3.Close();
    TThuyetMinh3RowChanged();
    thamGia->T.Close();
  }
  const WorkFlags f = flagsOf(TThuyetMinh);
  // Locked when there is no row or proposalLocked says so. Read-only is only set on an open row,
  // while the participants follow the lock in every case.
  const bool locked = !any || proposalLocked(f);
  if (any) TThuyetMinh.setReadOnly(locked);
  thamGia->setLocked(locked);
  // E.g. "ĐỀ TÀI (code): title", or kHeader when nothing is selected.
  CategoryPanel4->setCaption(any ? QStringLiteral("ĐỀ TÀI (") + text(TThuyetMinh, QStringLiteral("ThuyetMinhID")) +
                                       QStringLiteral("): ") + text(TThuyetMinh, QStringLiteral("TenDeTai"))
                                 : kHeader);
  // Uploads need a row passing workUploadEnabled; each download needs its own CoFile or CoFile2
  // flag.
  const bool upload = any && workUploadEnabled(f, ctx_.state.PassOK);
  BUpFileTM->setEnabled(upload);
  BUpFileTM2->setEnabled(upload);
  BLoadFileTM->setEnabled(flag(TThuyetMinh, "CoFile"));
  BLoadFileTM2->setEnabled(flag(TThuyetMinh, "CoFile2"));
  showDetails();
  if (acceptance_) acceptance_->proposalChanged();
}

void ProposalTab::TThuyetMinh3RowChanged() {
  const bool any = TThuyetMinh3.Active() && !TThuyetMinh3.IsEmpty();
  // The header row's own flags decide whether it can be edited.
  if (any) TThuyetMinh3.setReadOnly(proposalHeaderReadOnly(flagsOf(TThuyetMinh3)));
  const bool editable = any && !TThuyetMinh3.ReadOnly();
  // Blocked so that setting the check box from the data emits nothing.
  const QSignalBlocker block(CBXongTM3);
  CBXongTM3->setChecked(flag(TThuyetMinh3, "Xong"));
  CBXongTM3->setEnabled(editable);
  BPostTM3->setEnabled(editable);
}

void ProposalTab::showDetails() {
  details->show();
  const QString title = text(TThuyetMinh, QStringLiteral("TenDeTai"));
  LTenDeTaiFooter->setText(QStringLiteral("TÊN ĐỀ TÀI: ") + title);
  LTenDeTaiList->setText(QStringLiteral("TÊN ĐỀ TÀI: ") + title);
  thamGia->showUnit(text(TThuyetMinh, QStringLiteral("MaDV")), text(TThuyetMinh, QStringLiteral("TenDonVi")));
}

void ProposalTab::postDetails() { details->save(); }

void ProposalTab::postHeader() {
  // What was typed in the details goes first: the header's save refreshes them.
  if (!details->post()) return;
  // The Xong box's state is written into the header row and posted, then the server statement
  // runs.
  if (!TThuyetMinh3.Active() || TThuyetMinh3.IsEmpty() || TThuyetMinh3.ReadOnly()) return;
  TThuyetMinh3.Edit();
  TThuyetMinh3.FieldByName(QStringLiteral("Xong")).setAsBoolean(CBXongTM3->isChecked());
  TThuyetMinh3.Post();
  afterSave(TThuyetMinh3);
}

void ProposalTab::afterSave(RemoteDataset& saved) {
  // The saved row's server statement runs first, then the details are refreshed to show its
  // result.
  reopen(ctx_.Q, postStatement(WorkKind::Proposal, saved, ctx_.MaSV()));
  details->refresh();
}

void ProposalTab::fieldDropped() {
  // A drop sets the field only on an open row, and only when fieldDropSets allows it for the
  // current drag state and read-only flag.
  if (!TThuyetMinh.Active() || TThuyetMinh.IsEmpty() || !fieldDropSets(ctx_.state.BeginDrags, TThuyetMinh.ReadOnly()))
    return;
  // The dropped field goes with what was typed, in one save.
  details->saveWith(
      [this](RemoteDataset& row) { row.FieldByName(QStringLiteral("LinhVucID")).setAsString(ctx_.state.LinhVucID); });
}

void ProposalTab::participantsDropped(std::optional<DragSource> source) {
  // Without an open, writable proposal the drop is treated as locked, and participantsDropAdds
  // then refuses it.
  const bool locked = !TThuyetMinh.Active() || TThuyetMinh.IsEmpty() || TThuyetMinh.ReadOnly();
  thamGia->drop(source, locked, text(TThuyetMinh, QStringLiteral("ThuyetMinhID")));
}

void ProposalTab::participantPosted() {
  // The participant is sent to the server first, so its (Err, NoiDung) is known whatever happens
  // to the details.
  const auto [err, noiDung] = thamGia->saveCurrent();
  RemoteDataset& tg = thamGia->T;
  const int proposalRow = TThuyetMinh.RecNo(), personRow = tg.RecNo();
  // The proposal is reopened below: what was typed in it goes first. When
  // that is refused only the participants are refreshed.
  if (!details->post()) {
    refreshInPlace(tg);
    if (err > 0) ctx_.dialogs.message(noiDung);
    return;
  }
  // Both lists again, each back on its row.
  saving_ = true;
  // Resets saving_ also when a step below throws, so the flag never stays set.
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{saving_};
  // The participants are closed first and opened again only if the proposal's row change did not
  // already reopen them.
  tg.Close();
  TThuyetMinh.Close();
  TThuyetMinh.Open();
  // Cleared before the rows are restored, so moving back to the row reacts normally.
  saving_ = false;
  // E.g. proposal row 2 and person row 3 are selected again when both lists still reach that far.
  if (proposalRow >= 1 && proposalRow <= TThuyetMinh.RecordCount()) TThuyetMinh.setRecNo(proposalRow);
  if (!tg.Active()) tg.Open();
  if (personRow >= 1 && personRow <= tg.RecordCount()) tg.setRecNo(personRow);
  // The server's message comes last, after both lists are back.
  if (err > 0) ctx_.dialogs.message(noiDung);
}

// The acceptance tab is built on the proposal's TThuyetMinh, so the proposal tab comes first;
// setAcceptance then lets proposal changes reach it.
void buildProposalAndAcceptanceTabs(ResearchContext& ctx, RemoteDataset& TDangKy, WorkTab*& proposal,
                                    WorkTab*& acceptance) {
  auto* p = new ProposalTab(ctx, TDangKy);
  auto* a = new AcceptanceTab(ctx, p->TThuyetMinh);
  p->setAcceptance(a);
  proposal = p;
  acceptance = a;
}

}  // namespace qzv::client::research
