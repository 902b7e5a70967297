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

const QString kHeader = QStringLiteral("ĐỀ TÀI:");
// A wrong code, or none, changes nothing and says nothing.
const registration::Confirmation kConfirm{
    QStringLiteral("Thật sự cần Xóa đăng ký đề tài ???"), QStringLiteral("Hãy nhập nội dung: "), {}, {}, 3};

QPushButton* button(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QToolButton* postButton(const char* name) {
  auto* b = new QToolButton;
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QStringLiteral("✔"));
  b->setToolTip(QStringLiteral("Lưu"));
  return b;
}

template <typename W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QPlainTextEdit* memo(const char* name, int maxHeight = 70) {
  auto* m = named(new QPlainTextEdit, name);
  m->setMaximumHeight(maxHeight);
  return m;
}

// Text typed into a field: empty clears it.
void setText(RemoteDataset& ds, const char* field, const QString& text) {
  Field f = ds.FieldByName(QString::fromLatin1(field));
  if (text.trimmed().isEmpty())
    f.Clear();
  else
    f.setAsString(text);
}

QString dateText(RemoteDataset& ds, const char* field) {
  Field f = ds.FieldByName(QString::fromLatin1(field));
  return f.IsNull() ? QString() : f.AsDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace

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
    BLoadDK->setEnabled(false);
    BDangKyIns = button("BDangKyIns", QStringLiteral("Đăng ký mới"));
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
  ctx.paintGrid(DBGrid1, {QStringLiteral("DonViDuyet"), QStringLiteral("CoFile"), QStringLiteral("TruongDuyet"),
                          QStringLiteral("HetHan1"), QStringLiteral("Xong")});
  // The catalogue code in bold red.
  DBGrid1->setTextHook([](const RecordView&, int, int column, CellState) -> std::optional<CellText> {
    if (column == 2) return CellText{Rgb{255, 0, 0}, true};
    return std::nullopt;
  });
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupDangKy = new QMenu(this);
  MXoaDangKy = PopupDangKy->addAction(QStringLiteral("Xóa Đăng ký"));
  CategoryPanel5->body()->addWidget(DBGrid1, 1);
  v->addWidget(CategoryPanel5);

  // Details.
  PageDangKy = named(new QTabWidget, "PageDangKy");
  auto* details = new QWidget;
  auto* dv = new QVBoxLayout(details);
  dv->setContentsMargins(2, 2, 2, 2);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* formHost = new QWidget;
  auto* form = new QFormLayout(formHost);
  {
    auto* h = new QHBoxLayout;
    ETenDeTai = named(new QLineEdit, "ETenDeTai");
    CBXong = named(new QCheckBox(QStringLiteral("Xong")), "CBXong");
    BPostDK = postButton("BPostDK");
    h->addWidget(ETenDeTai, 1);
    h->addWidget(CBXong);
    h->addWidget(BPostDK);
    form->addRow(QStringLiteral("1. Tên đề tài: "), h);
  }
  EMucTieu = memo("EMucTieu");
  form->addRow(QStringLiteral("6. Mục tiêu đề tài: "), EMucTieu);
  ENoiDung = memo("ENoiDung", 110);
  form->addRow(QStringLiteral("7. Nội dung nghiên cứu: "), ENoiDung);
  form->addRow(new QLabel(QStringLiteral("9.1 Dự kiến sản phẩm nghiên cứu: ")));
  ESanPhamKhoaHoc = memo("ESanPhamKhoaHoc");
  form->addRow(QStringLiteral("9.1.1 Sản phẩm nghiên cứu (tối đa 500 ký tự)"), ESanPhamKhoaHoc);
  ESanPhamDaoTao = memo("ESanPhamDaoTao");
  form->addRow(QStringLiteral("9.1.2 Sản phẩm đào tạo (tối đa 500 ký tự)"), ESanPhamDaoTao);
  EThoiGian = named(new QLineEdit, "EThoiGian");
  form->addRow(QStringLiteral("10. Thời gian thực hiện: "), EThoiGian);
  auto datePicker = [](const char* name) {
    auto* d = named(new QDateEdit, name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setToolTip(QStringLiteral("01 nếu không có ngày"));
    d->setDate(QDate::currentDate());
    return d;
  };
  {
    auto* h = new QHBoxLayout;
    EBatDau = named(new QLineEdit, "EBatDau");
    EBatDau->setPlaceholderText(QStringLiteral("Lấy 01 nếu không có ngày"));
    DayBatDau = datePicker("DayBatDau");
    EKetThuc = named(new QLineEdit, "EKetThuc");
    EKetThuc->setPlaceholderText(QStringLiteral("Lấy 01 nếu không có ngày"));
    DayKetThuc = datePicker("DayKetThuc");
    h->addWidget(new QLabel(QStringLiteral("Thời gian bắt đầu: ")));
    h->addWidget(EBatDau);
    h->addWidget(DayBatDau);
    h->addWidget(new QLabel(QStringLiteral("Thời gian kết thúc: ")));
    h->addWidget(EKetThuc);
    h->addWidget(DayKetThuc);
    h->addStretch(1);
    form->addRow(QString(), h);
  }
  form->addRow(QStringLiteral("11. Kinh phí thực hiện: "),
               research::form::budgetRow("EKinhPhiNN", EKinhPhiNN, "EKinhPhiKhac", EKinhPhiKhac));
  form->addRow(QStringLiteral("12. Loại hình nghiên cứu: "),
               research::form::kindRow("CLoaiHinhID", CLoaiHinhID, "LLoaiHinh", LLoaiHinh));
  form->addRow(QStringLiteral("13. Lĩnh vực nghiên cứu: "),
               research::form::fieldRow("ELinhVucID", ELinhVucID, "LTenLinhVuc", LTenLinhVuc));
  scroll->setWidget(formHost);
  dv->addWidget(scroll, 1);
  {
    auto* footer = new QHBoxLayout;
    LTenDeTaiFooter = named(new QLabel(QStringLiteral("TÊN ĐỀ TÀI: ")), "LTenDeTaiFooter");
    footer->addWidget(LTenDeTaiFooter, 1);
    BUpfileDK = button("BUpfileDK", QStringLiteral("Upfile Đăng ký"));
    BLoadFileDK = button("BLoadFileDK", QStringLiteral("Load File"));
    BXemThongBao = button("BXemThongBao", QStringLiteral("Xem Thông báo"));
    BMau1b = button("BMau1b", QStringLiteral("Mẫu 1b"));
    BHuongDanDK = button("BHuongDanDK", QStringLiteral("Hướng dẫn Đăng ký"));
    BVideoDK = button("BVideoDK", QStringLiteral("Video Hướng dẫn "));
    BBieuMauCS = button("BBieuMauCS", QStringLiteral("Các biểu mẫu đề tài CS"));
    BCloseDK = button("BCloseDK", QStringLiteral("Đóng"));
    BUpfileDK->setEnabled(false);
    BLoadFileDK->setEnabled(false);
    for (QPushButton* b : {BUpfileDK, BLoadFileDK, BXemThongBao, BMau1b, BHuongDanDK, BVideoDK, BBieuMauCS, BCloseDK})
      footer->addWidget(b);
    dv->addLayout(footer);
  }
  PageDangKy->addTab(details, QStringLiteral("Các nội dung Đăng ký"));
  PageDangKy->addTab(named(new QWidget, "TabYKienDK"), QStringLiteral("Ý kiến Đánh giá"));
  v->addWidget(PageDangKy, 1);
  ctx.guardButton(BLoadFileDK);

  // Wiring.
  auto g = [this](std::function<void()> fn) { return [this, fn] { ctx_.guarded(fn); }; };
  connect(NavPrior, &QToolButton::clicked, this, g([this] { ctx_.TThongBao.Prior(); }));
  connect(NavNext, &QToolButton::clicked, this, g([this] { ctx_.TThongBao.Next(); }));
  connect(BLoadDK, &QPushButton::clicked, this, g([this] { BLoadDKClick(); }));
  connect(BDangKyIns, &QPushButton::clicked, this, g([this] { BDangKyInsClick(); }));
  connect(MXoaDangKy, &QAction::triggered, this, g([this] { XoaDangKyClick(); }));
  connect(DBGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupDangKy->popup(DBGrid1->viewport()->mapToGlobal(p)); });
  connect(BPostDK, &QToolButton::clicked, this, g([this] { postDetails(); }));
  connect(BPostDK3, &QToolButton::clicked, this, g([this] { postHeader(); }));
  connect(ELinhVucID, &FieldCodeBox::dropped, this, g([this] { fieldDropped(); }));
  connect(DayBatDau, &QDateEdit::dateChanged, this, g([this] { datePicked(true); }));
  connect(DayKetThuc, &QDateEdit::dateChanged, this, g([this] { datePicked(false); }));
  connect(BUpfileDK, &QPushButton::clicked, this, g([this] { ctx_.files.upload(kRegistrationFile, TDangKy, false); }));
  connect(BLoadFileDK, &QPushButton::clicked, this, g([this] {
            ctx_.files.downloadRow(TDangKy, kRegistrationFile, QStringLiteral("ID"), QStringLiteral("TenFile"), true);
          }));
  connect(BXemThongBao, &QPushButton::clicked, this, g([this] { ctx_.files.notice(ctx_.TThongBao); }));
  connect(BMau1b, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookup(QStringLiteral("BM02003"))); }));
  connect(BBieuMauCS, &QPushButton::clicked, this,
          g([this] { ctx_.files.templateFile(templateLookupAll(QStringLiteral("BM02001"))); }));
  connect(BHuongDanDK, &QPushButton::clicked, this, g([this] { ctx_.files.regulation(16); }));
  connect(BVideoDK, &QPushButton::clicked, this, g([this] { ctx_.video(12, 6, BVideoDK); }));
  connect(BCloseDK, &QPushButton::clicked, this, [this] { ctx_.closeWindow(); });
  connect(&TDangKy, &RemoteDataset::afterScroll, this, g([this] { TDangKyRowChanged(); }));
  connect(&TDangKy3, &RemoteDataset::afterScroll, this, g([this] { TDangKy3RowChanged(); }));
}

