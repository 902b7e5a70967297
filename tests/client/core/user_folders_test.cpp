// The client's files go to the user's XDG folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "client/app/user_folders.h"

namespace qzv::client {
namespace {

// cacheFolder reads XDG_CACHE_HOME, so the test points it at a temporary folder. The created
// folder must deny read and write to group and others.
TEST(UserFolders, CacheIsAPrivateFolderUnderXdgCacheHome) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray saved = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", home.path().toUtf8());
  const QString dir = cacheFolder();
  EXPECT_EQ(dir, QDir(home.path()).filePath("qzv-client"));
  EXPECT_EQ(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  EXPECT_EQ(cacheFile("anh.bmp"), QDir(dir).filePath("anh.bmp"));
  EXPECT_FALSE(downloadFolder().isEmpty());
  // A null saved value means the variable was unset before, so it is removed rather than set
  // empty.
  if (saved.isNull()) qunsetenv("XDG_CACHE_HOME");
  else qputenv("XDG_CACHE_HOME", saved);
}

}  // namespace
}  // namespace qzv::client
