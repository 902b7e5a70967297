// The demo's guidance video ("SHCD 2021") fetched from a real qzv-server
// and played by the real player, headless, to its first frame; on a machine
// whose media back end cannot play, the viewer says so instead. A video the
// demo does not hold ("HD PM QLKH") is told in the window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPointer>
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

// "HD PM QLKH" on the main window asks for a video the demo does not hold:
// the window says so in place of the ring and closes from its button.
TEST_F(VideoE2E, AVideoTheServerDoesNotHoldIsToldAndTheWindowCloses) {
  // Fetched videos land in the working folder: an empty one here.
  QTemporaryDir dir;
  const QString was = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  struct Back {
    QString to;
    ~Back() { QDir::setCurrent(to); }
  } back{was};
  startClient("video-missing");
  ASSERT_TRUE(w);
  w->BHDPMQLKH->click();
  EXPECT_FALSE(w->BHDPMQLKH->isEnabled());
  auto* viewer = w->findChild<VideoViewer*>();
  ASSERT_NE(viewer, nullptr);
  QPointer<TFVideoPlayer> window = viewer->window();
  ASSERT_TRUE(window);
  QElapsedTimer t;
  t.start();
  while (window->LMedia->isHidden() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(window->LMedia->isVisible()) << window->windowTitle().toStdString();
  if (!files::mediaProblem().isEmpty()) {
    EXPECT_EQ(window->LMedia->text(), files::mediaProblem());
  } else {
    EXPECT_EQ(window->LMedia->text(), "Không tải được video hướng dẫn này.\nKhông tìm thấy file trên hệ thống.");
    EXPECT_EQ(window->windowTitle(), "Không tìm thấy file trên hệ thống.");
    EXPECT_TRUE(window->FArcGauge->isHidden());
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("HD_PM_QLKH.mp4")));
  }
  EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).isEmpty());
  ASSERT_TRUE(window->BDong->isVisible());
  window->BDong->click();
  EXPECT_TRUE(w->BHDPMQLKH->isEnabled());
  t.restart();
  while (window && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(window);
}

}  // namespace
}  // namespace qzv::client
