// The guidance video viewer: a cached copy is replayed, an empty one is
// dropped and fetched again, a refused fetch says why in the caption, the
// web-address kind opens no window, and closing the window while the fetch
// runs gives the button back and leaves no thread behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>

#include "../core/qt_print.h"
#include "client/app/seams_doubles.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/files/gui/video_viewer.h"
#include "gui_app.h"

namespace qzv::client {
namespace {

// Holds every video fetch until the test lets it go.
class GatedService : public ScriptedDataService {
 public:
  QSemaphore gate;
  bool gated = false;
  ResultSet open(const QString& text, const std::optional<QByteArray>& para, const QString& dataset,
                 OpenOptions options) override {
    if (gated && text.startsWith(QStringLiteral("Exec USP_QZV_LoadFile"))) gate.acquire();
    return ScriptedDataService::open(text, para, dataset, options);
  }
};

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

struct VideoViewerTest : ::testing::Test, WithGuiApp {
  QTemporaryDir dir;
  GatedService svc;
  ScriptedDialogs dialogs;
  RecordingShell shell;
  QPushButton button{"SHCD 2021"};
  std::unique_ptr<VideoViewer> viewer = std::make_unique<VideoViewer>(svc, dialogs, &shell);
  QStringList played;
  const QString fetch = "Exec USP_QZV_LoadFile 25,6";

  VideoViewerTest() {
    viewer->folder = dir.path();
    viewer->play = [this](TFVideoPlayer*, const QString& p) { played << p; };
    svc.answer("Select * From QuiDinhFile where ID= 25",
               makeResult({"ID", "QuiDinhID", "TenFile", "YouTube"},
                          {{Value::integer(25), Value::integer(25), Value::text("SHCD2021.mp4"),
                            Value::text("https://video.example/shcd")}}));
    svc.answer(fetch, oneRow({"Err", "ErrorMessage", "Data"},
                             {Value::integer(0), Value::text(""), Value::blob("video bytes")}));
  }
  QString path() const { return QDir(dir.path()).filePath("SHCD2021.mp4"); }
};

TEST_F(VideoViewerTest, FetchesOnceThenReplaysAndDropsAnEmptyCopy) {
  viewer->XemFlieMP4(25, 6, &button);
  EXPECT_FALSE(button.isEnabled());
  ASSERT_TRUE(waitFor([&] { return played.size() == 1; }));
  EXPECT_EQ(played, QStringList({path()}));
  EXPECT_EQ(svc.countStatement(fetch), 1);
  viewer->window()->close();
  EXPECT_TRUE(button.isEnabled());

  // The copy on disk is played; nothing is fetched.
  viewer->XemFlieMP4(25, 6, &button);
  EXPECT_EQ(viewer->window()->windowTitle(), path() + " Đã có!");
  EXPECT_EQ(played.size(), 2);
  EXPECT_EQ(svc.countStatement(fetch), 1);
  viewer->window()->close();

  // An empty copy is deleted and reported; the next request fetches again.
  QFile(path()).resize(0);
  viewer->XemFlieMP4(25, 6, &button);
  EXPECT_EQ(viewer->window()->windowTitle(), path() + " Lỗi đã xóa");
  EXPECT_FALSE(QFile::exists(path()));
  EXPECT_EQ(played.size(), 2);
  viewer->window()->close();
  viewer->XemFlieMP4(25, 6, &button);
  ASSERT_TRUE(waitFor([&] { return played.size() == 3; }));
  EXPECT_EQ(svc.countStatement(fetch), 2);
  viewer->window()->close();
  EXPECT_TRUE(waitFor([&] { return viewer->runningThreads() == 0; }));
}

TEST_F(VideoViewerTest, RefusalGoesToTheCaptionAndTheWebKindOpensNoWindow) {
  svc.answer(fetch, oneRow({"Err", "ErrorMessage"}, {Value::integer(1), Value::text("Không tìm thấy file.")}));
  viewer->XemFlieMP4(25, 6, &button);
  ASSERT_TRUE(waitFor([&] { return viewer->window()->windowTitle() == "Không tìm thấy file."; }));
  EXPECT_FALSE(QFile::exists(path()));
  viewer->window()->close();

  viewer->XemFlieMP4(25, 7, &button);
  EXPECT_TRUE(button.isEnabled());
  EXPECT_TRUE(waitFor([&] { return viewer->window() == nullptr; }));
  EXPECT_EQ(shell.opened(), QStringList({"https://video.example/shcd"}));
}

TEST_F(VideoViewerTest, ClosingWhileFetchingGivesTheButtonBackAndLeavesNoThread) {
  svc.gated = true;
  viewer->XemFlieMP4(25, 6, &button);
  ASSERT_TRUE(waitFor([&] { return viewer->window()->windowTitle().startsWith("Đang Loadfile, Hãy Đợi... "); }));
  EXPECT_EQ(viewer->runningThreads(), 2);  // the fetch and the ring
  viewer->window()->close();
  EXPECT_TRUE(button.isEnabled());
  EXPECT_TRUE(waitFor([&] { return viewer->window() == nullptr; }));
  svc.gate.release();
  EXPECT_TRUE(waitFor([&] { return viewer->runningThreads() == 0; }));
  // The fetch that finished after the close is dropped.
  EXPECT_FALSE(QFile::exists(path()));
  EXPECT_TRUE(played.isEmpty());
}

}  // namespace
}  // namespace qzv::client
