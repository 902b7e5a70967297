/*
 * Builds the syllabus tab and keeps it in step with the session's course and major datasets. A
 * course scroll reloads that course's syllabus versions. A version scroll refreshes the year
 * drop-down, the approval display and the version's materials. Picking a year in the drop-down
 * moves the version dataset, which brings the same refresh back. The load buttons fetch stored
 * files and open them. Printing reopens every part of the current version and hands the built
 * report to the replaceable preview. The small helpers treat a closed, empty or column-less
 * dataset as having no value, so these handlers never read a missing row.
 */
#include "client/documents/gui/syllabus_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/app/gui/TFDangKy.h"
#include "client/app/session.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/data/gui/tab_helpers.h"
#include "client/documents/grid_colours.h"
#include "client/documents/gui/syllabus_report.h"
#include "client/documents/statements.h"
#include "client/files/file_transfer.h"

namespace qzv::client {
namespace {

// The object name lets the widget be looked up with findChild.
QPushButton* button(const QString& caption, const char* name) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QLabel* label(const char* name) {
  auto* l = new QLabel;
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A closed dataset counts as having no row, like an open one with no records.
bool hasRow(RemoteDataset& ds) { return ds.Active() && !ds.IsEmpty(); }

// True when there is no row, no such column or a null value, so a missing column disables a button
// instead of raising an error.
bool isNull(RemoteDataset& ds, const char* field) {
  const QString n = QString::fromLatin1(field);
  return !hasRow(ds) || !ds.hasField(n) || ds.FieldByName(n).IsNull();
}

// Zero when there is no row, so a lookup by ID still gets a number to pass.
qint64 number(RemoteDataset& ds, const char* field) {
  return hasRow(ds) ? ds.FieldByName(QString::fromLatin1(field)).AsInteger() : 0;
}

}  // namespace

// Each dataset is bound to the session's data connection under its own name.
SyllabusTab::SyllabusTab(TFDangKy& w)
    : QObject(&w),
      TDCCTHP(&w.S.data, QStringLiteral("TDCCTHP")),
      TDCCTHP_TL(&w.S.data, QStringLiteral("TDCCTHP_TL")),
      TDCCTHP_in(&w.S.data, QStringLiteral("TDCCTHP_in")),
      TDCCTHP_CT(&w.S.data, QStringLiteral("TDCCTHP_CT")),
      TDCCTHP_KHPP(&w.S.data, QStringLiteral("TDCCTHP_KHPP")),
      TDCCTHP_BP(&w.S.data, QStringLiteral("TDCCTHP_BP")),
      TDCCTHP_TL1(&w.S.data, QStringLiteral("TDCCTHP_TL1")),
      TDCCTHP_TL2(&w.S.data, QStringLiteral("TDCCTHP_TL2")),
      w_(w),
      S(w.S) {
  // The widgets must exist before the connects below, which take the pointers that build() fills
  // in.
  build();
  preview = [this](const docs::SyllabusReport& r) { previewSyllabus(&w_, r, S.dialogs); };
  connect(&S.THocPhan, &RemoteDataset::afterScroll, this, &SyllabusTab::courseChanged);
  // Only the datasets shown on screen are closed here; TDCCTHP_in, TDCCTHP_TL1 and TDCCTHP_TL2
  // serve printing alone and stay as they are. Afterwards showVersion empties the drop-down
  // because TDCCTHP no longer has a row.
  connect(&S.THocPhan, &RemoteDataset::afterClose, this, [this] {
    for (RemoteDataset* ds : {&TDCCTHP, &TDCCTHP_TL, &TDCCTHP_CT, &TDCCTHP_KHPP, &TDCCTHP_BP}) ds->Close();
    BDCHP_LoadFile->setEnabled(false);
    BDCHP_Print->setEnabled(false);
    showVersion();
  });
  connect(&TDCCTHP, &RemoteDataset::afterScroll, this, &SyllabusTab::versionChanged);
  connect(&TDCCTHP_TL, &RemoteDataset::afterScroll, this, &SyllabusTab::materialChanged);
  // Handled on close as well as on scroll, so the file label and button clear when the materials
  // list shuts.
  connect(&TDCCTHP_TL, &RemoteDataset::afterClose, this, &SyllabusTab::materialChanged);
  // Likewise for the major, so the programme button follows a closed major dataset.
  connect(&S.TNganh, &RemoteDataset::afterScroll, this, &SyllabusTab::majorChanged);
  connect(&S.TNganh, &RemoteDataset::afterClose, this, &SyllabusTab::majorChanged);
  // activated comes only from a user's choice, so showVersion's setCurrentIndex does not loop back
  // here. Items are 0-based and records 1-based: the third item, i = 2, selects record 3. That
  // move fires TDCCTHP's afterScroll and so versionChanged.
  connect(CBTuNam, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    if (hasRow(TDCCTHP)) TDCCTHP.setRecNo(i + 1);
  });
  connect(BDCHP_LoadFile, &QPushButton::clicked, this, [this] { w_.guarded([this] { BDCHP_LoadFileClick(); }); });
  connect(BTaiLieu_LoadFile, &QPushButton::clicked, this, [this] { w_.guarded([this] { BTaiLieu_LoadFileClick(); }); });
  // Not wrapped in guarded, since BDCHP_PrintClick catches its own exceptions and shows them.
  connect(BDCHP_Print, &QPushButton::clicked, this, [this] { BDCHP_PrintClick(); });
  connect(BLoadCTDT, &QPushButton::clicked, this, [this] { w_.guarded([this] { BLoadCTDTClick(); }); });
}

// QObject only cuts connections after this derived destructor has run. Disconnecting the session's
// datasets here stops a scroll or close there during teardown from reaching a half-destroyed tab.
SyllabusTab::~SyllabusTab() {
  for (RemoteDataset* ds : {&S.THocPhan, &S.TNganh}) ds->disconnect(this);
}

// Left side: the course grid and the programme button. Right side: the version strip and a tab
// holding the materials grid.
void SyllabusTab::build() {
  auto* page = new QHBoxLayout(w_.TabSheet12);
  auto* split = new QSplitter(Qt::Horizontal);
  page->addWidget(split);

  auto* left = new QWidget;
  left->setMinimumWidth(380);
  auto* l = new QVBoxLayout(left);
  l->addWidget(titleLabel(QStringLiteral("CÁC HỌC PHẦN")));
  DBGrid21 = gridNamed("DBGrid21");
  DBGrid21->setDataset(&S.THocPhan, {{QStringLiteral("MaHP"), QStringLiteral("Mã HP"), 80},
                                     {QStringLiteral("TenHP"), QStringLiteral("Tên HP"), 220},
                                     {QStringLiteral("SL"), QStringLiteral("ĐCHP"), 45}});
  // Colours each course row by its syllabus count SL, taking 0 when the column is absent.
  DBGrid21->setColourRule([](const RecordView& row, int recNo, int, CellState state) {
    const QString sl = QStringLiteral("SL");
    return docs::coursesColour(row.hasField(sl) ? row.FieldByName(sl).AsInteger() : 0, recNo, state);
  });
  l->addWidget(DBGrid21, 1);
  BLoadCTDT = button(QStringLiteral("Load Chương trình đào tạo"), "BLoadCTDT");
  BLoadCTDT->setEnabled(false);
  LFileCTDT = label("LFileCTDT");
  l->addWidget(BLoadCTDT);
  l->addWidget(LFileCTDT);
  split->addWidget(left);

  auto* right = new QWidget;
  auto* r = new QVBoxLayout(right);
  auto* strip = new QGridLayout;
  LMaHP = label("LMaHP");
  LTenHP = label("LTenHP");
  CBTuNam = new QComboBox;
  CBTuNam->setObjectName(QStringLiteral("CBTuNam"));
  LTuNam = label("LTuNam");
  BDCHP_LoadFile = button(QStringLiteral("Load Đề cương HP"), "BDCHP_LoadFile");
  // The caption is left empty; the button shows an icon and explains itself in its tooltip.
  BDCHP_Print = button(QString(), "BDCHP_Print");
  BDCHP_Print->setIcon(BDCHP_Print->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  BDCHP_Print->setToolTip(QStringLiteral("In đề cương học phần"));
  BDCHP_LoadFile->setEnabled(false);
  BDCHP_Print->setEnabled(false);
  CBDuyet = new QCheckBox(QStringLiteral("Duyệt"));
  CBDuyet->setObjectName(QStringLiteral("CBDuyet"));
  // The approval box is display-only: it ignores the mouse and takes no focus, so only showVersion
  // sets it.
  CBDuyet->setAttribute(Qt::WA_TransparentForMouseEvents);
  CBDuyet->setFocusPolicy(Qt::NoFocus);
  LNguoiDuyet = label("LNguoiDuyet");
  strip->addWidget(new QLabel(QStringLiteral("Mã HP")), 0, 0);
  strip->addWidget(LMaHP, 0, 1);
  strip->addWidget(new QLabel(QStringLiteral("Tên học phần")), 0, 2);
  strip->addWidget(LTenHP, 0, 3);
  strip->addWidget(new QLabel(QStringLiteral("Áp dụng từ năm")), 1, 0);
  auto* version = new QHBoxLayout;
  version->addWidget(CBTuNam);
  version->addWidget(LTuNam);
  version->addSpacing(12);
  version->addWidget(BDCHP_LoadFile);
  version->addWidget(BDCHP_Print);
  version->addSpacing(12);
  version->addWidget(CBDuyet);
  version->addWidget(LNguoiDuyet);
  version->addStretch(1);
  strip->addLayout(version, 1, 1, 1, 3);
  strip->setColumnStretch(3, 1);
  r->addLayout(strip);

  auto* pages = new QTabWidget;
  auto* materials = new QWidget;
  auto* m = new QVBoxLayout(materials);
  DBGrid19 = gridNamed("DBGrid19");
  DBGrid19->setDataset(&TDCCTHP_TL, {{QStringLiteral("TT"), QStringLiteral("TT"), 35},
                                     {QStringLiteral("TenLoai"), QStringLiteral("Loại TL"), 90},
                                     {QStringLiteral("TacGia"), QStringLiteral("Tác giả"), 150},
                                     {QStringLiteral("TenTaiLieu"), QStringLiteral("Tên tài liệu"), 260},
                                     {QStringLiteral("NXB"), QStringLiteral("NXB"), 150},
                                     {QStringLiteral("SLCo"), QStringLiteral("Có ở Thư viện"), 90},
                                     {QStringLiteral("FileTaiLieu"), QStringLiteral("FileName"), 150}});
  DBGrid19->setColourRule([](const RecordView&, int recNo, int, CellState state) {
    return docs::materialsColour(recNo, state);
  });
  // The cell text depends on each row's LoaiTL, taking 0 when the column is missing.
  DBGrid19->setTextHook([](const RecordView& row, int, int, CellState) -> std::optional<CellText> {
    const QString loai = QStringLiteral("LoaiTL");
    return docs::materialsText(row.hasField(loai) ? row.FieldByName(loai).AsInteger() : 0);
  });
  m->addWidget(DBGrid19, 1);
  auto* under = new QHBoxLayout;
  LFileTaiLieu = label("LFileTaiLieu");
  BTaiLieu_LoadFile = button(QStringLiteral("Load Tài liệu"), "BTaiLieu_LoadFile");
  BTaiLieu_LoadFile->setEnabled(false);
  under->addWidget(LFileTaiLieu, 1);
  under->addWidget(BTaiLieu_LoadFile);
  m->addLayout(under);
  pages->addTab(materials, QStringLiteral("6. Tài liệu học tập"));
  r->addWidget(pages, 1);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
}

// Locks the detail datasets and disables both buttons first, so nothing from the previous course
// remains usable while the new one loads. Any error on the way is shown as a message and leaves
// the tab in that locked state.
void SyllabusTab::courseChanged() {
  try {
    for (RemoteDataset* ds : {&TDCCTHP, &TDCCTHP_CT, &TDCCTHP_KHPP, &TDCCTHP_TL, &TDCCTHP_BP}) ds->setReadOnly(true);
    BDCHP_LoadFile->setEnabled(false);
    BDCHP_Print->setEnabled(false);
    // TDCCTHP is not closed here because it is either closed in the no-course branch or reopened
    // just below.
    for (RemoteDataset* ds : {&TDCCTHP_CT, &TDCCTHP_TL, &TDCCTHP_KHPP, &TDCCTHP_BP}) ds->Close();
    LMaHP->setText(fieldText(S.THocPhan, "MaHP"));
    LTenHP->setText(fieldText(S.THocPhan, "TenHP"));
    // With no current course there are no versions to show; showVersion then clears the version
    // strip.
    if (!hasRow(S.THocPhan)) {
      TDCCTHP.Close();
      showVersion();
      return;
    }
    // Loads the versions of the course by its MaHP.
    Session::reopen(TDCCTHP, docs::syllabusVersions(fieldText(S.THocPhan, "MaHP")));
    BDCHP_Print->setEnabled(!TDCCTHP.IsEmpty());
    // LoadFile needs a FileName on the current version. Print needs only that some version exists.
    BDCHP_LoadFile->setEnabled(!isNull(TDCCTHP, "FileName"));
  } catch (const std::exception& e) {
    S.dialogs.message(QString::fromUtf8(e.what()));
  }
}

// Unlike courseChanged, both buttons here also require the version to be approved (Duyet). An
// unapproved version can be neither printed nor opened.
void SyllabusTab::versionChanged() {
  showVersion();
  if (!hasRow(TDCCTHP)) return;
  const bool duyet = TDCCTHP.FieldByName(QStringLiteral("Duyet")).AsBoolean();
  BDCHP_Print->setEnabled(duyet);
  BDCHP_LoadFile->setEnabled(duyet && !isNull(TDCCTHP, "FileName"));
  // A failed materials list is left as it is, without a message.
  try {
    // The materials follow the version's ID, and a missing ID gives 0.
    Session::reopen(TDCCTHP_TL, docs::syllabusMaterials(number(TDCCTHP, "ID")));
  } catch (const std::exception&) {
  }
}

// The drop-down is cleared every time, so switching course never leaves the years of the previous
// one.
void SyllabusTab::showVersion() {
  CBTuNam->clear();
  if (hasRow(TDCCTHP)) {
    // RecNo is 1-based. At record 2 of 3 the drop-down shows index 1.
    const int at = TDCCTHP.RecNo();
    // The drop-down lists every version; reading them must not move the row.
    for (int i = 1; i <= TDCCTHP.RecordCount(); ++i)
      CBTuNam->addItem(TDCCTHP.record(i).FieldByName(QStringLiteral("TuNam")).AsString());
    CBTuNam->setCurrentIndex(at - 1);
  }
  LTuNam->setText(fieldText(TDCCTHP, "TuNam"));
  // hasRow guards FieldByName, which needs a current row.
  CBDuyet->setChecked(hasRow(TDCCTHP) && TDCCTHP.FieldByName(QStringLiteral("Duyet")).AsBoolean());
  LNguoiDuyet->setText(fieldText(TDCCTHP, "NguoiDuyet"));
}

void SyllabusTab::materialChanged() {
  // The button is enabled only when the current material has a stored file name.
  BTaiLieu_LoadFile->setEnabled(!isNull(TDCCTHP_TL, "FileTaiLieu"));
  LFileTaiLieu->setText(fieldText(TDCCTHP_TL, "FileTaiLieu"));
}

void SyllabusTab::majorChanged() {
  BLoadCTDT->setEnabled(!isNull(S.TNganh, "FileCTDT"));
  LFileCTDT->setText(fieldText(S.TNganh, "FileCTDT"));
}

// The checks repeat what the disabled button already prevents, because this method can also be
// called directly.
void SyllabusTab::BDCHP_LoadFileClick() {
  if (!hasRow(TDCCTHP)) {
    S.dialogs.message(QStringLiteral("Chưa có ĐCHP"));
    return;
  }
  if (!TDCCTHP.FieldByName(QStringLiteral("Duyet")).AsBoolean()) {
    S.dialogs.message(QStringLiteral("Đề cương học phần chưa Duyệt nên chưa được xem"));
    return;
  }
  files::DocumentFetch how;
  // The version's ID, as text, picks the stored file, and the FileName column supplies the local
  // name.
  how.statement = files::syllabusFileFetch(fieldText(TDCCTHP, "ID"));
  how.readErr = false;
  how.nameColumn = QStringLiteral("FileName");
  files::fetchAndOpen(S.Q, S.dialogs, S.shell, how);
}

void SyllabusTab::BTaiLieu_LoadFileClick() {
  // With no material row the click does nothing and shows no message.
  if (!hasRow(TDCCTHP_TL)) return;
  files::DocumentFetch how;
  how.statement = files::materialFileFetch(fieldText(TDCCTHP_TL, "TaiLieuID"));
  how.readErr = false;
  how.nameColumn = QStringLiteral("FileName");
  files::fetchAndOpen(S.Q, S.dialogs, S.shell, how);
}

// Everything that follows keys on the current version's ID. TDCCTHP_in is keyed on MaHP and that
// ID.
void SyllabusTab::BDCHP_PrintClick() {
  if (!hasRow(TDCCTHP)) return;
  try {
    const qint64 id = number(TDCCTHP, "ID");
    const QString maHP = fieldText(TDCCTHP, "MaHP");
    Session::reopen(TDCCTHP_CT, docs::syllabusStructure(id));
    Session::reopen(TDCCTHP_KHPP, docs::syllabusPlan(id));
    // Reopening the materials here also reloads the list shown in DBGrid19.
    Session::reopen(TDCCTHP_TL, docs::syllabusMaterials(id));
    Session::reopen(TDCCTHP_BP, docs::syllabusComponents(id));
    Session::reopen(TDCCTHP_in, docs::syllabusRecord(maHP, id));
    Session::reopen(TDCCTHP_TL1, docs::syllabusTextbooks(id));
    Session::reopen(TDCCTHP_TL2, docs::syllabusReferences(id));
    // The report is built from these freshly opened datasets. A failure in any reopen skips the
    // preview and shows the error instead.
    preview(docs::syllabusReport(TDCCTHP_in, TDCCTHP_CT, TDCCTHP_KHPP, TDCCTHP_BP, TDCCTHP_TL1, TDCCTHP_TL2));
  } catch (const std::exception& e) {
    S.dialogs.message(QString::fromUtf8(e.what()));
  }
}

void SyllabusTab::BLoadCTDTClick() {
  // The major's programme file is fetched by its MaNganh; without a file name the user gets a
  // message instead.
  if (isNull(S.TNganh, "FileCTDT")) {
    S.dialogs.message(QStringLiteral("Chưa có file CTĐT!"));
    return;
  }
  files::DocumentFetch how;
  how.statement = files::programmeFileFetch(fieldText(S.TNganh, "MaNganh"));
  how.readErr = false;
  how.nameColumn = QStringLiteral("FileName");
  files::fetchAndOpen(S.Q, S.dialogs, S.shell, how);
}

}  // namespace qzv::client
