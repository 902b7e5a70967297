// The desktop shell tells web addresses from files the way the windows
// pass them: file names relative to the working folder.
#include <gtest/gtest.h>

#include <QDir>

#include "client/app/gui/widget_dialogs.h"
#include "gui_app.h"

using qzv::client::shellUrl;

TEST(DesktopShell, WebAddressesStayFilesBecomeLocalUrls) {
  guiApp();
  struct Case {
    QString given;
    QUrl expected;
  };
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
