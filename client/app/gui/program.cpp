#include <QApplication>
#include <QFont>
#include <QLockFile>
#include <QScreen>

#include "client/app/gui/TFDangKy.h"
#include "client/app/gui/TFMSG.h"
#include "client/app/gui/widget_dialogs.h"
#include "client/app/program.h"
#include "client/app/qt_texts.h"
#include "client/app/seams_system.h"
#include "client/app/session.h"
#include "client/app/session_rules.h"
#include "client/app/single_instance.h"
#include "client/app/termination.h"
#include "client/app/typing.h"
#include "client/app/window_fit.h"
#include "client/data/grpc_data_service.h"

namespace qzv::client {

void setProgramFont() {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(9);
  QApplication::setFont(f);
}

void openMainWindow(QWidget& window, const QScreen* screen) {
  // Maximised; the screen's free area first, for desktops without a window
  // manager to maximise it and for the window restored.
  if (screen) window.setGeometry(fittedGeometry(screen->availableGeometry().size(), screen->availableGeometry()));
  window.showMaximized();
}

int runProgram(int argc, char** argv, const ProgramOptions& options) {
  QApplication app(argc, argv);
  installQtTexts(app);
  QApplication::setApplicationName(QStringLiteral("qzv-client"));
  QApplication::setApplicationDisplayName(QStringLiteral("Đăng ký học phần"));
  // Ties the windows to the installed desktop entry (its icon, its name).
  QGuiApplication::setDesktopFileName(QStringLiteral("vn.edu.kelvora.QzvClient"));

  // One copy per computer and user: a second one ends without a word. A
  // folder that cannot hold the lock does not keep the student out.
  QLockFile lock(instanceLockPath(options.lockFolder));
  if (takeInstanceLock(lock) == InstanceLock::HeldByCopy) return 0;

  setProgramFont();

  SystemIdentity identity;
  NativeSettings settings;
  SystemClock clock;
  GrpcDataService data(options.server ? *options.server : serverConnection(identity.hostName()));
  // Message windows and error boxes have no parent: a disabled main window
  // (expired run, retired version) must not disable them too.
  WidgetDialogs dialogs(nullptr, [](const QString& text) { msg(text); });
  Session session(data, dialogs, clock, identity, settings);
  DesktopShell shell;
  session.shell = &shell;

  int rc = 0;
  {
    TFDangKy window(session);
    // The run ends with the main window, whatever else is open or modal at
    // that moment (the window has closed its secondary windows by then).
    QObject::connect(&window, &TFDangKy::closed, &app, [] { QCoreApplication::exit(0); });
    // Asked to end from outside: the same close as the close button, with
    // nobody to ask about what was typed.
    TerminationRequests terminate;
    QObject::connect(&terminate, &TerminationRequests::requested, &window,
                     [&window] { window.closeFor(typing::Leaving::Signal); });
    openMainWindow(window, QGuiApplication::primaryScreen());
    if (options.started) options.started(window);
    // Closed already (while showing): there is no loop to end.
    if (!window.isClosed()) rc = app.exec();
  }
  // The transport's session; the run itself was reported at close.
  try {
    data.closeSession();
  } catch (const std::exception&) {
  }
  return rc;
}

}  // namespace qzv::client
