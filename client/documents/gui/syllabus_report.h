#pragma once
// The printed syllabus (RDCCTHP): the syllabus document laid out on A4
// portrait pages with 10 mm margins, table headers repeated at the top of
// each new page and the page number centred at the foot of every page; on
// any paged device (printer, preview, PDF).

#include "client/documents/syllabus_document.h"

class QPagedPaintDevice;
class QWidget;

namespace qzv::client {

class Dialogs;

// Answers the number of pages made.
int paintSyllabus(QPagedPaintDevice& device, const docs::SyllabusReport& report);
// Writes the syllabus as a PDF file; false when the file cannot be written.
bool saveSyllabusPdf(const docs::SyllabusReport& report, const QString& path);
// The report preview, from which the student prints or saves a PDF.
void previewSyllabus(QWidget* parent, const docs::SyllabusReport& report, Dialogs& dialogs);

}  // namespace qzv::client
