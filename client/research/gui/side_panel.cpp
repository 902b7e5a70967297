/*
 * Builds the research window's side panel: a science-catalogue tree, a fields-of-science tree and
 * a people search over the shared TSinhVien list, and turns picks there into shared state for the
 * work tabs. Both trees have two levels. Their top items come from one query, and then a second
 * query runs for each top item through the scratch query ctx_.Q, replacing Q's contents every
 * time. Selecting a child stores its code in ctx_.state; a double-click sets state.BeginDrags and
 * starts a drag, and the drop target reads both. The trees fill the first time their tab is shown
 * once PassOK is set, and refill on their reload buttons.
 */
#include "client/research/gui/side_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/app/gui/radio_group.h"
#include "client/data/gui/data_grid.h"
#include "client/data/gui/tab_helpers.h"
#include "client/research/rules.h"
#include "client/research/statements.h"

namespace qzv::client::research {
namespace {

// Read-only trees with whole-row selection; double-click does not expand an item because here it
// starts a drag.
QTreeWidget* tree(const char* name) {
  auto* t = new QTreeWidget;
  t->setObjectName(QString::fromLatin1(name));
  t->setHeaderHidden(true);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setExpandsOnDoubleClick(false);
  return t;
}

QToolButton* reloadButton(const char* name) {
  auto* b = new QToolButton;
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(b->style()->standardIcon(QStyle::SP_BrowserReload));
  return b;
}

QPushButton* button(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QString rowText(RemoteDataset& ds, const char* field) { return ds.FieldByName(QString::fromLatin1(field)).AsString(); }

}  // namespace

SidePanel::SidePanel(ResearchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("SidePanel"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  PageCtrlDuLieu = new QTabWidget;
  PageCtrlDuLieu->setObjectName(QStringLiteral("PageCtrlDuLieu"));
  v->addWidget(PageCtrlDuLieu);

  // "Danh mục".
  TabDanhMuc = new QWidget;
  {
    auto* l = new QVBoxLayout(TabDanhMuc);
    l->addWidget(titleLabel(QStringLiteral("DANH MỤC KHOA HỌC")));
    auto* h = new QHBoxLayout;
    RLoaiDMKH = new RadioGroup(QStringLiteral("Loại"), 2);
    RLoaiDMKH->setObjectName(QStringLiteral("RLoaiDMKH"));
    RLoaiDMKH->addItem(QStringLiteral("1. Tất cả"));
    RLoaiDMKH->addItem(QStringLiteral("2. Đề tài SV"));
    // Index 1 is the default kind, matching GetDMKH(1) used on first show.
    RLoaiDMKH->setCurrentIndex(1);
    BReloadDM = reloadButton("BReloadDM");
    h->addWidget(RLoaiDMKH, 1);
    h->addWidget(BReloadDM);
    l->addLayout(h);
    TVDMKH = tree("TVDMKH");
    l->addWidget(TVDMKH, 1);
    BNghiQuyet41 = button("BNghiQuyet41", QStringLiteral("Xem Nghị quyết 41"));
    l->addWidget(BNghiQuyet41);
  }
  PageCtrlDuLieu->addTab(TabDanhMuc, QStringLiteral("Danh mục"));

  // "Lĩnh vực".
  TabLinhVuc = new QWidget;
  {
    auto* l = new QVBoxLayout(TabLinhVuc);
    auto* h = new QHBoxLayout;
    h->addWidget(titleLabel(QStringLiteral("LĨNH VỰC KHOA HỌC")), 1);
    BReloadLV = reloadButton("BReloadLV");
    h->addWidget(BReloadLV);
    l->addLayout(h);
    TVLinhVuc = tree("TVLinhVuc");
    l->addWidget(TVLinhVuc, 1);
    BQDPhanLoai = button("BQDPhanLoai", QStringLiteral("Xem QĐ Phân loại 12/2008"));
    l->addWidget(BQDPhanLoai);
  }
  PageCtrlDuLieu->addTab(TabLinhVuc, QStringLiteral("Lĩnh vực"));

  // "Giảng viên và Sinh viên".
  TabSinhVien = new QWidget;
  {
    auto* l = new QVBoxLayout(TabSinhVien);
    l->addWidget(titleLabel(QStringLiteral("GIẢNG VIÊN HƯỚNG DẪN VÀ SINH VIÊN")));
    auto edit = [](const char* name) {
      auto* e = new QLineEdit;
      e->setObjectName(QString::fromLatin1(name));
      return e;
    };
    EHoLot = edit("EHoLot");
    EMaSV = edit("EMaSV");
    ETen = edit("ETen");
    // Each search box gets its caption row and this panel as its event filter.
    for (auto [caption, box] : {std::pair{QStringLiteral("Họ lót: "), EHoLot},
                                std::pair{QStringLiteral("Mã SV/GV: "), EMaSV}, std::pair{QStringLiteral("Tên: "), ETen}}) {
      auto* h = new QHBoxLayout;
      h->addWidget(new QLabel(caption));
      h->addWidget(box, 1);
      l->addLayout(h);
      // Enter in a search box does not search.
      box->installEventFilter(this);
    }
    BTimSV = button("BTimSV", QStringLiteral("Tìm"));
    l->addWidget(BTimSV);
    l->addWidget(titleLabel(QStringLiteral("DANH SÁCH")));
    DBGrid4 = gridNamed("DBGrid4");
    DBGrid4->setDataset(&ctx_.TSinhVien, {{QStringLiteral("TT"), QStringLiteral("TT")},
                                          {QStringLiteral("MaSV"), QStringLiteral("Mã")},
                                          {QStringLiteral("HoLot"), QStringLiteral("Họ lót")},
                                          {QStringLiteral("Ten"), QStringLiteral("Tên")},
                                          {QStringLiteral("TenLop"), QStringLiteral("Tên lớp/ĐV")},
                                          {QStringLiteral("TenTrangThai"), QStringLiteral("Trạng thái")}});
    // An empty list: this grid has no check-box columns.
    ctx_.paintGrid(DBGrid4, {});
    l->addWidget(DBGrid4, 1);
  }
  PageCtrlDuLieu->addTab(TabSinhVien, QStringLiteral("Giảng viên và Sinh viên"));

  // Tab 0 is the catalogue and tab 1 the fields; the people tab loads only on "Tìm".
  connect(PageCtrlDuLieu, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 0) ctx_.guarded([this] { catalogueShown(); });
    if (i == 1) ctx_.guarded([this] { fieldsShown(); });
  });
  connect(BReloadDM, &QToolButton::clicked, this,
          [this] { ctx_.guarded([this] { GetDMKH(RLoaiDMKH->currentIndex() == 0 ? 0 : 1); }); });
  connect(BReloadLV, &QToolButton::clicked, this, [this] { ctx_.guarded([this] { GetLinhVuc(); }); });
  connect(BTimSV, &QPushButton::clicked, this, [this] { ctx_.guarded([this] { TimSV(); }); });
  // Selection changes are not guarded; they only read item text and store a code.
  connect(TVDMKH, &QTreeWidget::itemSelectionChanged, this, [this] { catalogueSelectionChanged(); });
  connect(TVLinhVuc, &QTreeWidget::itemSelectionChanged, this, [this] { fieldSelectionChanged(); });
  connect(TVDMKH, &QTreeWidget::itemDoubleClicked, this, [this] { catalogueDoubleClicked(); });
  connect(TVLinhVuc, &QTreeWidget::itemDoubleClicked, this, [this] { fieldDoubleClicked(); });
  connect(DBGrid4, &QAbstractItemView::doubleClicked, this, [this] { resultsDoubleClicked(); });
  connect(BNghiQuyet41, &QPushButton::clicked, this, [this] { ctx_.guarded([this] { ctx_.files.regulation(2); }); });
  connect(BQDPhanLoai, &QPushButton::clicked, this, [this] { ctx_.guarded([this] { ctx_.files.regulation(4); }); });
}

// Swallows both press and release of Return and Enter, so the search box never sees them; all
// other keys and events go on unchanged.
bool SidePanel::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyRelease || e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;
  }
  return QWidget::eventFilter(o, e);
}