void RegistrationTab::reload() {
  reopen(TDangKy, sql::registrations(ctx_.MaSV()));
  reopen(ctx_.TDangKy2, sql::openRegistrations(ctx_.MaSV()));
}

void RegistrationTab::passOKChanged() { BLoadDK->setEnabled(ctx_.state.PassOK); }

void RegistrationTab::showNotice() {
  RemoteDataset& tb = ctx_.TThongBao;
  const bool any = tb.Active() && !tb.IsEmpty();
  LTieuDeTB->setText(any ? tb.FieldByName(QStringLiteral("TieuDeTB")).AsString() : QString());
  LNamTB->setText(any ? tb.FieldByName(QStringLiteral("NamTB")).AsString() : QString());
  LNgayCuoi1->setText(any ? tb.FieldByName(QStringLiteral("NgayCuoi1")).AsString() : QString());
}

void RegistrationTab::setNewRegistrationEnabled(bool on) { BDangKyIns->setEnabled(on); }

void RegistrationTab::BLoadDKClick() { reopen(TDangKy, sql::registrations(ctx_.MaSV())); }

void RegistrationTab::reopenOpenRegistrations() {
  reopen(ctx_.TDangKy2, sql::openRegistrations(ctx_.MaSV()));
  emit openRegistrationsReopened(!ctx_.TDangKy2.IsEmpty());
}

