// The video viewer when the media back end cannot play: Qt's back end is
// chosen once per process, so each case runs this test program again in a
// child process with the back end made unavailable. The child must come
// back normally (no crash) with the student's message in the viewer.
#include <gtest/gtest.h>

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "../core/qt_print.h"
#include "client/app/seams_doubles.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/files/gui/video_viewer.h"
#include "client/files/media_backend.h"
#include "gui_app.h"

namespace qzv::client {
namespace {

constexpr char kChildFlag[] = "QZV_VIDEO_CHILD";

// Run only inside the child: the cached video is played by the real player
// and the message the viewer shows is printed for the parent.
TEST(VideoBackendChild, PlaysTheCachedVideo) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "runs in a child process only";
  guiApp();
  QTemporaryDir dir;
  QFile f(QDir(dir.path()).filePath("SHCD2021.mp4"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("RIFF not really a video");
  f.close();
  ScriptedDataService svc;
  svc.answer("Select * From QuiDinhFile where ID= 25",
             makeResult({"ID", "QuiDinhID", "TenFile", "YouTube"},
                        {{Value::integer(25), Value::integer(25), Value::text("SHCD2021.mp4"), Value::text("")}}));
  ScriptedDialogs dialogs;
  QPushButton button{"SHCD 2021"};
  VideoViewer viewer(svc, dialogs, nullptr);
  viewer.folder = dir.path();
  viewer.XemFlieMP4(25, 6, &button);
  ASSERT_NE(viewer.window(), nullptr);
  QElapsedTimer t;
  t.start();
  while (viewer.window()->LMedia->isHidden() && t.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  printf("BACKEND<%s>\n", qgetenv("QT_MEDIA_BACKEND").constData());
  printf("PLAYER<%d>\n", viewer.window()->player ? 1 : 0);
  printf("MESSAGE<%s>\n", qPrintable(viewer.window()->LMedia->text()));
  viewer.window()->close();
  EXPECT_TRUE(button.isEnabled());
}

struct Child {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString backend;
  bool player = false;
  QString message;
  QString output;
};

QString printed(const QString& output, const QString& tag) {
  const int at = output.indexOf(tag + "<");
  if (at < 0) return {};
  const int from = at + static_cast<int>(tag.size()) + 1;
  return output.mid(from, output.indexOf(">\n", from) - from);
}

// The child starts with this test program's environment (where the back end
// the tests before chose is set), changed by `extra` and without `unset`.
Child runChild(const QProcessEnvironment& extra, const QStringList& unset = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildFlag, "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (const QString& k : unset) env.remove(k);
  for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=VideoBackendChild.*"});
  Child c;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
  }
  c.status = p.exitStatus();
  c.exitCode = p.exitCode();
  c.output = QString::fromUtf8(p.readAll());
  c.backend = printed(c.output, "BACKEND");
  c.player = printed(c.output, "PLAYER") == "1";
  c.message = printed(c.output, "MESSAGE");
  return c;
}

struct VideoBackendTest : ::testing::Test, WithGuiApp {};

TEST_F(VideoBackendTest, NoBackEndGivesAMessageAndTheClientStaysUp) {
  QProcessEnvironment env;
  env.insert("QT_MEDIA_BACKEND", "qzv-no-such-backend");
  const Child c = runChild(env);
  ASSERT_EQ(c.status, QProcess::NormalExit) << c.output.toStdString();
  EXPECT_EQ(c.exitCode, 0) << c.output.toStdString();
  EXPECT_EQ(c.message, files::kNoMediaBackend) << c.output.toStdString();
  EXPECT_FALSE(c.player);
}

// FFmpeg's plug-in does not load (a library it needs is broken): GStreamer,
// whose plug-ins are there, plays instead of "no player".
TEST_F(VideoBackendTest, WithoutFFmpegGStreamerPlays) {
  if (!files::mediaBackendLoadProblem(files::kGStreamerBackend).isEmpty() || !files::missingGStreamerElements().isEmpty())
    GTEST_SKIP() << "GStreamer's back end or plug-ins are not installed here";
  QTemporaryDir libs;
  QFile broken(QDir(libs.path()).filePath("libavformat.so.59"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a library");
  broken.close();
  QProcessEnvironment env;
  env.insert("LD_LIBRARY_PATH", libs.path());
  // GStreamer scans its plug-ins again under the broken library path.
  env.insert("GST_REGISTRY_1_0", QDir(libs.path()).filePath("registry.bin"));
  const Child c = runChild(env, {"QT_MEDIA_BACKEND"});
  ASSERT_EQ(c.status, QProcess::NormalExit) << c.output.toStdString();
  EXPECT_EQ(c.exitCode, 0) << c.output.toStdString();
  EXPECT_EQ(c.backend, "gstreamer") << c.output.toStdString();
  EXPECT_TRUE(c.player) << c.output.toStdString();
  // The file is not a video: the player's own complaint, if any, not "no player".
  EXPECT_NE(c.message, files::kNoMediaBackend) << c.output.toStdString();
}

TEST_F(VideoBackendTest, GStreamerWithoutPlugInsGivesAMessageInsteadOfACrash) {
  QTemporaryDir none;
  QProcessEnvironment env;
  env.insert("QT_MEDIA_BACKEND", "gstreamer");
  // GStreamer sees no plug-in folder and a registry of its own.
  env.insert("GST_PLUGIN_SYSTEM_PATH_1_0", none.path());
  env.insert("GST_PLUGIN_SYSTEM_PATH", none.path());
  env.insert("GST_PLUGIN_PATH_1_0", none.path());
  env.insert("GST_PLUGIN_PATH", none.path());
  env.insert("GST_REGISTRY_1_0", QDir(none.path()).filePath("registry.bin"));
  env.insert("GST_REGISTRY", QDir(none.path()).filePath("registry.bin"));
  const Child c = runChild(env);
  ASSERT_EQ(c.status, QProcess::NormalExit) << c.output.toStdString();
  EXPECT_EQ(c.exitCode, 0) << c.output.toStdString();
  EXPECT_TRUE(c.message.startsWith("Không phát được video: máy này thiếu phần bổ trợ GStreamer (uridecodebin"))
      << c.message.toStdString();
  EXPECT_FALSE(c.player);
}

}  // namespace
}  // namespace qzv::client