void SidePanel::GetDMKH(int loai) {
  // Clears first, so a reload rebuilds the tree rather than appending to it.
  TVDMKH->clear();
  RemoteDataset& Q = ctx_.Q;
  reopen(Q, sql::catalogueSections(loai));
  while (!Q.Eof()) {
    TVDMKH->addTopLevelItem(new QTreeWidgetItem({rowText(Q, "Phan") + QLatin1Char(' ') + rowText(Q, "TenDM")}));
    Q.Next();
  }
  const int n = TVDMKH->topLevelItemCount();
  for (int i = 0; i < n; ++i) {
    QTreeWidgetItem* section = TVDMKH->topLevelItem(i);
    const QString text = section->text(0);
    // The section code is the text before the first space, or the whole text if there is none; for
    // example "A Sách" gives "A".
    const QString code = text.left(text.indexOf(QLatin1Char(' ')) < 0 ? text.size() : text.indexOf(QLatin1Char(' ')));
    // The last argument is true only for the last section when there are several: with three
    // sections only i = 2, and with one section never.
    reopen(Q, sql::catalogueItems(loai, code, n > 1 && i == n - 1));
    while (!Q.Eof()) {
      section->addChild(new QTreeWidgetItem({catalogueItemText(rowText(Q, "DanhMucID"), rowText(Q, "NoiDung"),
                                                               rowText(Q, "GioChuan"), rowText(Q, "DVT"))}));
      Q.Next();
    }
  }
  // The rebuilt tree starts fully collapsed.
  TVDMKH->collapseAll();
}