void RegistrationTab::BDangKyInsClick() {
  reopen(TDangKy, sql::registrations(ctx_.MaSV()));
  const QString thongBaoID = ctx_.TThongBao.FieldByName(QStringLiteral("ThongBaoID")).AsString();
  reopen(ctx_.Q, sql::newRegistration(thongBaoID, ctx_.MaSV()));
  reopen(TDangKy, sql::registrations(ctx_.MaSV()));
  TDangKy.Last();
  reopenOpenRegistrations();
}

void RegistrationTab::XoaDangKyClick() {
  if (!TDangKy.Active() || TDangKy.ReadOnly()) return;
  if (!registration::confirm(ctx_.Q, ctx_.dialogs, kConfirm)) return;
  reopen(ctx_.Q, sql::withdrawRegistration(TDangKy.FieldByName(QStringLiteral("ID")).AsString()));
  reopen(TDangKy, sql::registrations(ctx_.MaSV()));
  if (TDangKy.IsEmpty()) {
    TDangKy.setReadOnly(true);
    TDangKyRowChanged();
  }
  reopenOpenRegistrations();
}

RegistrationFlags RegistrationTab::flagsOf(RemoteDataset& ds) {
  if (!ds.Active() || ds.IsEmpty()) return {};
  auto flag = [&](const char* f) { return ds.FieldByName(QString::fromLatin1(f)).AsBoolean(); };
  return {flag("HetHan1"), flag("TruongDuyet"), flag("DonViDuyet"), flag("Xong")};
}

