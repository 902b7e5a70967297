/*
 * Builds the research file statements and runs uploads and downloads through shared datasets. The
 * free functions make statement text: q doubles single quotes and key turns a blank row key into
 * NULL. Attachments runs uploads on the injected dataset Q_ and hands download statements to
 * files::fetchAndOpen. The look-up datasets TQTBM and TQuiDinhFile are reopened on each template
 * or regulation request, and their row supplies the fetch's key and file name.
 */
#include "client/research/attachments.h"

#include <QFile>
#include <QFileInfo>

#include "client/data/data_error.h"
#include "client/files/file_transfer.h"

namespace qzv::client::research {
namespace {

// Doubles every single quote, so a'b is written a''b inside the literal.
QString q(QString s) { return s.replace(QLatin1Char('\''), QStringLiteral("''")); }

// A row key is a number; a missing one is sent as NULL so that the server
// answers "no file" rather than a syntax error.
QString key(const QString& rowKey) {
  // Trimming first means " 42 " is sent as 42, and a key of only spaces counts as missing.
  const QString k = rowKey.trimmed();
  return k.isEmpty() ? QStringLiteral("NULL") : k;
}

}  // namespace

void refreshInPlace(RemoteDataset& ds) {
  // Read before Close so the position can be restored after the reopen. If the list has shrunk,
  // for example row 5 was current and only 3 rows come back, Last() is used instead; row 1 or an
  // empty list gets no move.
  const int recNo = ds.RecNo();
  ds.Close();
  ds.Open();
  if (recNo > ds.RecordCount()) ds.Last();
  else if (recNo > 1) ds.setRecNo(recNo);
}

void reopen(RemoteDataset& ds, const QString& text) {
  ds.Close();
  ds.setCommandText(text);
  ds.Open();
}

QString upFileStatement(const QString& rowKey, const QString& fileName, const QString& maSV, int kind) {
  // Example: a blank key, file a'b.doc, student X and kind 4 give Exec USP_QLKH_UpFile
  // NULL,:para,N'a''b.doc','X',4. :para stays a parameter for the bytes set on the dataset, and
  // only the file name is an N'' Unicode literal.
  return QStringLiteral("Exec USP_QLKH_UpFile ") + key(rowKey) + QStringLiteral(",:para,N'") + q(fileName) +
         QStringLiteral("','") + q(maSV) + QStringLiteral("',") + QString::number(kind);
}

QString loadFileStatement(const QString& rowKey, int kind) {
  return QStringLiteral("Exec USP_QLKH_LoadFile ") + key(rowKey) + QLatin1Char(',') + QString::number(kind);
}

QString templateLookup(const QString& tbbmID) {
  // Unlike templateLookupAll, this matches only TBBMID values whose first two characters are BM,
  // so any other id returns no row.
  return QStringLiteral("Select row_number() over(order by ID) as TT, * From KHQuiTrinhBieuMau ") +
         QStringLiteral("where LEFT(TBBMID,2)='BM' and TBBMID='") + q(tbbmID) + QLatin1Char('\'');
}

QString templateLookupAll(const QString& tbbmID) {
  return QStringLiteral("Select row_number() over(order by ID) as TT, * From KHQuiTrinhBieuMau ") +
         QStringLiteral("where  TBBMID='") + q(tbbmID) + QLatin1Char('\'');
}

QString regulationLookup(int number) {
  return QStringLiteral("Select * From QuiDinhFile where ID=") + QString::number(number) + QLatin1Char(' ');
}

QString regulationLoadFile(const QString& quiDinhID) {
  // Always asks for kind 6 of a different procedure, USP_QZV_LoadFile.
  return QStringLiteral("Exec USP_QZV_LoadFile ") + key(quiDinhID) + QStringLiteral(",6");
}

QString uploadFilter(int kind) {
  // Kind 4 offers Word files, kind 6 spreadsheets, and every other kind, such as 5 and 7, Word or
  // PDF.
  switch (kind) {
    case kRegistrationFile:
      return QStringLiteral("Doc files (*.Doc);;Docx files (*.Docx)");
    case kBudgetFile:
      return QStringLiteral("Xls files (*.Xls);;Xlsx files (*.Xlsx)");
    default:
      return QStringLiteral("Doc files (*.Doc);;Docx files (*.Docx);;PDF files (*.Pdf)");
  }
}

QString tooLargeMessage() {
  return QStringLiteral("File có kích thước quá lớn, Không thể Upload!") + QLatin1Char('\r') +
         QStringLiteral("Vui lòng chọn \"Nén file PDF\" để giảm kích thước còn < 2 MB") + QLatin1Char('\r') +
         QStringLiteral("Rồi mới Upload được.");
}

Attachments::Attachments(RemoteDataset& Q, Dialogs& dialogs, Shell* shell, ResearchState& state,
                         std::function<QString()> maSV)
    : TQTBM(Q.service(), QStringLiteral("TQTBM")),
      TQuiDinhFile(Q.service(), QStringLiteral("TQuiDinhFile")),
      Q_(Q),
      dialogs_(dialogs),
      shell_(shell),
      state_(state),
      maSV_(std::move(maSV)) {}

void Attachments::upload(int kind, RemoteDataset& rows, bool guarded) {
  // Only a registration upload explains an unloaded or empty list to the student; the other kinds
  // reach the silent return below.
  if (kind == kRegistrationFile) {
    if (!rows.Active()) {
      dialogs_.message(kNotLoaded);
      return;
    }
    if (rows.IsEmpty()) {
      dialogs_.message(kNoRegistration);
      return;
    }
  }
  if (guarded && !state_.Mouse) return;
  if (!rows.Active() || rows.IsEmpty()) return;
  // An approved row (TruongDuyet true) refuses a new file; lists without that field skip the test.
  if (rows.hasField(QStringLiteral("TruongDuyet")) && rows.FieldByName(QStringLiteral("TruongDuyet")).AsBoolean()) {
    dialogs_.message(kApprovedNoFileChange);
    return;
  }
  const std::optional<QString> path = dialogs_.openFile(QString(), uploadFilter(kind));
  if (!path) return;
  // Whatever happens from here, the list shows what the server now holds.
  const QString rowKey = rows.FieldByName(QStringLiteral("ID")).AsString();
  // A local read failure is kept and thrown only after the refresh below, so the list still
  // reloads. Server errors, by contrast, are shown and not rethrown.
  std::optional<DataError> readFailure;
  {
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly)) {
      readFailure = DataError(*path + QStringLiteral(": ") + f.errorString());
    } else if (f.size() > kMaxUploadBytes) {
      dialogs_.message(tooLargeMessage());
    } else {
      // Reading at most one byte past the limit catches a file that grew after the size check
      // without loading all of it: 2000000 bytes pass, 2000001 are refused.
      const QByteArray bytes = f.read(kMaxUploadBytes + 1);
      if (bytes.size() > kMaxUploadBytes) {
        dialogs_.message(tooLargeMessage());
      } else {
        try {
          // Close comes before setting the text and the bytes; Open then runs the statement with
          // the bytes bound to :para in file-transfer mode.
          Q_.Close();
          Q_.setCommandText(upFileStatement(rowKey, QFileInfo(*path).fileName(), maSV_(), kind));
          Q_.setPara(bytes);
          Q_.setFileTransfer(true);
          Q_.Open();
        } catch (const DataError& e) {
          dialogs_.message(e.text());
        }
      }
    }
  }
  refreshInPlace(rows);
  if (readFailure) throw *readFailure;
}

