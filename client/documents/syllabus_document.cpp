/*
 * Turns the datasets of one syllabus version into a SyllabusReport, then renders that report as a
 * single HTML string. syllabusReport copies the record's fields as texts and each detail dataset
 * as a list of text rows, and sums the component weights on the way. After reading, it rewinds
 * every detail dataset to its first row. syllabusHtml then reads only the report, never a dataset,
 * and writes the sections in fixed order. Every stored value is HTML-escaped before it enters the
 * markup.
 */
#include "client/documents/syllabus_document.h"

#include <QDateTime>

#include "client/data/remote_dataset.h"

namespace qzv::client::docs {
namespace {

// Reads the current row only. An inactive or empty dataset, a missing field or a null value all
// give an empty text. Date-times print as day/month/year, and any other type prints through
// AsString.
QString text(RemoteDataset& ds, const QString& name) {
  if (!ds.Active() || ds.IsEmpty() || !ds.hasField(name)) return {};
  Field f = ds.FieldByName(name);
  if (f.IsNull()) return {};
  if (f.value().type() == ValueType::DateTime) return f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
  return f.AsString();
}

// Walks from the first row to Eof, giving one list per row with the fields in the order asked. An
// active but empty dataset gives an empty list. The cursor is put back on the first row
// afterwards, so later reads of the current row see the first record.
QList<QStringList> rows(RemoteDataset& ds, const QStringList& fields) {
  QList<QStringList> out;
  if (!ds.Active()) return out;
  ds.First();
  while (!ds.Eof()) {
    QStringList r;
    for (const QString& f : fields) r << text(ds, f);
    out << r;
    ds.Next();
  }
  ds.First();
  return out;
}

// The stored texts are shown as text with their line breaks: markup in
// them is never interpreted, so no record can reshape the document.
QString rich(const QString& s) {
  // Escaping comes first, so the inserted <br/> tags are not themselves escaped. "\r\n" is
  // replaced before lone '\r' and '\n'; otherwise one Windows break would become two <br/>, giving
  // a blank line.
  QString e = s.toHtmlEscaped();
  e.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
  e.replace(QLatin1Char('\r'), QStringLiteral("<br/>"));
  e.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
  return e;
}

QString cell(const QString& s) { return QStringLiteral("<td>") + rich(s) + QStringLiteral("</td>"); }

// The title is escaped but its line breaks are not converted, unlike table titles and rich texts.
QString heading(const QString& s, bool bold = true) {
  return QStringLiteral("<p style=\"margin-top:6px\">") + (bold ? QStringLiteral("<b>") : QString()) +
         s.toHtmlEscaped() + (bold ? QStringLiteral("</b>") : QString()) + QStringLiteral("</p>");
}

// A table whose first row is its header; "\n" in a title is a line break.
QString table(const QStringList& titles, const QList<QStringList>& body, const QString& closing = {}) {
  // Body cells go through rich(), and titles only escape and turn '\n' into <br/>. The closing
  // text is added as raw markup after the body rows and inside tbody, so callers must pass
  // ready-made table rows.
  QString h = QStringLiteral(
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" style=\"border-collapse:collapse\">"
      "<thead><tr>");
  for (const QString& t : titles)
    h += QStringLiteral("<th>") + t.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")) +
         QStringLiteral("</th>");
  h += QStringLiteral("</tr></thead><tbody>");
  for (const QStringList& r : body) {
    h += QStringLiteral("<tr>");
    for (const QString& c : r) h += cell(c);
    h += QStringLiteral("</tr>");
  }
  h += closing + QStringLiteral("</tbody></table>");
  return h;
}

// Each row prints as "[col0], col1, col2, col3." with the whole line escaped. A row shorter than
// four columns gets empty pieces from value(), not an error.
QString referenceLines(const QList<QStringList>& list) {
  QString h;
  for (const QStringList& r : list)
    h += QStringLiteral("<p>") +
         (QStringLiteral("[") + r.value(0) + QStringLiteral("], ") + r.value(1) + QStringLiteral(", ") + r.value(2) +
          QStringLiteral(", ") + r.value(3) + QStringLiteral("."))
             .toHtmlEscaped() +
         QStringLiteral("</p>");
  return h;
}

}  // namespace

// Prints two decimals, then trims trailing zeros and a dangling point while a point remains. For
// example, 62.50 gives "62.5", 60.00 gives "60", and 100.00 stops at "100". A tiny negative such
// as -0.001 rounds to "-0.00", trims to "-0" and is returned as "0".
QString percentText(double v) {
  QString s = QString::number(v, 'f', 2);
  while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
  return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}

// The dataset order matters: record, structure, plan, components, textbooks, references. The
// record dataset is read only on its current row.
SyllabusReport syllabusReport(RemoteDataset& in, RemoteDataset& ct, RemoteDataset& khpp, RemoteDataset& bp,
                              RemoteDataset& tl1, RemoteDataset& tl2) {
  SyllabusReport r;
  for (const char* f : {"ID", "MaHP", "TuNam", "FileName", "NguoiInsert", "NgayInsert", "NgayBienSoan",
                        "NguoiBienSoan", "ThongTinChung", "TomTatNoiDung", "MucTieu", "CDR", "NhiemVuSV", "ThiTyLe",
                        "ThiMucDich", "ThiPhuongPhap", "ThiCDR", "TenHP"})
    r.dcct.insert(QString::fromLatin1(f), text(in, QString::fromLatin1(f)));
  // The exam weight is also kept as a number for the percentages. Without a record it stays 0, and
  // the printed part weight becomes 100.
  if (in.Active() && !in.IsEmpty() && in.hasField(QStringLiteral("ThiTyLe")))
    r.thiTyLe = in.FieldByName(QStringLiteral("ThiTyLe")).AsFloat();
  r.structure = rows(ct, {QStringLiteral("TT"), QStringLiteral("NoiDung"), QStringLiteral("SoTiet"),
                          QStringLiteral("TaiLieu")});
  r.plan = rows(khpp, {QStringLiteral("BuoiTiet"), QStringLiteral("NoiDung"), QStringLiteral("HoatDong"),
                       QStringLiteral("DanhGia"), QStringLiteral("CDR")});
  const QStringList ref = {QStringLiteral("TT"), QStringLiteral("TacGia"), QStringLiteral("TenTaiLieu"),
                           QStringLiteral("NXB")};
  r.textbooks = rows(tl1, ref);
  r.references = rows(tl2, ref);
  // TyLe is read with FieldByName, not text(), so the sum uses the raw value. A row shows its own
  // weight with " %", while the total is added up unrounded and only formatted when printed.
  if (bp.Active()) {
    bp.First();
    while (!bp.Eof()) {
      const double tyLe = bp.FieldByName(QStringLiteral("TyLe")).AsFloat();
      r.componentTotal += tyLe;
      r.components << QStringList{text(bp, QStringLiteral("TT")),         text(bp, QStringLiteral("ThanhPhan")),
                                  text(bp, QStringLiteral("PhuongPhap")), text(bp, QStringLiteral("CDR")),
                                  text(bp, QStringLiteral("MucDich")),    percentText(tyLe) + QStringLiteral(" %")};
      bp.Next();
    }
    bp.First();
  }
  return r;
}

// The section numbers printed in the headings are fixed text and do not follow the report's
// contents. An empty list still prints its heading and an empty table.
QString syllabusHtml(const SyllabusReport& r) {
  QString h = QStringLiteral("<html><body style=\"font-family:'Times New Roman',serif; font-size:12pt\">");
  // 1. Title.
  h += QStringLiteral("<p align=\"center\" style=\"font-size:15pt\"><b>ĐỀ CƯƠNG HỌC PHẦN</b></p>");
  h += QStringLiteral("<p align=\"center\"><b>") + (QStringLiteral("TÊN HỌC PHẦN: ") + r.value(QStringLiteral("TenHP"))).toHtmlEscaped() +
       QStringLiteral("</b></p>");
  h += QStringLiteral("<p align=\"center\">") + (QStringLiteral("Mã học phần: ") + r.value(QStringLiteral("MaHP"))).toHtmlEscaped() +
       QStringLiteral("</p>");
  // 2. The record's texts.
  h += heading(QStringLiteral("1. Thông tin chung về học phần và giảng viên")) + QStringLiteral("<p>") +
       rich(r.value(QStringLiteral("ThongTinChung"))) + QStringLiteral("</p>");
  h += heading(QStringLiteral("2. Mô tả tóm tắt nội dung học phần")) + QStringLiteral("<p>") +
       rich(r.value(QStringLiteral("TomTatNoiDung"))) + QStringLiteral("</p>");
  h += heading(QStringLiteral("3. Mục tiêu và chuẩn đầu ra học phần"));
  h += heading(QStringLiteral("3.1. Mục tiêu học phần")) + QStringLiteral("<p>") + rich(r.value(QStringLiteral("MucTieu"))) +
       QStringLiteral("</p>");
  h += heading(QStringLiteral("3.2. Chuẩn đầu ra học phần")) + QStringLiteral("<p>") + rich(r.value(QStringLiteral("CDR"))) +
       QStringLiteral("</p>");
  // 3. Structure.
  h += heading(QStringLiteral("4. Cấu trúc học phần"));
  h += table({QStringLiteral("TT"), QStringLiteral("Nội dung"), QStringLiteral("Số tiết"), QStringLiteral("Tài liệu")},
             r.structure);
  // 4. Teaching plan.
  h += heading(QStringLiteral("5. Kế hoạch và phương pháp dạy học"));
  h += table({QStringLiteral("Buổi\n/Tiết"), QStringLiteral("Nội dung"), QStringLiteral("Hoạt động \ndạy và học"),
              QStringLiteral("Bài \nđánh giá"), QStringLiteral("CĐR")},
             r.plan);
  // 5, 6. Materials.
  h += heading(QStringLiteral("6. Tài liệu học tập"));
  h += heading(QStringLiteral("6.1. Giáo trình học phần")) + referenceLines(r.textbooks);
  h += heading(QStringLiteral("6.2. Danh mục tài liệu tham khảo")) + referenceLines(r.references);
  // 7. Tasks and weights.
  h += heading(QStringLiteral("7. Nhiệm vụ của sinh viên:")) + QStringLiteral("<p>") +
       rich(r.value(QStringLiteral("NhiemVuSV"))) + QStringLiteral("</p>");
  h += heading(QStringLiteral("8. Phương thức kiểm tra, đánh giá học phần"));
  // The part weight is derived, not stored. For example, thiTyLe 60 prints "40%" for the parts and
  // "60%" for the final exam.
  h += QStringLiteral("<p>") +
       (QStringLiteral("8.1. Trọng số điểm bộ phận: ") + percentText(100 - r.thiTyLe) +
        QStringLiteral("%; Trọng số thi kết thúc học phần: ") + percentText(r.thiTyLe) + QStringLiteral("%."))
           .toHtmlEscaped() +
       QStringLiteral("</p>");
  h += heading(QStringLiteral("8.2.  Thành phần, mục đích và tỷ lệ điểm bộ phận"));
  // 8. Components, closed by their total (printed even when it is not 100).
  h += table({QStringLiteral("TT"), QStringLiteral("Thành phần"), QStringLiteral("Phương thức kiểm tra, đánh giá"),
              QStringLiteral("CĐR học phần"), QStringLiteral("Mục đích"), QStringLiteral("Tỷ lệ")},
             r.components,
             QStringLiteral("<tr><td colspan=\"5\"><b>Tổng tỷ lệ thành phần của điểm bộ phận</b></td><td><b>") +
                 percentText(r.componentTotal) + QStringLiteral("%</b></td></tr>"));
  // 9. Final exam.
  h += heading(QStringLiteral("8.3. Thi kết thúc học phần"));
  // A one-row table built from the record's exam texts; its values pass through rich() like any
  // other cell.
  h += table({QStringLiteral("Phương pháp kiểm \ntra đánh giá"), QStringLiteral("CĐR \nHọc phần"),
              QStringLiteral("Mục đích"), QStringLiteral("Tỷ lệ")},
             {{r.value(QStringLiteral("ThiPhuongPhap")), r.value(QStringLiteral("ThiCDR")),
               r.value(QStringLiteral("ThiMucDich")), percentText(r.thiTyLe) + QStringLiteral("%")}});
  // 10. Closing block.
  h += QStringLiteral("<p align=\"right\" style=\"margin-top:12px\"><i>") +
       (QStringLiteral("Ngày ") + r.value(QStringLiteral("NgayBienSoan"))).toHtmlEscaped() + QStringLiteral("</i></p>");
  // A three-column signature block with an empty spacer row. Only the author's name is filled in,
  // under the third column.
  h += QStringLiteral(
           "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\"><tr>"
           "<td align=\"center\" width=\"33%\"><b>Trưởng khoa</b></td>"
           "<td align=\"center\" width=\"33%\"><b>Trưởng Bộ môn</b></td>"
           "<td align=\"center\" width=\"34%\"><b>Người biên soạn</b></td></tr>"
           "<tr><td><br/><br/><br/><br/></td><td></td><td></td></tr>"
           "<tr><td></td><td></td><td align=\"center\">") +
       r.value(QStringLiteral("NguoiBienSoan")).toHtmlEscaped() + QStringLiteral("</td></tr></table>");
  h += QStringLiteral("</body></html>");
  return h;
}

}  // namespace qzv::client::docs
