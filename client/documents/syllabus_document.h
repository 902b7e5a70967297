#pragma once
// The printed syllabus (RDCCTHP) as one rich-text document: every section
// in order, the tables with a header row that the page layout repeats at
// the top of each new page. The page layout and the page numbers are the
// report's (client/documents/gui/syllabus_report.h).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qzv::client {

class RemoteDataset;

namespace docs {

struct SyllabusReport {
  QHash<QString, QString> dcct;    // the version's record, as texts
  double thiTyLe = 0;              // exam weight, percent
  QList<QStringList> structure;    // TT, NoiDung, SoTiet, TaiLieu
  QList<QStringList> plan;         // BuoiTiet, NoiDung, HoatDong, DanhGia, CDR
  QList<QStringList> textbooks;    // TT, TacGia, TenTaiLieu, NXB
  QList<QStringList> references;   // same
  QList<QStringList> components;   // TT, ThanhPhan, PhuongPhap, CDR, MucDich, TyLe
  double componentTotal = 0;       // sum of TyLe, printed as it is
  QString value(const QString& name) const { return dcct.value(name); }
};

// From the seven report datasets, each open on the version printed.
SyllabusReport syllabusReport(RemoteDataset& in, RemoteDataset& ct, RemoteDataset& khpp, RemoteDataset& bp,
                              RemoteDataset& tl1, RemoteDataset& tl2);

// A percentage as printed: "60", "62.5".
QString percentText(double v);

// The whole document as HTML for QTextDocument.
QString syllabusHtml(const SyllabusReport& r);

}  // namespace docs
}  // namespace qzv::client
