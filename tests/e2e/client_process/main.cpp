// The client program as the end-to-end tests start it: the real program
// start (single instance, main window, message loop, close), pointed at the
// test's server and lock folder. It prints "shown" once its main window is
// up; with --open-windows it then signs in the first demo student, opens the
// research window and the profile editor, and prints the windows on screen.
// With --screenshots DIR it does the same, then saves every window and every
// tab of it, sized to the screen, as PNG files in DIR and exits.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "client/app/gui/TFDangKy.h"
#include "client/app/program.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/gui/profile_tab.h"
#include "../../client/gui/layout_check.h"

namespace {

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// Each window as the student sees it maximised, one picture a tab.
void saveEveryPage(const QString& dir, qzv::client::TFDangKy* main) {
  QDir().mkpath(dir);
  QList<QWidget*> windows{main};
  for (QWidget* c : main->findChildren<QWidget*>())
    if (c->isWindow() && c->isVisible() && !windows.contains(c)) windows << c;
  for (QWidget* window : windows) {
    window->resize(window->screen()->availableGeometry().size());
    const QString name = window->objectName().isEmpty() ? QStringLiteral("window") : window->objectName();
    qzv::client::testing::forEveryTab(window, [&](const QString& page) {
      QApplication::processEvents();
      // Plain ASCII names: the captions without their accents.
      QString file = (name + page).normalized(QString::NormalizationForm_KD);
      file.replace(QChar(0x111), QLatin1Char('d')).replace(QChar(0x110), QLatin1Char('D'));
      file.remove(QRegularExpression(QStringLiteral("[^\\x00-\\x7f]")));
      file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]+")), QStringLiteral("-"));
      window->grab().save(QDir(dir).filePath(file + QStringLiteral(".png")));
      say(QStringLiteral("saved ") + file);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qzv::client;
  ProgramOptions options;
  bool openWindows = false;
  QString shots;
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
    } else if (a == "--screenshots" && i + 1 < argc) {
      openWindows = true;
      shots = QString::fromLocal8Bit(argv[++i]);
    }
  }
  options.started = [openWindows, shots](TFDangKy& w) {
    say(QStringLiteral("shown"));
    if (!openWindows) return;
    QTimer::singleShot(0, &w, [&w, shots] {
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
      if (!shots.isEmpty()) {
        saveEveryPage(shots, &w);
        QCoreApplication::exit(0);
      }
    });
  };
  return runProgram(argc, argv, options);
}
