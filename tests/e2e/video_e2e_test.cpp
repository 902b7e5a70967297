// The demo's guidance video ("SHCD 2021") fetched from a real qzv-server
// and played by the real player, headless, to its first frame; on a machine
// whose media back end cannot play, the viewer says so instead.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "client/files/gui/video_viewer.h"
#include "client/files/media_backend.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

struct VideoE2E : ClientE2E<ScriptedDialogs> {};

TEST_F(VideoE2E, TheDemoVideoPlaysToItsFirstFrame) {
  startClient("video");
  ASSERT_TRUE(w);
  QTemporaryDir dir;
  QPushButton button{"SHCD 2021"};
  VideoViewer viewer(*data, dialogs, nullptr);
  viewer.folder = dir.path();
  viewer.XemFlieMP4(25, 6, &button);
  ASSERT_NE(viewer.window(), nullptr);
  QVideoFrame first;
  QObject::connect(viewer.window()->MP->videoSink(), &QVideoSink::videoFrameChanged, viewer.window(),
                   [&first](const QVideoFrame& f) {
                     if (!first.isValid() && f.isValid()) first = f;
                   });
  QElapsedTimer t;
  t.start();
  while (!first.isValid() && viewer.window()->LMedia->isHidden() && t.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

  if (!files::mediaProblem().isEmpty()) {
    // This machine's back end cannot play: the error path, not a crash.
    EXPECT_EQ(viewer.window()->LMedia->text(), files::mediaProblem());
    return;
  }
  ASSERT_TRUE(viewer.window()->LMedia->isHidden()) << viewer.window()->LMedia->text().toStdString();
  ASSERT_TRUE(first.isValid()) << "no frame within 20 s";
  EXPECT_EQ(first.size(), QSize(64, 48));
  EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).isEmpty());
  viewer.window()->close();
}

}  // namespace
}  // namespace qzv::client
