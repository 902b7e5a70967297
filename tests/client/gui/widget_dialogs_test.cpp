// The desktop shell tells web addresses from files the way the windows
// pass them: file names relative to the working folder.
#include <gtest/gtest.h>

#include <QDir>

#include "client/app/gui/widget_dialogs.h"
#include "gui_app.h"

using qzv::client::shellUrl;

// Each case shows how a string a window passes becomes what the shell opens: http and https
// addresses stay as they are, and anything else is taken as a file name.
TEST(DesktopShell, WebAddressesStayFilesBecomeLocalUrls) {
  guiApp();
  struct Case {
    QString given;
    QUrl expected;
  };
  // Relative names are expected under the working folder at test time, so the expected URLs are
  // built from it rather than written out.
  const QString cwd = QDir::currentPath();
  const std::vector<Case> cases = {
      {"https://daotao.example.edu.vn/phanmem/VLMRQZV.exe", QUrl("https://daotao.example.edu.vn/phanmem/VLMRQZV.exe")},
      {"http://thuvien.example.edu.vn/?q=a b", QUrl("http://thuvien.example.edu.vn/?q=a b")},
      {"HDSD_PhanMem.pdf", QUrl::fromLocalFile(cwd + "/HDSD_PhanMem.pdf")},
      {"Đề cương #2.docx", QUrl::fromLocalFile(cwd + "/Đề cương #2.docx")},
      {"/tmp/Quy chế.pdf", QUrl::fromLocalFile("/tmp/Quy chế.pdf")},
      {"javascript:alert(1)", QUrl::fromLocalFile(cwd + "/javascript:alert(1)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.toStdString());
    EXPECT_EQ(shellUrl(c.given), c.expected);
  }
}

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "client/app/session_rules.h"

// Boxes asked for by the stay-on-top password windows must not hide behind
// them; their lines break at lone carriage returns.
TEST(WidgetDialogs, SystemBoxesStayOnTop) {
  guiApp();
  qzv::client::WidgetDialogs dialogs;
  struct Seen {
    Qt::WindowFlags flags;
    QString text;
  };
  // systemMessage and question block until their box is answered, so a 10 ms timer is started
  // first; it fires inside the box's own loop, records the box's flags and text, clicks the chosen
  // button and then deletes itself.
  const auto answerNext = [](Seen& seen, QMessageBox::StandardButton button) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, button] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen = {box->windowFlags(), box->text()};
        box->button(button)->click();
        poll->deleteLater();
      }
    });
    poll->start(10);
  };
  Seen info, asked;
  answerNext(info, QMessageBox::Ok);
  dialogs.systemMessage("Phần mềm Quản lý đào tạo", "Dòng 1\rDòng 2");
  EXPECT_TRUE(info.flags & Qt::WindowStaysOnTopHint);
  // The expected text comes from screenLines itself, so the check follows that function's handling
  // of the lone carriage return.
  EXPECT_EQ(info.text, qzv::client::screenLines("Dòng 1\rDòng 2"));
  answerNext(asked, QMessageBox::Yes);
  EXPECT_TRUE(dialogs.question("Phần mềm Quản lý đào tạo", "Gửi?"));
  EXPECT_TRUE(asked.flags & Qt::WindowStaysOnTopHint);
}