void RegistrationTab::TDangKyRowChanged() {
  const bool any = TDangKy.Active() && !TDangKy.IsEmpty();
  if (any) {
    reopen(TDangKy3, sql::currentRegistration(ctx_.MaSV(), TDangKy.FieldByName(QStringLiteral("ID")).AsString()));
  } else {
    TDangKy3.Close();
    TDangKy3RowChanged();
  }
  const RegistrationFlags f = flagsOf(TDangKy);
  if (any) TDangKy.setReadOnly(registrationReadOnly(f));
  BUpfileDK->setEnabled(any && registrationUploadEnabled(f, ctx_.state.PassOK));
  BLoadFileDK->setEnabled(any && TDangKy.FieldByName(QStringLiteral("CoFile")).AsBoolean());
  CategoryPanel5->setCaption(
      any ? QStringLiteral("ĐỀ TÀI (") + TDangKy.FieldByName(QStringLiteral("DangKyID")).AsString() +
                QStringLiteral("): ") + TDangKy.FieldByName(QStringLiteral("TenDeTai")).AsString()
          : kHeader);
  showDetails();
}

void RegistrationTab::TDangKy3RowChanged() {
  const bool any = TDangKy3.Active() && !TDangKy3.IsEmpty();
  if (any) TDangKy3.setReadOnly(registrationHeaderReadOnly(flagsOf(TDangKy3), ctx_.state.PassOK));
  const bool editable = any && !TDangKy3.ReadOnly();
  const QSignalBlocker block(CBXong3);
  CBXong3->setChecked(any && TDangKy3.FieldByName(QStringLiteral("Xong")).AsBoolean());
  CBXong3->setEnabled(editable);
  BPostDK3->setEnabled(editable);
}

void RegistrationTab::showDetails() {
  filling_ = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{filling_};
  const bool any = TDangKy.Active() && !TDangKy.IsEmpty();
  auto text = [&](const char* field) {
    return any ? TDangKy.FieldByName(QString::fromLatin1(field)).AsString() : QString();
  };
  ETenDeTai->setText(text("TenDeTai"));
  LTenDeTaiFooter->setText(QStringLiteral("TÊN ĐỀ TÀI: ") + text("TenDeTai"));
  CBXong->setChecked(any && TDangKy.FieldByName(QStringLiteral("Xong")).AsBoolean());
  EMucTieu->setPlainText(text("MucTieu"));
  ENoiDung->setPlainText(text("NoiDung"));
  ESanPhamKhoaHoc->setPlainText(text("SanPhamKhoaHoc"));
  ESanPhamDaoTao->setPlainText(text("SanPhamDaoTao"));
  EThoiGian->setText(text("ThoiGian"));
  EBatDau->setText(any ? dateText(TDangKy, "BatDau") : QString());
  EKetThuc->setText(any ? dateText(TDangKy, "KetThuc") : QString());
  EKinhPhiNN->setText(text("KinhPhiNN"));
  EKinhPhiKhac->setText(text("KinhPhiKhac"));
  const int i = CLoaiHinhID->findText(text("LoaiHinhID"));
  CLoaiHinhID->setCurrentIndex(i < 0 ? 0 : i);
  LLoaiHinh->setText(text("LoaiHinh"));
  ELinhVucID->setText(text("LinhVucID"));
  // The calendars open on the row's dates.
  if (any && !TDangKy.FieldByName(QStringLiteral("BatDau")).IsNull())
    DayBatDau->setDate(TDangKy.FieldByName(QStringLiteral("BatDau")).AsDateTime().date());
  if (any && !TDangKy.FieldByName(QStringLiteral("KetThuc")).IsNull())
    DayKetThuc->setDate(TDangKy.FieldByName(QStringLiteral("KetThuc")).AsDateTime().date());
  LTenLinhVuc->setText(text("TenLinhVuc"));
  const bool editable = any && !TDangKy.ReadOnly();
  for (QLineEdit* e : {ETenDeTai, EThoiGian, EBatDau, EKetThuc, EKinhPhiNN, EKinhPhiKhac}) e->setReadOnly(!editable);
  for (QPlainTextEdit* e : {EMucTieu, ENoiDung, ESanPhamKhoaHoc, ESanPhamDaoTao}) e->setReadOnly(!editable);
  for (QWidget* w : std::initializer_list<QWidget*>{CBXong, BPostDK, CLoaiHinhID, DayBatDau, DayKetThuc})
    w->setEnabled(editable);
}

