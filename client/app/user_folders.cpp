#include "client/app/user_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace qzv::client {

QString cacheFolder() {
  // GenericCacheLocation + our own name: the same folder whatever the
  // application name a test or a platform sets.
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (base.isEmpty()) return {};
  const QString dir = QDir(base).filePath(QStringLiteral("qzv-client"));
  if (!QDir(dir).exists()) {
    if (!QDir().mkpath(dir)) return {};
    // Photos and documents of one student: theirs alone.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return dir;
}

QString cacheFile(const QString& name) {
  const QString dir = cacheFolder();
  return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

QString downloadFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (dir.isEmpty()) dir = QDir::homePath();
  return dir;
}

}  // namespace qzv::client
