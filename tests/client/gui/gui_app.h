#pragma once
// One QApplication for a widget test executable, made on first use.
//
// Under the offscreen platform it has, besides its usual first screen, the
// two screens students use, as the free area a window gets on them (the
// screen less a 64-pixel allowance for a panel): "1366x768" (1366×704) and
// "1920x1080" (1920×1016). The layout tests open windows on them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

inline QApplication* guiApp() {
  if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) return running;
  static int argc = 1;
  static char name[] = "qzv-gui-tests";
  static char platformFlag[] = "-platform";
  static std::string platform;
  static char* argv[] = {name, nullptr, nullptr, nullptr};
  char path[] = "/tmp/qzv-gui-screens-XXXXXX";
  bool configured = false;
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    if (const int fd = mkstemp(path); fd >= 0) {
      if (FILE* f = fdopen(fd, "w")) {
        std::fputs(R"({"screens": [{"name": "", "x": 0, "y": 0, "width": 800, "height": 800},)"
                   R"( {"name": "1366x768", "x": 800, "y": 0, "width": 1366, "height": 704},)"
                   R"( {"name": "1920x1080", "x": 2166, "y": 0, "width": 1920, "height": 1016}]})",
                   f);
        std::fclose(f);
        platform = std::string("offscreen:configfile=") + path;
        argv[1] = platformFlag;
        argv[2] = platform.data();
        argc = 3;
        configured = true;
      }
    }
  }
  auto* app = new QApplication(argc, argv);
  if (configured) std::remove(path);
  return app;
}

// A screen of guiApp() by name ("1366x768", "1920x1080"); null when the
// platform has none of that name.
inline QScreen* namedScreen(const QString& name) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->name() == name) return s;
  return nullptr;
}

// Base of a fixture whose members are widgets: the application exists first.
struct WithGuiApp {
  WithGuiApp() { guiApp(); }
};
