/*
 * Checks that the message window grows with the number of lines in its text and splits that text
 * into label lines; shownHeight reads the window's height once it is shown, and the text is set
 * beforehand.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "client/app/gui/TFMSG.h"
#include "client/app/session_rules.h"
#include "gui_app.h"

namespace qzv::client {
namespace {

int shownHeight(const QString& text) {
  TFMSG w;
  w.NoiDung = text;
  w.show();
  const int h = w.height();
  w.hide();
  return h;
}

TEST(MessageWindow, LinesSeparatedByCarriageReturnsMakeItTaller) {
  guiApp();
  const int one = shownHeight(QStringLiteral("Sai mật khẩu!"));
  const int four = shownHeight(connectNoticeAtCreate());
  EXPECT_GE(four - one, 3 * QFontMetrics(QFont(QStringLiteral("Times New Roman"))).height());

  TFMSG w;
  w.NoiDung = connectNoticeAtShow();
  w.show();
  EXPECT_EQ(w.TB->text().count('\n'), 3);
  EXPECT_EQ(w.windowTitle(), messageCaption());
}

}  // namespace
}  // namespace qzv::client
