// The guidance video viewer: a cached copy is replayed, an empty one is
// dropped and fetched again, a video not delivered says why in the window,
// the web-address kind opens no window, and closing the window while the
// fetch runs gives the button back and leaves no thread behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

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

// A video the server does not deliver: the window says so in Vietnamese in
// place of the ring, the ring stops, and the window closes from its button.
TEST_F(VideoViewerTest, AVideoNotDeliveredIsToldInTheWindowWhichCloses) {
  const QString unavailable = "Không tải được video hướng dẫn này.";
  struct Case {
    const char* name;
    std::function<void()> script;
    QString caption, message;
  } cases[] = {
      {"refused",
       [&] {
         svc.answer(fetch, oneRow({"Err", "ErrorMessage"}, {Value::integer(1), Value::text("Không tìm thấy file trên hệ thống.")}));
       },
       "Không tìm thấy file trên hệ thống.", unavailable + "\nKhông tìm thấy file trên hệ thống."},
      {"no row", [&] { svc.answer(fetch, makeResult({"Err", "ErrorMessage", "Data"})); }, unavailable,
       unavailable + "\nMáy chủ chưa có video này."},
      {"empty file",
       [&] {
         svc.answer(fetch, oneRow({"Err", "ErrorMessage", "Data"}, {Value::integer(0), Value::text(""), Value::blob("")}));
       },
       unavailable, unavailable + "\nMáy chủ chưa có video này."},
      {"no file",
       [&] {
         svc.answer(fetch, oneRow({"Err", "ErrorMessage", "Data"}, {Value::integer(0), Value::text(""), Value::null()}));
       },
       unavailable, unavailable + "\nMáy chủ chưa có video này."},
      {"the statement fails", [&] { svc.failOn(fetch, "Could not find stored procedure 'USP_QZV_LoadFile'."); },
       unavailable, unavailable + "\nCould not find stored procedure 'USP_QZV_LoadFile'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.script();
    viewer->XemFlieMP4(25, 6, &button);
    QPointer<TFVideoPlayer> window = viewer->window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return window->LMedia->isVisible(); }));
    EXPECT_EQ(window->LMedia->text(), c.message);
    EXPECT_EQ(window->windowTitle(), c.caption);
    EXPECT_TRUE(window->FArcGauge->isHidden());
    // The ring has stopped: nothing turns or retitles the window any more.
    EXPECT_TRUE(waitFor([&] { return viewer->runningThreads() == 0; }));
    const int at = window->FArcGauge->Position;
    QTest::qWait(50);
    EXPECT_EQ(window->FArcGauge->Position, at);
    EXPECT_EQ(window->windowTitle(), c.caption);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(played.isEmpty());
    ASSERT_TRUE(window->BDong->isVisible());
    EXPECT_EQ(window->BDong->text(), "Đóng");
    window->BDong->click();
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(waitFor([&] { return !window; }));
    svc.clearFailures();
  }
}

TEST_F(VideoViewerTest, TheWebKindOpensNoWindow) {
  viewer->XemFlieMP4(25, 7, &button);
  EXPECT_TRUE(button.isEnabled());
  EXPECT_EQ(viewer->window(), nullptr);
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
