/*
 * Builds the library tab inside TabThuVien as two stacked pages, a catalogue search and a loan
 * history, each showing read-only datasets in grids. A search fills TTaiLieu. Moving through its
 * rows closes TTaiLieuCuon and refreshes the title and author memos, and only the Open button
 * loads the copies of the current title. The loan page reopens TMuonTra for the signed-in student
 * and the chosen RLoai option, and a sign-in attempt closes it. Handlers run through w_.guarded,
 * and a double-click on the barcode box asks for a displayed code before writing a settings key.
 */
#include "client/documents/gui/library_tab.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/app/gui/TFDangKy.h"
#include "client/app/gui/radio_group.h"
#include "client/app/session.h"
#include "client/app/session_rules.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/data/gui/tab_helpers.h"
#include "client/documents/grid_colours.h"
#include "client/documents/statements.h"

namespace qzv::client {
namespace {

// Each helper gives the widget the object name passed in, so it can be found by name.
QPushButton* button(const QString& caption, const char* name) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QLineEdit* edit(const char* name, int maxLength) {
  auto* e = new QLineEdit;
  e->setObjectName(QString::fromLatin1(name));
  // setMaxLength caps what can be typed, for example 20 characters in EMaVach.
  e->setMaxLength(maxLength);
  return e;
}

QPlainTextEdit* memo(const char* name) {
  auto* m = new QPlainTextEdit;
  m->setObjectName(QString::fromLatin1(name));
  m->setReadOnly(true);
  // Memos are read-only displays capped at 48 pixels high so the grids keep most of the page.
  m->setMaximumHeight(48);
  return m;
}

}  // namespace

LibraryTab::LibraryTab(TFDangKy& w)
    : QObject(&w),
      TTaiLieu(&w.S.data, QStringLiteral("TTaiLieu")),
      TTaiLieuCuon(&w.S.data, QStringLiteral("TTaiLieuCuon")),
      TMuonTra(&w.S.data, QStringLiteral("TMuonTra")),
      w_(w),
      S(w.S) {
  // All three datasets only feed grids and text boxes; none is edited from this tab.
  for (RemoteDataset* ds : {&TTaiLieu, &TTaiLieuCuon, &TMuonTra}) ds->setReadOnly(true);
  build();
  // Moving to another title closes its copies and refreshes the memos; see titleChanged.
  connect(&TTaiLieu, &RemoteDataset::afterScroll, this, &LibraryTab::titleChanged);
  connect(&TTaiLieuCuon, &RemoteDataset::afterScroll, this,
          [this] { LMaVachCuon->setText(fieldText(TTaiLieuCuon, "MaVach")); });
  connect(&TTaiLieuCuon, &RemoteDataset::afterClose, this, [this] { LMaVachCuon->clear(); });
  connect(BitBtn11, &QPushButton::clicked, this, [this] { w_.guarded([this] { TraCuu(); }); });
  for (QLineEdit* e : {ETenTaiLieu, ETenTacGia, EMaVach})
    connect(e, &QLineEdit::returnPressed, this, [this] { w_.guarded([this] { TraCuu(); }); });
  connect(BitBtn17, &QPushButton::clicked, this, [this] { w_.guarded([this] { BitBtn17Click(); }); });
  connect(BitBtn8, &QPushButton::clicked, this, [this] { w_.guarded([this] { BitBtn8Click(); }); });
  // The loans are the previous student's: a sign-in attempt empties them
  // (the catalogue search is nobody's and stays).
  connect(&w_, &TFDangKy::signInStarting, this, [this] { TMuonTra.Close(); });
  // QLineEdit has no double-click signal, so the double-click on EMaVach is caught in eventFilter.
  EMaVach->installEventFilter(this);
}

LibraryTab::~LibraryTab() = default;

void LibraryTab::build() {
  auto* outer = new QVBoxLayout(w_.TabThuVien);
  auto* switcher = new QHBoxLayout;
  BTraCuu = button(QStringLiteral("Tra cứu Tài liệu"), "BTraCuu");
  BMuonTra = button(QStringLiteral("Quá trình Mượn trả tài liệu"), "BMuonTra");
  pages = new QStackedWidget;
  pages->setObjectName(QStringLiteral("PageThuVien"));
  for (QPushButton* b : {BTraCuu, BMuonTra}) {
    b->setFixedSize(200, 30);
    b->setCheckable(true);
    // Checkable and auto-exclusive, the two buttons act as one choice. Their indexes 0 and 1 match
    // the order the pages are added below: search first, loans second.
    b->setAutoExclusive(true);
    switcher->addWidget(b);
  }
  switcher->addStretch(1);
  BTraCuu->setChecked(true);
  // With pages as the context object, these connections end when the stacked widget is destroyed.
  connect(BTraCuu, &QPushButton::clicked, pages, [this] { pages->setCurrentIndex(0); });
  connect(BMuonTra, &QPushButton::clicked, pages, [this] { pages->setCurrentIndex(1); });
  outer->addLayout(switcher);
  outer->addWidget(pages, 1);

  // Page "Tra cứu Tài liệu".
  auto* search = new QWidget;
  auto* s = new QVBoxLayout(search);
  auto* strip = new QHBoxLayout;
  ETenTaiLieu = edit("ETenTaiLieu", 200);
  ETenTacGia = edit("ETenTacGia", 200);
  EMaVach = edit("EMaVach", 20);
  // The barcode box's tooltip is set to empty.
  EMaVach->setToolTip(QString());
  BitBtn11 = button(QStringLiteral("Tìm"), "BitBtn11");
  strip->addWidget(new QLabel(QStringLiteral("Tên tài liệu: ")));
  strip->addWidget(ETenTaiLieu, 3);
  strip->addWidget(new QLabel(QStringLiteral("   Tên tác giả:")));
  strip->addWidget(ETenTacGia, 2);
  strip->addWidget(new QLabel(QStringLiteral("   Mã vạch:")));
  strip->addWidget(EMaVach, 1);
  strip->addWidget(BitBtn11);
  s->addLayout(strip);

  DBGrid16 = gridNamed("DBGrid16");
  DBGrid16->setDataset(&TTaiLieu, {{QStringLiteral("TT"), QStringLiteral("TT"), 40},
                                   {QStringLiteral("TenTaiLieu"), QStringLiteral("Tên tài liệu"), 300},
                                   {QStringLiteral("TenTacGia"), QStringLiteral("Tác giả"), 180},
                                   {QStringLiteral("Cutter"), QStringLiteral("Mã hóa"), 60},
                                   {QStringLiteral("PhanLoai"), QStringLiteral("Phân loại"), 70},
                                   {QStringLiteral("TenLoaiTL"), QStringLiteral("Loại TL"), 100},
                                   {QStringLiteral("SL"), QStringLiteral("SL"), 35},
                                   {QStringLiteral("NhaXB"), QStringLiteral("NhaXB"), 160},
                                   {QStringLiteral("NamXB"), QStringLiteral("NamXB"), 50},
                                   {QStringLiteral("LanXB"), QStringLiteral("LanXB"), 45}});
  // The colour rule looks only at the row number and selection state, not at the record or column.
  DBGrid16->setColourRule(
      [](const RecordView&, int recNo, int, CellState state) { return docs::titlesColour(recNo, state); });
  s->addWidget(DBGrid16, 3);

  auto* detail = new QGridLayout;
  MTenTaiLieu = memo("MTenTaiLieu");
  MTacGia1 = memo("MTacGia1");
  MTacGia2 = memo("MTacGia2");
  detail->addWidget(new QLabel(QStringLiteral("Tên tài liệu: ")), 0, 0);
  detail->addWidget(MTenTaiLieu, 0, 1, 1, 3);
  detail->addWidget(new QLabel(QStringLiteral("Tác giả: ")), 1, 0);
  auto* main = new QGroupBox(QStringLiteral("Tác giả chính"));
  (new QVBoxLayout(main))->addWidget(MTacGia1);
  auto* other = new QGroupBox(QStringLiteral("Tác giả phụ"));
  (new QVBoxLayout(other))->addWidget(MTacGia2);
  detail->addWidget(main, 1, 1);
  detail->addWidget(other, 1, 2, 1, 2);
  detail->setColumnStretch(1, 1);
  detail->setColumnStretch(2, 1);
  s->addLayout(detail);

  auto* copies = new QHBoxLayout;
  DBGrid17 = gridNamed("DBGrid17");
  DBGrid17->setDataset(&TTaiLieuCuon, {{QStringLiteral("TT"), QStringLiteral("TT"), 40},
                                       {QStringLiteral("DauID"), QStringLiteral("ĐầuID"), 90},
                                       {QStringLiteral("CuonID"), QStringLiteral("CuonID"), 90},
                                       {QStringLiteral("MaVach"), QStringLiteral("MaVach"), 100},
                                       {QStringLiteral("TenKho"), QStringLiteral("Kho"), 100},
                                       {QStringLiteral("ThanhLy"), QStringLiteral("Thanh lý"), 60},
                                       {QStringLiteral("MaBD"), QStringLiteral("Đang mượn"), 90}});
  // ThanhLy is drawn as a check box rather than as text.
  DBGrid17->setCheckBoxFields({QStringLiteral("ThanhLy")});
  DBGrid17->setColourRule(
      [](const RecordView&, int recNo, int, CellState state) { return docs::copiesColour(recNo, state); });
  copies->addWidget(DBGrid17, 1);
  auto* side = new QVBoxLayout;
  BitBtn17 = button(QStringLiteral("Open"), "BitBtn17");
  LMaVachCuon = edit("LMaVachCuon", 20);
  LMaVachCuon->setReadOnly(true);
  side->addWidget(BitBtn17);
  side->addWidget(new QLabel(QStringLiteral("Mã vạch")));
  side->addWidget(LMaVachCuon);
  side->addStretch(1);
  copies->addLayout(side);
  s->addLayout(copies, 2);
  pages->addWidget(search);

  // Page "Quá trình Mượn trả tài liệu".
  auto* loans = new QWidget;
  auto* l = new QVBoxLayout(loans);
  auto* top = new QHBoxLayout;
  BitBtn8 = button(QStringLiteral("Tra cứu quá trình mượn sách"), "BitBtn8");
  RLoai = new RadioGroup(QStringLiteral("Lựa chọn"), 3);
  RLoai->setObjectName(QStringLiteral("RLoai"));
  for (const char* item : {"0. Tất cả của SV", "1. Còn nợ của SV", "2. Mượn trả trong ngày"})
    RLoai->addItem(QString::fromUtf8(item));
  // The loan option starts at index 1.
  RLoai->setCurrentIndex(1);
  top->addWidget(BitBtn8);
  top->addWidget(RLoai, 1);
  l->addLayout(top);
  DBGrid18 = gridNamed("DBGrid18");
  DBGrid18->setDataset(&TMuonTra, {{QStringLiteral("TT"), QStringLiteral("TT"), 35},
                                   {QStringLiteral("MaBD"), QStringLiteral("Mã SV"), 80},
                                   {QStringLiteral("HoTen"), QStringLiteral("Họ tên SV"), 150},
                                   {QStringLiteral("TenLop"), QStringLiteral("Lớp"), 80},
                                   {QStringLiteral("MaVach"), QStringLiteral("Mã vạch"), 90},
                                   {QStringLiteral("TenTaiLieu"), QStringLiteral("Tên tài liệu"), 240},
                                   {QStringLiteral("TenTacGia"), QStringLiteral("Tác giả"), 140},
                                   {QStringLiteral("TenLoaiTL"), QStringLiteral("Loại"), 90},
                                   {QStringLiteral("NgayGioMuon"), QStringLiteral("Ngày mượn"), 145},
                                   {QStringLiteral("NgayGioTra"), QStringLiteral("Ngày trả"), 145},
                                   {QStringLiteral("Kho"), QStringLiteral("Kho"), 80},
                                   {QStringLiteral("USMuon"), QStringLiteral("US mượn"), 70},
                                   {QStringLiteral("USTra"), QStringLiteral("US Trả"), 70},
                                   {QStringLiteral("QuaHan"), QStringLiteral("Quá hạn"), 55},
                                   {QStringLiteral("GiaHan"), QStringLiteral("Gia hạn"), 55}});
  // GiaHan is drawn as a check box.
  DBGrid18->setCheckBoxFields({QStringLiteral("GiaHan")});
  DBGrid18->setColourRule(
      [](const RecordView&, int recNo, int, CellState state) { return docs::copiesColour(recNo, state); });
  l->addWidget(DBGrid18, 1);
  pages->addWidget(loans);
}

void LibraryTab::TraCuu() {
  // The criteria exactly as typed; empty ones are empty literals.
  Session::reopen(TTaiLieu, docs::catalogueSearch(ETenTaiLieu->text(), ETenTacGia->text(), EMaVach->text()));
}

void LibraryTab::titleChanged() {
  // Closing the copies first means a copy list is never shown under a different title; the user
  // presses Open again to load them.
  TTaiLieuCuon.Close();
  MTenTaiLieu->setPlainText(fieldText(TTaiLieu, "TenTaiLieu"));
  MTacGia1->setPlainText(fieldText(TTaiLieu, "TenTacGia1"));
  MTacGia2->setPlainText(fieldText(TTaiLieu, "TenTacGia2"));
}

void LibraryTab::BitBtn17Click() {
  TTaiLieuCuon.Close();
  // The copies stay closed when there is no search result or the result is empty.
  if (!TTaiLieu.Active() || TTaiLieu.IsEmpty()) return;
  Session::reopen(TTaiLieuCuon, docs::catalogueCopies(fieldText(TTaiLieu, "DauID")));
}

void LibraryTab::EMaVachDblClick() {
  QString code;
  try {
    // The code is fetched fresh on every double-click. A failure is raised again with a fixed
    // prefix so its message shows which step failed.
    code = S.run(docs::kTerminalCode).FieldByName(QStringLiteral("KQ")).AsString();
  } catch (const DataError& e) {
    throw e.withPrefix(QStringLiteral("Select left(newID(),3): "));
  }
  auto typed = S.dialogs.inputBox(QStringLiteral("Thật sự muốn ghi nhớ Tra cứu cho những lần sau?"),
                                  QStringLiteral("Hãy nhập Mã Code: ") + code, QString());
  // A wrong code or a cancelled box changes nothing, silently.
  if (typed && docs::terminalCodeAccepted(*typed, code))
    Write_Registry_Key(S.settings, QStringLiteral("TraCuu"), kLibraryTerminal);
}

void LibraryTab::BitBtn8Click() {
  // Without a signed-in student, an empty MaSV is passed with signedIn false. The RLoai index, 0
  // to 2, selects all loans, outstanding ones or the day's loans.
  const bool signedIn = S.hasStudent();
  Session::reopen(TMuonTra, docs::loans(signedIn, signedIn ? S.MaSV() : QString(), RLoai->currentIndex()));
}

bool LibraryTab::eventFilter(QObject* o, QEvent* e) {
  // The double-click is consumed, so the line edit's own word selection does not run. All other
  // events go to the default handling.
  if (o == EMaVach && e->type() == QEvent::MouseButtonDblClick) {
    w_.guarded([this] { EMaVachDblClick(); });
    return true;
  }
  return QObject::eventFilter(o, e);
}

}  // namespace qzv::client
