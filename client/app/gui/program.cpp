#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLockFile>
#include <QStandardPaths>

#include "client/app/gui/TFDangKy.h"
#include "client/app/program.h"

namespace qzv::client {

int runProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qzv-client"));
  QApplication::setApplicationDisplayName(QStringLiteral("Đăng ký học phần"));

  // One copy per computer and user: a second one ends without a word.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  QLockFile lock(QDir(dir).filePath(QStringLiteral("DataSnapClient Velmora.lock")));
  lock.setStaleLockTime(0);
  if (!lock.tryLock(0)) return 0;

  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(9);
  QApplication::setFont(f);

  TFDangKy window;
  window.showMaximized();
  return app.exec();
}

}  // namespace qzv::client
