/*
 * Formats file versions and checks files by SHA-256, and runs the update procedure. The procedure
 * requires an announced hash before doing anything. It then reuses a cached program file that
 * matches, or removes one that does not. A missing file is downloaded and verified, and one that
 * fails verification is deleted. Only after a verified file exists does it mark the reload and
 * start the program.
 */
#include "client/documents/new_version.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace qzv::client::docs {

QString GetAppVersion(const QString& fileVersion) {
  const QStringList parts = fileVersion.trimmed().split(QLatin1Char('.'));
  // Exactly four dot-separated parts: "1.0.1" gives an empty result.
  if (parts.size() != 4) return {};
  int n[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    n[i] = parts[i].toInt(&ok);
    if (!ok || n[i] < 0) return {};
  }
  return QString::asprintf("V%d.%d.%d.%d", n[0], n[1], n[2], n[3]);
}

QString fileSha256(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  // Answers empty when reading the file fails partway.
  if (!h.addData(&f)) return {};
  // toHex is lower-case, which is why sha256Matches lowers the expected value.
  return QString::fromLatin1(h.result().toHex());
}

bool sha256Matches(const QString& path, const QString& expected) {
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  // An expected value that is not exactly 64 hex digits after trimming fails without reading the
  // file.
  if (!hex.match(expected.trimmed()).hasMatch()) return false;
  const QString actual = fileSha256(path);
  // An unreadable file hashes to empty and so never matches.
  return !actual.isEmpty() && actual == expected.trimmed().toLower();
}

bool NewVersion::run(Dialogs& dialogs) const {
  // Nothing is fetched or started without a hash to check it against.
  if (expectedSha256.trimmed().isEmpty()) {
    dialogs.message(kNoAnnouncedHash);
    return false;
  }
  const QString path = QDir(folder).filePath(kNewVersionFile);
  // A cached file that already matches is kept and used without downloading.
  if (QFile::exists(path) && !sha256Matches(path, expectedSha256)) {
    // A stale or damaged copy: fetched again below.
    QFile::remove(path);
  }
  if (!QFile::exists(path)) {
    try {
      // The caller's download raises on failure, and the message adds the closing notice.
      download(url, path);
    } catch (const std::exception& e) {
      dialogs.message(QString::fromUtf8(e.what()) + kClosingNow);
      return false;
    }
    // The fresh file is verified too; a mismatch deletes it so the next run downloads again.
    if (!sha256Matches(path, expectedSha256)) {
      QFile::remove(path);
      dialogs.message(kHashMismatch);
      return false;
    }
  }
  // markReload is optional and runs only once a verified file is in place, just before the start.
  if (markReload) markReload();
  // A start the system refuses gives no message.
  return start && start(path);
}

}  // namespace qzv::client::docs
