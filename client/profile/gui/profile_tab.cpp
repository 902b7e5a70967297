/*
 * Builds the student-profile tab inside the registration window and keeps it in step with the
 * student record S.TLLSV. A scroll of that record refills the status group and residence boxes,
 * then fetches the photo through the tab's own TPhoto dataset; a close only refills the boxes. The
 * photo is decoded, shown, and written as the bitmap file that the printed profile reads. Every
 * button handler runs through w_.guarded and finishes with reopenRecord(), and reopen() carries
 * residence typing that has not been saved across that reload.
 */
#include "client/profile/gui/profile_tab.h"

#include <QBuffer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "client/app/gui/TFDangKy.h"
#include "client/app/gui/radio_group.h"
#include "client/app/session.h"
#include "client/data/data_error.h"
#include "client/files/file_transfer.h"
#include "client/files/gui/photo_upload.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/profile_rules.h"

namespace qzv::client {

using namespace profile;

namespace {

// An inactive or empty dataset, or a missing column, gives an empty string, so callers need no
// checks of their own.
QString field(RemoteDataset& ds, const char* name) {
  const QString n = QString::fromLatin1(name);
  return ds.Active() && !ds.IsEmpty() && ds.hasField(n) ? ds.FieldByName(n).AsString() : QString();
}

// On the same guards this gives 0, so a missing SVXN or Hinh reads exactly like a stored 0 in
// photoMayChange, pdfUpload and pdfStored.
qint64 number(RemoteDataset& ds, const char* name) {
  const QString n = QString::fromLatin1(name);
  return ds.Active() && !ds.IsEmpty() && ds.hasField(n) ? ds.FieldByName(n).AsInteger() : 0;
}

// A NULL gives empty text. A value that converts to a valid date-time is shown day-first
// (dd/MM/yyyy); otherwise the raw text is shown as it is stored.
QString dateText(RemoteDataset& ds, const char* name) {
  const QString n = QString::fromLatin1(name);
  if (!ds.Active() || ds.IsEmpty() || !ds.hasField(n) || ds.FieldByName(n).IsNull()) return {};
  const QDateTime d = ds.FieldByName(n).AsDateTime();
  return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : ds.FieldByName(n).AsString();
}

// Created without a parent; the widget is reparented when build() adds it to a layout installed on
// the tab.
QPushButton* button(const QString& caption, const char* name) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QLabel* label(const QString& text, const char* name = nullptr) {
  auto* l = new QLabel(text);
  if (name) l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  return l;
}

}  // namespace

// build() runs before the connections, so every widget that the slots write to already exists when
// the first signal arrives.
ProfileTab::ProfileTab(TFDangKy& w) : QObject(&w), w_(w), S(w.S), TPhoto(&w.S.data, QStringLiteral("Q")) {
  build();
  connect(&S.TLLSV, &RemoteDataset::afterScroll, this, [this] {
    showRecord();
    photoLoad();
  });
  connect(&S.TLLSV, &RemoteDataset::afterClose, this, &ProfileTab::showRecord);
  // The notice pane prefers the ThongBao column and falls back to NoiDung; both read as empty when
  // the notice record has no row.
  connect(&S.TThongBao2, &RemoteDataset::afterScroll, this, [this] {
    DBRichEdit3->setPlainText(S.TThongBao2.hasField(QStringLiteral("ThongBao")) ? field(S.TThongBao2, "ThongBao")
                                                                                : field(S.TThongBao2, "NoiDung"));
  });
}

ProfileTab::~ProfileTab() { delete FHSSV_ChiTiet; }

TFHSSV_ChiTiet* ProfileTab::editor() const { return FHSSV_ChiTiet; }

// On the left are the status group, the full-profile button, and a row holding the photo column
// and the residence grid. On the right is the read-only notice text. The two halves share the
// width through stretch factors of 1 and 1.
void ProfileTab::build() {
  QWidget* tab = w_.TabThongTinSinhVien;
  auto* outer = new QHBoxLayout(tab);
  auto* left = new QVBoxLayout;
  outer->addLayout(left, 1);

  DBRadioGroup1 = new RadioGroup(kStatusCaption, 1);
  DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
  for (const QString& t : {kStatus0, kStatus1, kStatus2}) DBRadioGroup1->addItem(t);
  // It only shows SVXN: the status changes through the editor's confirmation.
  for (int i = 0; i < 3; ++i) {
    // With mouse events passed through and no focus, neither a click nor a key can change the
    // selection; showRecord's setCurrentIndex is the only thing that moves it.
    DBRadioGroup1->item(i)->setAttribute(Qt::WA_TransparentForMouseEvents);
    DBRadioGroup1->item(i)->setFocusPolicy(Qt::NoFocus);
  }
  left->addWidget(DBRadioGroup1);
  HSSV_ChiTiet = button(QStringLiteral("LÝ LỊCH ĐẦY ĐỦ"), "HSSV_ChiTiet");
  left->addWidget(HSSV_ChiTiet);

  auto* middle = new QHBoxLayout;
  auto* photoBox = new QVBoxLayout;
  Label51 = label(QStringLiteral("HÌNH 4x6\r\n(Được sửa khi chưa có Hình \r\nhoặc Trạng thái LLSV=0)"), "Label51");
  Image1 = new QLabel;
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(120, 160);
  Image1->setFrameShape(QFrame::Box);
  Image1->setScaledContents(true);
  BLoadHinh = button(QStringLiteral("Chọn Hình"), "BLoadHinh");
  photoBox->addWidget(Label51);
  photoBox->addWidget(Image1);
  photoBox->addWidget(BLoadHinh);
  photoBox->addStretch();
  middle->addLayout(photoBox);

  auto* residence = new QGridLayout;
  Label52 = label(QStringLiteral("THÔNG TIN TẠM TRÚ\r\n(thay đổi theo thực tế)"), "Label52");
  BLuuTamTru = button(QStringLiteral("Lưu Tạm trú"), "BLuuTamTru");
  // It stays disabled until the user types into a residence box or reopen() restores unsaved
  // typing.
  BLuuTamTru->setEnabled(false);
  EDCTamTru = new QLineEdit;
  EDCTamTru->setObjectName(QStringLiteral("EDCTamTru"));
  ENgayDKTamTru = new QLineEdit;
  ENgayDKTamTru->setObjectName(QStringLiteral("ENgayDKTamTru"));
  ENgayDKTamTru->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
  residence->addWidget(Label52, 0, 0, 1, 2);
  residence->addWidget(BLuuTamTru, 0, 2);
  residence->addWidget(label(QStringLiteral("-Địa chỉ tạm trú thay đổi (nếu có): "), "Label77"), 1, 0);
  residence->addWidget(EDCTamTru, 1, 1, 1, 2);
  residence->addWidget(label(QStringLiteral("-Ngày bắt đầu tạm trú: "), "Label55"), 2, 0);
  residence->addWidget(ENgayDKTamTru, 2, 1);
  Label56 = label(QStringLiteral("Nối tất cả: Ảnh LLSV+ảnh các văn bằng, văn bản yêu cầu thành 1 file PDF duy nhất rồi "
                                 "lưu lên hệ thống. Chỉ upfile được khi đã hoàn tất LLSV để làm cơ sở Nhà trường duyệt "
                                 "Hồ sơ."),
                  "Label56");
  residence->addWidget(Label56, 3, 0, 1, 3);
  BUpFile = button(QStringLiteral("Upfile PDF"), "BUpFile");
  BLoadFile = button(QStringLiteral("Xem PDF"), "BLoadFile");
  residence->addWidget(BUpFile, 4, 1);
  residence->addWidget(BLoadFile, 4, 2);
  residence->setRowStretch(5, 1);
  middle->addLayout(residence, 1);
  left->addLayout(middle, 1);

  DBRichEdit3 = new QTextEdit;
  DBRichEdit3->setObjectName(QStringLiteral("DBRichEdit3"));
  DBRichEdit3->setReadOnly(true);
  outer->addWidget(DBRichEdit3, 1);

  connect(BLoadHinh, &QPushButton::clicked, this, [this] { w_.guarded([this] { BLoadHinhClick(); }); });
  connect(BUpFile, &QPushButton::clicked, this, [this] { w_.guarded([this] { BUpFileClick(); }); });
  connect(BLoadFile, &QPushButton::clicked, this, [this] { w_.guarded([this] { BLoadFileClick(); }); });
  connect(BLuuTamTru, &QPushButton::clicked, this, [this] { w_.guarded([this] { BLuuTamTruClick(); }); });
  connect(HSSV_ChiTiet, &QPushButton::clicked, this, [this] { w_.guarded([this] { HSSV_ChiTietClick(); }); });
  // Typing enables the save, even when the text is changed back.
  connect(EDCTamTru, &QLineEdit::textEdited, BLuuTamTru, [this] { BLuuTamTru->setEnabled(true); });
  connect(ENgayDKTamTru, &QLineEdit::textEdited, BLuuTamTru, [this] { BLuuTamTru->setEnabled(true); });
}

// With no student, -1 is passed instead of SVXN. QLineEdit::setText does not emit textEdited, so
// refilling the boxes here never enables the save button.
void ProfileTab::showRecord() {
  DBRadioGroup1->setCurrentIndex(S.hasStudent() ? static_cast<int>(number(S.TLLSV, "SVXN")) : -1);
  // This is recorded before the boxes are filled, so reopen() can later tell whether the user
  // changed them.
  shownResidence_ = {field(S.TLLSV, "DCTamTru"), dateText(S.TLLSV, "NgayDKTamTru")};
  EDCTamTru->setText(shownResidence_.address);
  ENgayDKTamTru->setText(shownResidence_.date);
}

void ProfileTab::photoLoad() {
  // Clearing first means that any early return leaves an empty box rather than the previous
  // student's photo.
  Image1->clear();
  photo_ = QImage();
  if (!S.hasStudent()) return;
  QByteArray bytes;
  try {
    RemoteDataset& q = TPhoto;
    Session::reopen(q, files::photoFetch(S.MaSV()));
    // An empty result or a nonzero Err column means there is no photo to show.
    if (q.IsEmpty() || q.FieldByName(QStringLiteral("Err")).AsInteger() != 0) return;
    bytes = files::unpack(q.FieldByName(QStringLiteral("Data")).AsBlob());
  } catch (const DataError&) {
    // No photo is no message: the record and the tab go on.
    return;
  }
  // The format passed to the decoder comes from the first bytes; an unrecognised header leaves the
  // box empty.
  const Picture kind = pictureKind(bytes);
  if (kind == Picture::None) return;
  QImage image;
  if (!image.loadFromData(bytes, pictureFormat(kind))) return;
  photo_ = image.convertToFormat(QImage::Format_RGB32);
  Image1->setPixmap(QPixmap::fromImage(photo_));
  Image1->setVisible(true);
  // The printed profile takes its photo from this file. It is removed and rewritten only once a
  // photo has decoded.
  const QString path = files::photoBitmapPath();
  QFile::remove(path);
  photo_.save(path, "BMP");
  // An editor that is already open gets the new photo at once; one not yet made receives it in
  // HSSV_ChiTietClick.
  if (FHSSV_ChiTiet) FHSSV_ChiTiet->setPhoto(photo_);
}

void ProfileTab::reopenRecord() { reopen(true); }

// The shown values, the typed values and the owner are captured before Close/Open, because those
// fire afterClose and afterScroll, and showRecord then overwrites both the boxes and
// shownResidence_.
void ProfileTab::reopen(bool keepTyping) {
  const Residence before = shownResidence_;
  const Residence typed{EDCTamTru->text(), ENgayDKTamTru->text()};
  const QString owner = S.MaSV();
  S.TLLSV.Close();
  S.TLLSV.Open();
  // Only the same student's typing comes back.
  if (!keepTyping || S.MaSV() != owner) return;
  // For example, if the tab showed "A", the user typed "B" and the reload reads "C", the boxes
  // keep "B". If the box still held "A", they take "C".
  const Residence now = residenceAfterReload(before, typed, shownResidence_);
  // If the result equals what showRecord just filled in, there is nothing to restore and the save
  // stays disabled.
  if (now == shownResidence_) return;
  EDCTamTru->setText(now.address);
  ENgayDKTamTru->setText(now.date);
  // Restored typing is still unsaved, so the save is enabled again.
  BLuuTamTru->setEnabled(true);
}

void ProfileTab::BLoadHinhClick() {
  S.dialogs.message(kPhotoRule);
  // Uses the record as currently loaded; the rule message is shown before the check, whatever its
  // result.
  if (!photoMayChange(number(S.TLLSV, "Hinh"), number(S.TLLSV, "SVXN"))) {
    S.dialogs.message(kPhotoLocked);
    return;
  }
  auto path = S.dialogs.openFile(QStringLiteral("Chọn Hình"),
                                 QStringLiteral("JPG file (*.Jpg *.JPG *.jpg);;Các loại file (*.*)"));
  if (path) {
    // Only a picture the client can show is sent, at the printed size.
    QFile f(*path);
    // A file that cannot be opened gives an empty head. Any head shorter than 8 bytes is rejected
    // by pictureKind.
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    if (pictureKind(head) == Picture::None)
      S.dialogs.message(kNotAPicture);
    else
      files::uploadPhoto(S.Q, S.dialogs, S.MaSV(), *path, kNotAPicture);
  }
  // Whatever happened: the record again (Hinh follows what is stored), and
  // with it the photo.
  reopenRecord();
}

void ProfileTab::BUpFileClick() {
  S.dialogs.message(kPdfRule);
  // Only SVXN 1 proceeds; 0 means the profile is not complete yet, and every other value is
  // locked.
  switch (pdfUpload(number(S.TLLSV, "SVXN"))) {
    case PdfUpload::Locked:
      S.dialogs.message(kPdfLocked);
      return;
    case PdfUpload::NotYet:
      S.dialogs.message(kPdfNotYet);
      return;
    case PdfUpload::Allowed:
      break;
  }
  auto path = S.dialogs.openFile(QStringLiteral("Upfile PDF"), QStringLiteral("PDF file (*.PDF *.pdf)"));
  if (path) {
    QFile f(*path);
    // Only the first 8 bytes are read, and the file must begin with the PDF signature.
    if (!f.open(QIODevice::ReadOnly) || !looksLikePdf(f.read(8)))
      S.dialogs.message(kNotAPdf);
    else
      files::uploadStudentFile(S.Q, S.dialogs, S.MaSV(), files::kProfilePdf, *path);
  }
  reopenRecord();
}

void ProfileTab::BLoadFileClick() {
  // The check uses the record's Hinh code, so a PDF uploaded in this run counts only after the
  // reopen that follows the upload.
  if (!pdfStored(number(S.TLLSV, "Hinh"))) {
    S.dialogs.message(kNoPdf);
    return;
  }
  const QString maSV = S.MaSV();
  files::DocumentFetch how;
  how.statement = files::profilePdfFetch(maSV);
  // The download is saved under the student code with a .PDF suffix.
  how.fixedName = maSV + QStringLiteral(".PDF");
  files::fetchAndOpen(S.Q, S.dialogs, S.shell, how);
}

void ProfileTab::BLuuTamTruClick() {
  // Pending edits to the current row are applied first, so they reach the server before
  // reopen(false) closes the record and reads it again.
  if (S.TLLSV.currentRowModified()) S.TLLSV.ApplyUpdates();
  // Only the date is trimmed. The statement's SET DATEFORMAT dmy makes the server read the typed
  // date day-first.
  const QString text = residenceSave(S.MaSV(), EDCTamTru->text(), ENgayDKTamTru->text().trimmed());
  step(QStringLiteral("USP_HSSV_UpDate_Client: "), [&] {
    // If S.run throws, the reopen is skipped and the boxes keep what was typed.
    S.run(text);
    // Saved: the boxes show what the server now holds.
    reopen(false);
  });
}

void ProfileTab::HSSV_ChiTietClick() {
  // Created once, with reopenRecord as the callback, so the editor's saves reload the record while
  // keeping residence typing. The photo is passed on every open, and show/raise brings an existing
  // window forward.
  if (!FHSSV_ChiTiet) FHSSV_ChiTiet = new TFHSSV_ChiTiet(S, [this] { reopenRecord(); }, &w_);
  FHSSV_ChiTiet->setPhoto(photo_);
  FHSSV_ChiTiet->show();
  FHSSV_ChiTiet->raise();
  FHSSV_ChiTiet->showSteps();
}

}  // namespace qzv::client
