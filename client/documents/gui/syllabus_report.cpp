/*
 * Paints the syllabus report onto any paged device, such as a printer, a preview or a PDF writer,
 * and offers it in a print preview with an extra save-as-PDF action. paintSyllabus lays the
 * report's HTML out once, cuts it into page-high slices and draws each slice above a page number.
 * saveSyllabusPdf and previewSyllabus both set the A4 page layout with a4 before painting, so the
 * page geometry is fixed when paintSyllabus reads the viewport.
 */
#include "client/documents/gui/syllabus_report.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

#include "client/app/seams.h"

namespace qzv::client {
namespace {

// Must run before a painter opens on the device, because paintSyllabus sizes its pages from the
// painter's viewport.
void a4(QPagedPaintDevice& device) {
  device.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

}  // namespace

int paintSyllabus(QPagedPaintDevice& device, const docs::SyllabusReport& report) {
  QPainter p(&device);
  // Zero pages tells callers that nothing could be painted; saveSyllabusPdf reads it as failure.
  if (!p.isActive()) return 0;
  // Laid out on the device itself, in its own pixels, so that point sizes
  // are the printed sizes on any resolution.
  const QRect area = p.viewport();
  // Thirty points in device pixels, e.g. 30 × 300 / 72 = 125 pixels on the 300 dpi PDF writer.
  const double footer = 30.0 * device.logicalDpiY() / 72.0;  // room for the page number
  const QSizeF body(area.width(), area.height() - footer);

  QTextDocument doc;
  // Without this the layout would measure fonts in screen pixels, not in the device's pixels.
  doc.documentLayout()->setPaintDevice(&device);
  doc.setDocumentMargin(0);
  QFont font(QStringLiteral("Times New Roman"));
  font.setPointSizeF(12);
  doc.setDefaultFont(font);
  doc.setHtml(docs::syllabusHtml(report));
  // A page size makes the layout break pages and repeat table headers.
  doc.setPageSize(body);
  const int pages = doc.pageCount();

  QFont numberFont(font);
  numberFont.setPointSizeF(10);
  for (int i = 0; i < pages; ++i) {
    if (i > 0) device.newPage();
    p.save();
    // Shifting up by i page bodies brings slice i to the top; for i = 1 the document's y from
    // body.height() to 2 × body.height() lands on the page.
    p.translate(0, -i * body.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The clip keeps the next slice from spilling into the footer band and limits the drawing to
    // this slice.
    ctx.clip = QRectF(0, i * body.height(), body.width(), body.height());
    p.setClipRect(ctx.clip);
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
    // Set after restore, so the body drawing does not change the footer font; the footer rect sits
    // just below the body area.
    p.setFont(numberFont);
    p.drawText(QRectF(0, body.height(), body.width(), footer), Qt::AlignHCenter | Qt::AlignVCenter,
               QString::number(i + 1));
  }
  return pages;
}

bool saveSyllabusPdf(const docs::SyllabusReport& report, const QString& path) {
  QPdfWriter pdf(path);
  // The resolution is set before a4 and before painting, so the footer and body sizes are computed
  // in these pixels.
  pdf.setResolution(300);
  pdf.setTitle(QStringLiteral("ĐỀ CƯƠNG HỌC PHẦN"));
  a4(pdf);
  if (paintSyllabus(pdf, report) == 0) return false;
  // The painter inside paintSyllabus has already ended here, so a file of size zero is counted as
  // a failure to write.
  return QFileInfo(path).size() > 0;
}

void previewSyllabus(QWidget* parent, const docs::SyllabusReport& report, Dialogs& dialogs) {
  QPrinter printer(QPrinter::HighResolution);
  a4(printer);
  QPrintPreviewDialog preview(&printer, parent);
  preview.setWindowTitle(QStringLiteral("ĐỀ CƯƠNG HỌC PHẦN"));
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&report](QPrinter* p) { paintSyllabus(*p, report); });
  // When the dialog has no toolbar, the preview still works but offers no PDF save.
  if (auto* bar = preview.findChild<QToolBar*>()) {
    QAction* save = bar->addAction(QStringLiteral("Lưu PDF"));
    save->setObjectName(QStringLiteral("SavePdf"));
    // The reference captures of report and dialogs stay valid because exec() below blocks until
    // the dialog closes.
    QObject::connect(save, &QAction::triggered, &preview, [&] {
      auto path = dialogs.saveFile(QStringLiteral("Lưu PDF"), QStringLiteral("PDF file (*.pdf)"),
                                   QStringLiteral("DCCT_") + report.value(QStringLiteral("MaHP")) +
                                       QStringLiteral(".pdf"));
      // A cancelled save dialog gives no path and does nothing; a message appears only when
      // writing fails.
      if (path && !saveSyllabusPdf(report, *path)) dialogs.message(QStringLiteral("Không lưu được file ") + *path);
    });
  }
  preview.exec();
}

}  // namespace qzv::client
