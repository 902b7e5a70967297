#pragma once
// The printed profile (FRLLSV): the four A4 pages of the national student
// profile form, laid out with QPainter on any paged device (printer,
// preview, PDF), with the photo from the photo bitmap file.

#include <QHash>
#include <QString>

class QPagedPaintDevice;
class QWidget;

namespace qzv::client {

class Dialogs;
class RemoteDataset;

// The one row the form prints: column name -> text. Single-character box
// columns missing from the record are derived from their source column.
struct ProfileRecord {
  QHash<QString, QString> values;
  QString photoPath;  // empty box when the file does not exist
  QString value(const QString& name) const { return values.value(name); }
};

// From the current row of the student record; the names of the ethnic
// group and religion when the record does not carry them.
ProfileRecord profileRecord(RemoteDataset& TLLSV, const QString& tenDanToc = {}, const QString& tenTonGiao = {});

// What is on screen in the editor, printed instead of what was last saved:
// column -> text as the boxes read now. The single-character boxes of a
// replaced column follow its new text.
void putOnScreen(ProfileRecord& record, const QHash<QString, QString>& onScreen);

// Lays the form out on `device` (A4 portrait, 10 mm margins); answers the
// number of pages made.
int paintProfile(QPagedPaintDevice& device, const ProfileRecord& record);

// Writes the form as a PDF file; false when the file cannot be written.
bool saveProfilePdf(const ProfileRecord& record, const QString& path);

// The report preview, from which the student prints or saves a PDF.
void previewProfile(QWidget* parent, const ProfileRecord& record, Dialogs& dialogs);

}  // namespace qzv::client
