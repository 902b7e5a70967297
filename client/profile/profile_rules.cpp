/*
 * Pure helpers with no I/O. They turn the record codes Hinh and SVXN into permissions, recognise
 * picture and PDF files by their first bytes, and build the text of the stored-procedure calls and
 * the district query. Every value placed between quotes first passes through nText.
 */
#include "client/profile/profile_rules.h"

#include "common/profile_fields.h"

namespace qzv::client::profile {

namespace {

// Each single quote is doubled, so a value like d'x is written as d''x inside the '…' literal.
QString nText(const QString& value) {
  QString v = value;
  v.replace(QLatin1Char('\''), QStringLiteral("''"));
  return v;
}

}  // namespace

// For example, Hinh 11 with SVXN 1 gives false, while Hinh 11 with SVXN 0 gives true.
bool photoMayChange(qint64 hinh, qint64 svxn) { return hinh == 0 || hinh == 10 || svxn == 0; }

PdfUpload pdfUpload(qint64 svxn) {
  if (svxn == 1) return PdfUpload::Allowed;
  return svxn == 0 ? PdfUpload::NotYet : PdfUpload::Locked;
}

bool pdfStored(qint64 hinh) { return hinh == 10 || hinh == 11; }

Picture pictureKind(const QByteArray& b) {
  // Rejecting anything under 8 bytes keeps the 8-byte PNG comparison and the b[0]/b[1] reads
  // within bounds.
  if (b.size() < 8) return Picture::None;
  if (b.startsWith("BM")) return Picture::Bmp;
  if (b.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return Picture::Png;
  if (b.startsWith("GIF")) return Picture::Gif;
  if (static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8) return Picture::Jpeg;
  return Picture::None;
}

const char* pictureFormat(Picture p) {
  switch (p) {
    case Picture::Bmp:
      return "BMP";
    case Picture::Png:
      return "PNG";
    case Picture::Gif:
      return "GIF";
    case Picture::Jpeg:
      return "JPEG";
    case Picture::None:
      break;
  }
  // An empty name for None; photoLoad returns before decoding in that case.
  return "";
}

bool looksLikePdf(const QByteArray& bytes) { return bytes.startsWith("%PDF-"); }

QString residenceSave(const QString& maSV, const QString& address, const QString& dateText) {
  // Text values use N'…' literals so that SQL Server keeps non-Latin characters; the student code
  // is sent as a plain '…' literal.
  return QStringLiteral("SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='") + nText(maSV) + QStringLiteral("'") +
         QStringLiteral(",@DCTamTru =N'") + nText(address) + QStringLiteral("'") +
         QStringLiteral(",@NgayDKTamTru =N'") + nText(dateText) + QStringLiteral("'");
}

const std::vector<SaveParameter>& saveParameters() {
  // Built once on first use, as a function-local static, in the order of kProfileSaveFields; that
  // order is the order the values must follow.
  static const std::vector<SaveParameter> list = [] {
    std::vector<SaveParameter> out;
    for (const char* n : kProfileSaveFields) {
      const QString name = QString::fromLatin1(n);
      // The first three openings have no blank before "=".
      const bool tight = out.size() < 3;
      out.push_back({name, QStringLiteral(",@") + name + (tight ? QStringLiteral("=N'") : QStringLiteral(" =N'"))});
    }
    return out;
  }();
  return list;
}

QString profileSave(const QString& maSV, const QStringList& values, bool declareComplete) {
  QString s =
      QStringLiteral("SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='") + nText(maSV) + QStringLiteral("'");
  const auto& params = saveParameters();
  for (size_t i = 0; i < params.size(); ++i)
    s += params[i].opening +
         nText(static_cast<qsizetype>(i) < values.size() ? values[static_cast<qsizetype>(i)] : QString()) +
         QStringLiteral("'");
  if (declareComplete) s += QStringLiteral(",@SVXN =1");
  return s;
}

QStringList digitBoxes(const QString& text, const std::vector<int>& positions) {
  QStringList out;
  // One entry per position, empty when the position is outside the text. For example, "ab/cd/efgh"
  // gives the birth-date boxes a b c d g h.
  for (int p : positions) out << (p >= 1 && p <= text.size() ? QString(text[p - 1]) : QString());
  return out;
}

QStringList birthDateBoxes(const QString& text) { return digitBoxes(text, {1, 2, 4, 5, 9, 10}); }

QString districts(const QString& maTinh) {
  return QStringLiteral("Select * From Huyen where MaTinh='") + nText(maTinh) + QStringLiteral("'");
}

QString statusText(qint64 svxn) {
  switch (svxn) {
    case 0:
      return kStatus0;
    case 1:
      return kStatus1;
    case 2:
      return kStatus2;
    default:
      return {};
  }
}

Residence residenceAfterReload(const Residence& shownBefore, const Residence& onScreen, const Residence& reloaded) {
  // The whole pair is compared, so a change to either box keeps both typed values.
  return onScreen == shownBefore ? reloaded : onScreen;
}

}  // namespace qzv::client::profile