void RegistrationTab::postDetails() {
  if (!TDangKy.Active() || TDangKy.IsEmpty() || TDangKy.ReadOnly()) return;
  TDangKy.Edit();
  try {
    setText(TDangKy, "TenDeTai", ETenDeTai->text());
    setText(TDangKy, "MucTieu", EMucTieu->toPlainText());
    setText(TDangKy, "NoiDung", ENoiDung->toPlainText());
    setText(TDangKy, "SanPhamKhoaHoc", ESanPhamKhoaHoc->toPlainText().left(500));
    setText(TDangKy, "SanPhamDaoTao", ESanPhamDaoTao->toPlainText().left(500));
    setText(TDangKy, "ThoiGian", EThoiGian->text());
    setText(TDangKy, "BatDau", EBatDau->text());
    setText(TDangKy, "KetThuc", EKetThuc->text());
    setText(TDangKy, "KinhPhiNN", EKinhPhiNN->text());
    setText(TDangKy, "KinhPhiKhac", EKinhPhiKhac->text());
    setText(TDangKy, "LoaiHinhID", CLoaiHinhID->currentText());
    TDangKy.FieldByName(QStringLiteral("Xong")).setAsBoolean(CBXong->isChecked());
  } catch (...) {
    TDangKy.Cancel();
    throw;
  }
  TDangKy.Post();
  afterSave(TDangKy);
}

void RegistrationTab::postHeader() {
  if (!TDangKy3.Active() || TDangKy3.IsEmpty() || TDangKy3.ReadOnly()) return;
  TDangKy3.Edit();
  TDangKy3.FieldByName(QStringLiteral("Xong")).setAsBoolean(CBXong3->isChecked());
  TDangKy3.Post();
  afterSave(TDangKy3);
}

void RegistrationTab::afterSave(RemoteDataset& saved) {
  reopen(ctx_.Q, sql::registrationUpdate(saved));
  DBGrid1->setUpdatesEnabled(false);
  try {
    refreshInPlace(TDangKy);
  } catch (...) {
    DBGrid1->setUpdatesEnabled(true);
    throw;
  }
  DBGrid1->setUpdatesEnabled(true);
}

void RegistrationTab::fieldDropped() {
  if (ctx_.state.BeginDrags != kDragLinhVucID || !TDangKy.Active() || TDangKy.IsEmpty() || TDangKy.ReadOnly()) return;
  TDangKy.Edit();
  TDangKy.FieldByName(QStringLiteral("LinhVucID")).setAsString(ctx_.state.LinhVucID);
  TDangKy.Post();
  afterSave(TDangKy);
}

void RegistrationTab::datePicked(bool start) {
  if (filling_ || !TDangKy.Active() || TDangKy.IsEmpty() || TDangKy.ReadOnly()) return;
  const QDate d = (start ? DayBatDau : DayKetThuc)->date();
  (start ? EBatDau : EKetThuc)->setText(d.toString(QStringLiteral("dd/MM/yyyy")));
}

}  // namespace qzv::client::research
