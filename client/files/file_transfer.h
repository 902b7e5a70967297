#pragma once
// File transfer through the data service: fetch statements whose one row
// carries the file as a blob, uploads with the one blob parameter `para`,
// packed (zlib) or plain blobs, and where fetched files land.
//
// A name from the server is only ever a file name: folders, "..", drive
// letters, control characters and leading dots are taken out, so a fetched
// file always lands in the working folder. Files are replaced atomically,
// so a link of the same name is replaced, never followed.

#include <optional>

#include <QByteArray>
#include <QString>

#include "client/app/seams.h"
#include "client/data/remote_dataset.h"

namespace qzv::client::files {

// The file kinds of USP_QZV_LoadFile and USP_QZV_UpFile.
inline constexpr int kPhoto = 1;
inline constexpr int kProfilePdf = 2;
inline constexpr int kRegulation = 6;

// Statements, byte for byte as the server declares them.
QString photoFetch(const QString& maSV);       // three blanks before the quote
QString profilePdfFetch(const QString& maSV);  // one blank
QString regulationFetch(const QString& quiDinhID, int kind = kRegulation);
QString syllabusFileFetch(const QString& id);  // three blanks
QString materialFileFetch(const QString& taiLieuID);
QString programmeFileFetch(const QString& id);
inline const QString kUserGuide = QStringLiteral("Select * From Program where ID=7");
QString studentUpload(const QString& maSV, int kind);

// Largest file the client unpacks; a bigger stream is refused before it
// fills memory.
inline constexpr qsizetype kMaxUnpacked = 256 << 20;
QByteArray pack(const QByteArray& bytes);
// Raises DataError for anything that is not a zlib stream within the limit.
QByteArray unpack(const QByteArray& packed);

// `serverName` reduced to a plain name; with `questionToDash` every "?"
// becomes "-". Never empty.
QString safeFileName(const QString& serverName, bool questionToDash);

// The folder fetched files go to: the current directory when it is
// writable, otherwise the user's data folder (made when missing).
QString workingFolder();
// The photo bitmap shared by the profile tab and the printed profile: one
// fixed file in the user's cache folder.
QString photoBitmapPath();

// Writes `bytes` to folder/name, replacing a file of that name; answers
// the full path. Raises DataError with the system's reason.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes);

// How one document fetch reads its row.
struct DocumentFetch {
  QString statement;
  bool readErr = true;         // Err / ErrorMessage are read
  bool packed = true;          // Data is a zlib stream
  bool questionToDash = true;  // "?" -> "-" in the name
  QString nameColumn;          // the name comes from this column, or
  QString fixedName;           // is this one
  QString blobColumn = QStringLiteral("Data");
};

// Runs the fetch on `Q`; on Err != 0 shows ErrorMessage and answers
// nullopt; otherwise writes the file into `folder` and answers its path.
// Service, unpacking and writing failures are raised (DataError).
std::optional<QString> fetchDocument(RemoteDataset& Q, Dialogs& dialogs, const DocumentFetch& how,
                                     const QString& folder = workingFolder());
// Opens a saved file with the desktop's default application; where none
// opens it (or there is no desktop), the message window says where the file
// was saved, so the student can find it.
void openSaved(Dialogs& dialogs, Shell* shell, const QString& path);
QString savedNotOpenedMessage(const QString& path);

// Fetch, then open as openSaved does.
std::optional<QString> fetchAndOpen(RemoteDataset& Q, Dialogs& dialogs, Shell* shell, const DocumentFetch& how,
                                    const QString& folder = workingFolder());

// Largest local file read for an upload; the server's own limits are far
// lower and say so in their refusal.
inline constexpr qint64 kMaxUploadRead = 64 << 20;
inline const QString kFileTooLarge = QStringLiteral("File quá lớn: file không được gửi.");

// Reads `path`, packs it and sends the student upload of `kind` on `Q`.
// A service refusal is shown unprefixed in the message window; answers
// whether the server stored it.
bool uploadStudentFile(RemoteDataset& Q, Dialogs& dialogs, const QString& maSV, int kind, const QString& path);
// The same for bytes already read.
bool uploadStudentBytes(RemoteDataset& Q, Dialogs& dialogs, const QString& maSV, int kind, const QByteArray& bytes);

}  // namespace qzv::client::files
