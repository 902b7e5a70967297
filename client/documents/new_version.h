#pragma once
// The new version of the client: the program file "VLMRQZV.exe" in the
// working folder, fetched from the university's web site when missing, and
// started only when its SHA-256 is the one the server announced with the
// version check. A file that does not match is removed, never started.

#include <functional>

#include <QString>
#include <QUrl>

#include "client/app/seams.h"

namespace qzv::client::docs {

inline const QString kNewVersionFile = QStringLiteral("VLMRQZV.exe");
inline const QString kNewVersionPath = QStringLiteral("/phanmem/VLMRQZV.exe");

// "V" and the four numbers of a file version ("1.0.1.5" -> "V1.0.1.5");
// empty when there is no version or it is not four numbers.
QString GetAppVersion(const QString& fileVersion);

// Lower-case hexadecimal SHA-256 of a file; empty when it cannot be read.
QString fileSha256(const QString& path);
// The file's SHA-256 is `expected` (64 hexadecimal digits, any case).
bool sha256Matches(const QString& path, const QString& expected);

// The client closes after the procedure whatever happened; each failure
// says so, so that the student saves nothing in vain and is not surprised.
inline const QString kClosingNow = QStringLiteral("\nChương trình sẽ đóng lại.");
inline const QString kNoAnnouncedHash =
    QStringLiteral("Máy chủ chưa công bố mã kiểm tra SHA-256 của phiên bản mới: chưa cập nhật được phiên bản mới.") +
    kClosingNow;
inline const QString kHashMismatch =
    QStringLiteral(
        "File phiên bản mới tải về không đúng mã kiểm tra SHA-256 do máy chủ công bố: file đã được xóa và không được "
        "chạy.") +
    kClosingNow;

struct NewVersion {
  QString folder;          // the working folder
  QString expectedSha256;  // from the version check
  QUrl url;                // site + kNewVersionPath
  // DownloadFile (raises DataError), starting the program, writing
  // ReLoadSinhVien = "111".
  std::function<void(const QUrl&, const QString&)> download;
  std::function<bool(const QString&)> start;
  std::function<void()> markReload;

  // Runs the procedure; answers whether the program was started. Failures
  // are shown; the caller closes the main window in every case.
  bool run(Dialogs& dialogs) const;
};

}  // namespace qzv::client::docs