void SidePanel::GetLinhVuc() {
  TVLinhVuc->clear();
  RemoteDataset& Q = ctx_.Q;
  reopen(Q, sql::kFieldGroups);
  while (!Q.Eof()) {
    TVLinhVuc->addTopLevelItem(new QTreeWidgetItem({rowText(Q, "LinhVuc1")}));
    Q.Next();
  }
  for (int i = 0; i < TVLinhVuc->topLevelItemCount(); ++i) {
    QTreeWidgetItem* group = TVLinhVuc->topLevelItem(i);
    // Each group's own text is the key for its children's query.
    reopen(Q, sql::fieldsOfGroup(group->text(0)));
    while (!Q.Eof()) {
      group->addChild(new QTreeWidgetItem({rowText(Q, "LinhVucID") + QLatin1Char(' ') + rowText(Q, "TenLinhVuc")}));
      Q.Next();
    }
  }
  TVLinhVuc->collapseAll();
}

void SidePanel::TimSV() {
  // The three boxes are sent as typed, empty ones included.
  reopen(ctx_.TSinhVien, sql::peopleSearch(EHoLot->text(), ETen->text(), EMaSV->text()));
}

void SidePanel::catalogueShown() {
  // Loads once: only with PassOK and an empty tree, and always with kind 1; BReloadDM refills it
  // with the selected kind.
  if (ctx_.state.PassOK && TVDMKH->topLevelItemCount() == 0) GetDMKH(1);
}

void SidePanel::fieldsShown() {
  if (ctx_.state.PassOK && TVLinhVuc->topLevelItemCount() == 0) GetLinhVuc();
}

// Rebuilds the kind choices; the second caption depends on whether mainPage is 0, and the choice
// resets to index 1. The tree itself is not reloaded.
void SidePanel::setCatalogueKinds(int mainPage) {
  RLoaiDMKH->clear();
  RLoaiDMKH->addItem(QStringLiteral("1. Tất cả"));
  RLoaiDMKH->addItem(mainPage == 0 ? QStringLiteral("2. Bài báo, Sách, Giáo trình") : QStringLiteral("2. Đế tài Cơ sở"));
  RLoaiDMKH->setCurrentIndex(1);
}

void SidePanel::catalogueSelectionChanged() {
  QTreeWidgetItem* item = TVDMKH->currentItem();
  if (!item || !item->parent()) return;  // a section picks nothing
  // The code read from the item text is stored in the shared state and then announced, so
  // listeners can read either.
  ctx_.state.DanhMucID = pickedCode(item->text(0), 8);
  emit catalogueCodePicked(ctx_.state.DanhMucID);
}

void SidePanel::fieldSelectionChanged() {
  QTreeWidgetItem* item = TVLinhVuc->currentItem();
  // The field code is only stored; unlike the catalogue, no signal is emitted.
  if (!item || !item->parent()) return;
  ctx_.state.LinhVucID = pickedCode(item->text(0), 3);
}

void SidePanel::catalogueDoubleClicked() {
  QTreeWidgetItem* item = TVDMKH->currentItem();
  if (!item || !item->parent()) return;
  // BeginDrags is set before the drag starts, since the drop is handled while startDrag is still
  // running and the drop target reads it.
  ctx_.state.BeginDrags = kDragDanhMucID;
  ctx_.startDrag(TVDMKH, DragSource::Tree);
}

void SidePanel::fieldDoubleClicked() {
  QTreeWidgetItem* item = TVLinhVuc->currentItem();
  if (!item || !item->parent()) return;
  // Marking the drag as a field lets RegistrationTab::fieldDropped accept it; the code written is
  // the LinhVucID stored when the item was selected.
  ctx_.state.BeginDrags = kDragLinhVucID;
  // The fields tree counts as a code box: participants grids refuse it.
  ctx_.startDrag(TVLinhVuc, DragSource::CodeBox);
}

void SidePanel::resultsDoubleClicked() {
  // A drag from the results needs a row to carry; a closed or empty list starts none.
  if (!ctx_.TSinhVien.Active() || ctx_.TSinhVien.IsEmpty()) return;
  ctx_.startDrag(DBGrid4, DragSource::Grid);
}

}  // namespace qzv::client::research
