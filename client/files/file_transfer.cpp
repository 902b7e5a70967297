/*
 * Builds the file download and upload statements and moves file bytes between the server and local
 * folders. A download runs a statement on Q with file transfer switched on, optionally checks an
 * Err/ErrorMessage pair, takes the blob of the current row, unpacks it when asked, and writes it
 * under a sanitised name through QSaveFile. fetchAndOpen then hands the path to the shell, or
 * reports that the file was only saved. An upload reads a size-checked file, packs it and sends it
 * as the :para parameter. Ids that go into statements bare are checked to be integers first.
 */
#include "client/files/file_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "client/data/data_error.h"
#include "common/pack.h"

namespace qzv::client::files {

namespace {

// Single quotes are doubled, so ab'c becomes 'ab''c'.
QString quoted(const QString& value) {
  QString v = value;
  v.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Bare numbers of the statements: anything else would change the statement.
QString number(const QString& id) {
  bool ok = false;
  // Blanks around the id are dropped and the number is printed again, so " 042" becomes 42.
  // Anything that is not an integer throws before a statement is built.
  const qlonglong n = id.trimmed().toLongLong(&ok);
  if (!ok) throw DataError(QStringLiteral("Mã file không hợp lệ: ") + id);
  return QString::number(n);
}

}  // namespace

QString photoFetch(const QString& maSV) {
  // The same procedure serves both the photo and the profile PDF; only the trailing number
  // differs.
  return QStringLiteral("Exec USP_QZV_LoadFile   ") + quoted(maSV) + QStringLiteral(",1");
}
QString profilePdfFetch(const QString& maSV) {
  return QStringLiteral("Exec USP_QZV_LoadFile ") + quoted(maSV) + QStringLiteral(",2");
}
QString regulationFetch(const QString& quiDinhID, int kind) {
  return QStringLiteral("Exec USP_QZV_LoadFile ") + number(quiDinhID) + QLatin1Char(',') + QString::number(kind);
}
QString syllabusFileFetch(const QString& id) {
  return QStringLiteral("Exec USP_HocPhan_DeCuongChiTiet_DownLoadFile   ") + number(id);
}
QString materialFileFetch(const QString& taiLieuID) {
  return QStringLiteral("Exec USP_DCCTHP_TaiLieu_DownLoadFile   ") + number(taiLieuID);
}
QString programmeFileFetch(const QString& id) { return QStringLiteral("Exec USP_CTDT_DownLoadFile   ") + number(id); }
QString studentUpload(const QString& maSV, int kind) {
  // :para is the parameter that uploadStudentBytes fills with the packed bytes through setPara.
  return QStringLiteral("Exec USP_QZV_UpFile ") + quoted(maSV) + QStringLiteral(",:para,") + QString::number(kind);
}

QByteArray pack(const QByteArray& bytes) {
  const std::string out = CompressMomoryStream(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QByteArray unpack(const QByteArray& packed) {
  try {
    // kMaxUnpacked is passed as the size limit. A PackError becomes a DataError, so callers only
    // need to catch one error type.
    const std::string out = DeCompressMomoryStream(
        std::string_view(packed.constData(), static_cast<size_t>(packed.size())), static_cast<size_t>(kMaxUnpacked));
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
  } catch (const PackError& e) {
    throw DataError(std::string(e.what()));
  }
}

QString safeFileName(const QString& serverName, bool questionToDash) {
  QString name = serverName;
  // Only the last part of a path is a name, whichever separator it uses.
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  if (cut >= 0) name = name.mid(cut + 1);
  // A drive letter ("C:x").
  if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()) name = name.mid(2);
  QString clean;
  for (QChar c : name)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Format) clean += c;
  if (questionToDash) clean.replace(QLatin1Char('?'), QLatin1Char('-'));
  // "..", hidden files and trailing blanks and dots are no names.
  while (!clean.isEmpty() && (clean[0] == QLatin1Char('.') || clean[0].isSpace())) clean.remove(0, 1);
  while (!clean.isEmpty() && (clean.back() == QLatin1Char('.') || clean.back().isSpace())) clean.chop(1);
  // A name with nothing left becomes "file"; for example, ".." ends up as "file".
  if (clean.isEmpty()) clean = QStringLiteral("file");
  return clean;
}

QString workingFolder() {
  const QString here = QDir::currentPath();
  // A temporary file tests whether the current folder is writable; the probe is removed when it
  // goes out of scope.
  QTemporaryFile probe(here + QStringLiteral("/.qzv-probe-XXXXXX"));
  if (probe.open()) return here;
  QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // When no application data folder is known, a .qzv folder under home is used and created.
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.qzv");
  QDir().mkpath(data);
  return data;
}

QString photoBitmapPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  QDir().mkpath(dir);
  // The name is fixed, so each photo overwrites the previous one.
  return dir + QStringLiteral("/HinhTam.bmp");
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(name);
  // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
  // earlier file at path untouched.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw DataError(path + QStringLiteral(": ") + f.errorString());
  return path;
}

std::optional<QString> fetchDocument(RemoteDataset& Q, Dialogs& dialogs, const DocumentFetch& how,
                                     const QString& folder) {
  // Q is reused: it is closed and given the new statement before it opens.
  Q.Close();
  Q.setCommandText(how.statement);
  Q.setFileTransfer(true);
  Q.Open();
  // Only when how.readErr is set: a nonzero Err shows ErrorMessage and returns nothing, which
  // callers can tell apart from a thrown DataError.
  if (how.readErr && Q.FieldByName(QStringLiteral("Err")).AsInteger() != 0) {
    dialogs.message(Q.FieldByName(QStringLiteral("ErrorMessage")).AsString());
    return std::nullopt;
  }
  // An empty result throws instead of writing an empty file.
  if (Q.IsEmpty()) throw DataError(QStringLiteral("Không có file."));
  QByteArray bytes = Q.FieldByName(how.blobColumn).AsBlob();
  if (how.packed) bytes = unpack(bytes);
  // Without a name column, the fixed name is used.
  const QString serverName = how.nameColumn.isEmpty() ? how.fixedName : Q.FieldByName(how.nameColumn).AsString();
  return writeFile(folder, safeFileName(serverName, how.questionToDash), bytes);
}

QString savedNotOpenedMessage(const QString& path) {
  return QStringLiteral("Đã lưu file: ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
         QStringLiteral("\nMáy này chưa có chương trình mở được file này.");
}

void openSaved(Dialogs& dialogs, Shell* shell, const QString& path) {
  // With no shell, or when the shell cannot open the path, the file stays saved and the message
  // says so.
  if (shell && shell->open(path)) return;
  dialogs.message(savedNotOpenedMessage(path));
}

std::optional<QString> fetchAndOpen(RemoteDataset& Q, Dialogs& dialogs, Shell* shell, const DocumentFetch& how,
                                    const QString& folder) {
  auto path = fetchDocument(Q, dialogs, how, folder);
  if (path) openSaved(dialogs, shell, *path);
  return path;
}

bool uploadStudentFile(RemoteDataset& Q, Dialogs& dialogs, const QString& maSV, int kind, const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    dialogs.message(path + QStringLiteral(": ") + f.errorString());
    return false;
  }
  // The size is checked before reading, so an oversized file is never read into memory.
  if (f.size() > kMaxUploadRead) {
    dialogs.message(kFileTooLarge);
    return false;
  }
  return uploadStudentBytes(Q, dialogs, maSV, kind, f.readAll());
}

bool uploadStudentBytes(RemoteDataset& Q, Dialogs& dialogs, const QString& maSV, int kind, const QByteArray& bytes) {
  // Packing happens outside the try, so anything pack throws reaches the caller instead of
  // becoming a message.
  const QByteArray packed = pack(bytes);
  try {
    Q.Close();
    Q.setCommandText(studentUpload(maSV, kind));
    Q.setPara(packed);
    Q.setFileTransfer(true);
    Q.Open();
  } catch (const DataError& e) {
    dialogs.message(e.text());
    return false;
  }
  // True only means the statement ran without a DataError; no result column is read.
  return true;
}

}  // namespace qzv::client::files
