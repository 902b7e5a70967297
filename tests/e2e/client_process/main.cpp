// The client program as the end-to-end tests start it: the real program
// start (single instance, main window, message loop, close), pointed at the
// test's server and lock folder. It prints "shown" once its main window is
// up; with --open-windows it then signs in the first demo student, opens the
// research window and the profile editor, and prints the windows on screen.
// With --screenshots DIR it does the same, then saves every window and every
// tab of it, sized to the screen, as PNG files in DIR and exits. With
// --type-research TEXT it then types TEXT into "7. Nội dung nghiên cứu" of
// the first registration the student may still change and prints
// "typed <ID>", leaving it unsaved.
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
#include "client/research/gui/TFNCKHSV.h"
#include "client/research/gui/registration_tab.h"
#include <QPlainTextEdit>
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
  QString shots, typed;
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
    } else if (a == "--type-research" && i + 1 < argc) {
      openWindows = true;
      typed = QString::fromUtf8(argv[++i]);
    }
  }
  options.started = [openWindows, shots, typed](TFDangKy& w) {
    say(QStringLiteral("shown"));
    if (!openWindows) return;
    QTimer::singleShot(0, &w, [&w, shots, typed] {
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
      if (!typed.isEmpty() && w.FNCKHSV) {
        auto* reg = w.FNCKHSV->registration;
        for (int i = 1; i <= reg->TDangKy.RecordCount(); ++i) {
          reg->TDangKy.setRecNo(i);
          if (reg->TDangKy.ReadOnly()) continue;
          reg->ENoiDung->setPlainText(typed);
          say(QStringLiteral("typed ") + reg->TDangKy.FieldByName(QStringLiteral("ID")).AsString());
          break;
        }
      }
    });
  };
  return runProgram(argc, argv, options);
}
