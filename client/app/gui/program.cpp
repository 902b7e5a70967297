#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>

#include "client/app/gui/TFDangKy.h"
#include "client/app/gui/TFMSG.h"
#include "client/app/gui/widget_dialogs.h"
#include "client/app/program.h"
#include "client/app/qt_texts.h"
#include "client/app/seams_system.h"
#include "client/app/session.h"
#include "client/app/session_rules.h"
#include "client/data/grpc_data_service.h"

namespace qzv::client {

int runProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  installQtTexts(app);
  QApplication::setApplicationName(QStringLiteral("qzv-client"));
  QApplication::setApplicationDisplayName(QStringLiteral("Đăng ký học phần"));
  // Ties the windows to the installed desktop entry (its icon, its name).
  QGuiApplication::setDesktopFileName(QStringLiteral("vn.edu.kelvora.QzvClient"));

  // One copy per computer and user: a second one ends without a word.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  QLockFile lock(QDir(dir).filePath(QStringLiteral("DataSnapClient Velmora.lock")));
  lock.setStaleLockTime(0);
  if (!lock.tryLock(0)) return 0;

  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(9);
  QApplication::setFont(f);

  SystemIdentity identity;
  NativeSettings settings;
  SystemClock clock;
  GrpcDataService data(serverConnection(identity.hostName()));
  // Message windows and error boxes have no parent: a disabled main window
  // (expired run, retired version) must not disable them too.
  WidgetDialogs dialogs(nullptr, [](const QString& text) { msg(text); });
  Session session(data, dialogs, clock, identity, settings);
  DesktopShell shell;
  session.shell = &shell;

  int rc = 0;
  {
    TFDangKy window(session);
    // Maximised; the screen's size first, for desktops without a window
    // manager to maximise it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    rc = app.exec();
  }
  // The transport's session; the run itself was reported at close.
  try {
    data.closeSession();
  } catch (const std::exception&) {
  }
  return rc;
}

}  // namespace qzv::client
