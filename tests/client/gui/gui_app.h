#pragma once
// One QApplication for a widget test executable, made on first use.
#include <QApplication>

inline QApplication* guiApp() {
  static int argc = 1;
  static char name[] = "qzv-gui-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app =
      qobject_cast<QApplication*>(QCoreApplication::instance()) ? nullptr : new QApplication(argc, argv);
  return app ? app : qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Base of a fixture whose members are widgets: the application exists first.
struct WithGuiApp {
  WithGuiApp() { guiApp(); }
};
