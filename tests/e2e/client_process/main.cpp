// The client program as the end-to-end tests start it: the real program
// start (single instance, main window, message loop, close), pointed at the
// test's server and lock folder. It prints "shown" once its main window is
// up; with --open-windows it then signs in the first demo student, opens the
// research window and the profile editor, and prints the windows on screen.
#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "client/app/gui/TFDangKy.h"
#include "client/app/program.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/gui/profile_tab.h"

namespace {

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qzv::client;
  ProgramOptions options;
  bool openWindows = false;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == "--port" && i + 1 < argc) {
      ConnectionSettings cs;
      cs.host = QStringLiteral("127.0.0.1");
      cs.port = QString::fromLocal8Bit(argv[++i]).toInt();
      options.server = cs;
    } else if (a == "--lock-folder" && i + 1 < argc) {
      options.lockFolder = QString::fromLocal8Bit(argv[++i]);
    } else if (a == "--open-windows") {
      openWindows = true;
    }
  }
  options.started = [openWindows](TFDangKy& w) {
    say(QStringLiteral("shown"));
    if (!openWindows) return;
    QTimer::singleShot(0, &w, [&w] {
      w.EMaSV->setText(QStringLiteral("21000001"));
      w.ENgaySinh->setText(QStringLiteral("05/09/2004"));
      w.EPass->setText(QStringLiteral("HocTap@2026"));
      w.BOK->click();
      w.BNCKH->click();
      if (auto* tab = w.findChild<ProfileTab*>()) tab->HSSV_ChiTiet->click();
      QStringList open;
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible()) open << t->objectName();
      for (QWidget* c : w.findChildren<QWidget*>())
        if (c->isWindow() && c->isVisible() && !open.contains(c->objectName())) open << c->objectName();
      open.sort();
      say(QStringLiteral("open: ") + open.join(' '));
    });
  };
  return runProgram(argc, argv, options);
}