std::optional<QString> Attachments::fetch(const QString& statement, const QString& fileName) {
  files::DocumentFetch how;
  how.statement = statement;
  how.readErr = true;
  how.packed = false;
  how.questionToDash = false;
  how.fixedName = fileName;
  // An empty folder is resolved to files::workingFolder() on each call, so a later change of
  // working folder is followed.
  return files::fetchAndOpen(Q_, dialogs_, shell_, how, folder.isEmpty() ? files::workingFolder() : folder);
}

std::optional<QString> Attachments::download(const QString& rowKey, int kind, const QString& fileName,
                                             bool guarded) {
  if (guarded && !state_.Mouse) return std::nullopt;
  return fetch(loadFileStatement(rowKey, kind), fileName);
}

std::optional<QString> Attachments::downloadRow(RemoteDataset& rows, int kind, const QString& keyField,
                                                const QString& nameField, bool guarded) {
  if (guarded && !state_.Mouse) return std::nullopt;
  // With no active or non-empty row, both key and name are empty, and the statement carries NULL.
  const QString rowKey = rows.Active() && !rows.IsEmpty() ? rows.FieldByName(keyField).AsString() : QString();
  const QString name = rows.Active() && !rows.IsEmpty() ? rows.FieldByName(nameField).AsString() : QString();
  return fetch(loadFileStatement(rowKey, kind), name);
}

std::optional<QString> Attachments::templateFile(const QString& lookup) {
  TQTBM.Close();
  TQTBM.setCommandText(lookup);
  TQTBM.Open();
  // Only the first row of the look-up is used, however many match.
  TQTBM.First();
  const bool found = !TQTBM.IsEmpty();
  return fetch(loadFileStatement(found ? TQTBM.FieldByName(QStringLiteral("ID")).AsString() : QString(),
                                 kTemplateFile),
               found ? TQTBM.FieldByName(QStringLiteral("TenFile")).AsString() : QString());
}

std::optional<QString> Attachments::regulation(int number) {
  TQuiDinhFile.Close();
  TQuiDinhFile.setCommandText(regulationLookup(number));
  TQuiDinhFile.Open();
  const bool found = !TQuiDinhFile.IsEmpty();
  return fetch(regulationLoadFile(found ? TQuiDinhFile.FieldByName(QStringLiteral("QuiDinhID")).AsString() : QString()),
               found ? TQuiDinhFile.FieldByName(QStringLiteral("TenFile")).AsString() : QString());
}

std::optional<QString> Attachments::notice(RemoteDataset& TThongBao) {
  return downloadRow(TThongBao, kNoticeFile, QStringLiteral("ID"), QStringLiteral("TenFile"), false);
}

}  // namespace qzv::client::research
