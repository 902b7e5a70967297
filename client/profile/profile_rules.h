#pragma once
// The profile's pure rules and statements: who may replace the photo or
// send the PDF, the picture kind a stored photo is, the residence save and
// the editor's full save, the digit boxes of the form.

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qzv::client::profile {

// Texts of the profile tab.
inline const QString kStatus0 = QStringLiteral("0. Dữ liệu chưa đầy đủ (Sinh viên phải sớm hoàn tất)");
inline const QString kStatus1 = QStringLiteral("1. Đã nhập đầy đủ dữ liệu (SV hết quyền thay đổi)");
inline const QString kStatus2 = QStringLiteral("2. Đã duyệt Hồ sơ (Nhà trường đã kiểm tra và duyệt Hồ sơ)");
inline const QString kStatusCaption = QStringLiteral("Trạng thái LÝ LỊCH SINH VIÊN");
inline const QString kPhotoRule = QStringLiteral(
    "Sinh viên được thay đổi hình 4x6 khi chưa có hình hoặc Trạng thái LÝ LỊCH =0. Tức là LÝ LỊCH chưa hoàn chỉnh.");
inline const QString kPhotoLocked = QStringLiteral("Bạn đã hết quyền thay đổi Hình 4x6!");
inline const QString kPdfRule = QStringLiteral(
    "Sinh viên Upfile PDF khi đã hoàn tất LLSV, chuẩn bị file PDF gồm:\r\nBản LLSV (có dấu) và các hình ảnh văn bằng "
    "(THPT), văn bản (Giấy khai sinh),CMND, giấy tờ ưu tiên (nếu có)");
inline const QString kPdfLocked = QStringLiteral("Bạn đã hết quyền thay đổi file PDF!");
inline const QString kPdfNotYet = QStringLiteral("Bạn chưa nhập đầy đủ LLSV \rNên chưa được quyền up file PDF");
inline const QString kNoPdf = QStringLiteral("Bạn chưa lưu file PDF!");
// The chosen photo does not decode as a picture: nothing is sent.
inline const QString kNotAPicture =
    QStringLiteral("File đã chọn không phải là hình ảnh (JPG, PNG, GIF, BMP): hình không được lưu.");
inline const QString kNotAPdf = QStringLiteral("File đã chọn không phải là file PDF: file không được lưu.");

// Hinh 0 or 10 (no photo stored), or an open profile.
bool photoMayChange(qint64 hinh, qint64 svxn);
enum class PdfUpload { Allowed, Locked, NotYet };
PdfUpload pdfUpload(qint64 svxn);
// Hinh 10 or 11: a PDF is stored.
bool pdfStored(qint64 hinh);

enum class Picture { None, Bmp, Png, Gif, Jpeg };
// By the first bytes, in the order BMP, PNG, GIF, JPEG.
Picture pictureKind(const QByteArray& bytes);
// The format name Qt's image reader knows it by.
const char* pictureFormat(Picture p);
bool looksLikePdf(const QByteArray& bytes);

// "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='…',@DCTamTru =N'…',@NgayDKTamTru =N'…'"
QString residenceSave(const QString& maSV, const QString& address, const QString& dateText);

// The temporary residence boxes: address and start date as text.
struct Residence {
  QString address;
  QString date;
  bool operator==(const Residence&) const = default;
};
// What the boxes show after the record is read again (an upload, the
// editor's save): typing not yet saved stays; otherwise the record's.
Residence residenceAfterReload(const Residence& shownBefore, const Residence& onScreen, const Residence& reloaded);

// The editor's parameters 2..66, in order: the name of the parameter (and of
// the record column), and the opening literal before the value.
struct SaveParameter {
  QString name;
  QString opening;
};
const std::vector<SaveParameter>& saveParameters();
// The full save: `values` holds one text per saveParameters() entry.
QString profileSave(const QString& maSV, const QStringList& values, bool declareComplete);

// The characters of `text` at the 1-based positions (empty past its end).
QStringList digitBoxes(const QString& text, const std::vector<int>& positions);
// Day, month and two-digit year of "dd/mm/yyyy": positions 1 2 4 5 9 10.
QStringList birthDateBoxes(const QString& text);

// The districts of one province: "Select * From Huyen where MaTinh='…'".
QString districts(const QString& maTinh);

// What the status group shows for SVXN.
QString statusText(qint64 svxn);

}  // namespace qzv::client::profile
