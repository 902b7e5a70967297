// The client program as a process against a real qzv-server: its main
// window takes every other window with it when it closes, the process ends
// and the next start opens again; a copy that was killed never keeps the
// next one out, and a second copy beside a running one still ends at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "demo_server.h"

namespace qzv::e2e {
namespace {

struct ClientProcessE2E : ::testing::Test {
  static inline DemoServer* server = nullptr;
  static inline std::string startError;
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  QTemporaryDir home;  // settings, runtime folder (the lock) and fetched files

  void SetUp() override {
    if (!server && startError.empty()) {
      try {
        server = new DemoServer;
      } catch (const std::exception& e) {
        startError = e.what();
      }
    }
    ASSERT_TRUE(server) << startError;
    ASSERT_TRUE(home.isValid());
  }

  std::unique_ptr<QProcess> start(bool openWindows = false, const QString& typeResearch = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(home.path());
    QStringList args{"--port", QString::number(server->port()), "--lock-folder", home.path()};
    if (openWindows) args << "--open-windows";
    if (!typeResearch.isEmpty()) args << "--type-research" << typeResearch;
    p->start(QStringLiteral(QZV_CLIENT_E2E_BIN), args);
    EXPECT_TRUE(p->waitForStarted(10'000));
    return p;
  }

  // The next line the client prints that starts with `prefix`, or empty
  // when it prints none in time (or ends).
  static QString waitForLine(QProcess& p, const QString& prefix, int ms = 60'000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      while (p.canReadLine()) {
        const QString line = QString::fromUtf8(p.readLine()).trimmed();
        if (line.startsWith(prefix)) return line;
      }
      if (p.state() == QProcess::NotRunning) break;
      p.waitForReadyRead(200);
    }
    return {};
  }

  // Asks the client to end as its close button would; answers whether it
  // ended on its own, cleanly, within two seconds.
  static bool closesWithinTwoSeconds(QProcess& p) {
    p.terminate();
    const bool ended = p.waitForFinished(2'000);
    if (!ended) {
      p.kill();
      p.waitForFinished(5'000);
      return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
};

TEST_F(ClientProcessE2E, ClosingTheMainWindowTakesEveryWindowAndTheNextStartOpens) {
  auto client = start(true);
  ASSERT_EQ(waitForLine(*client, "shown"), "shown");
  const QString open = waitForLine(*client, "open:");
  // The research window and the profile editor are on screen beside it.
  ASSERT_TRUE(open.contains("FNCKHSV") && open.contains("FHSSV_ChiTiet") && open.contains("FDangKy"))
      << open.toStdString() << client->readAllStandardError().toStdString();

  EXPECT_TRUE(closesWithinTwoSeconds(*client)) << client->readAllStandardError().toStdString();

  auto next = start();
  EXPECT_EQ(waitForLine(*next, "shown"), "shown") << next->readAllStandardError().toStdString();
  EXPECT_TRUE(closesWithinTwoSeconds(*next));
}

// Asked to end from outside (a log-out, a shutdown) with a research form
// typed in: what was typed is stored before the program ends.
TEST_F(ClientProcessE2E, EndedFromOutsideItStoresTheResearchTypingFirst) {
  const QString text = QStringLiteral("Nội dung gõ trước khi máy tắt");
  auto client = start(false, text);
  ASSERT_EQ(waitForLine(*client, "shown"), "shown");
  const QString typed = waitForLine(*client, "typed ");
  ASSERT_FALSE(typed.isEmpty()) << client->readAllStandardError().toStdString();
  const QString id = typed.section(' ', 1);
  ASSERT_NE(server->query(QStringLiteral("SELECT NoiDung FROM KHDangKy WHERE ID = %1").arg(id)).value(0), text);

  EXPECT_TRUE(closesWithinTwoSeconds(*client)) << client->readAllStandardError().toStdString();
  EXPECT_EQ(server->query(QStringLiteral("SELECT NoiDung FROM KHDangKy WHERE ID = %1").arg(id)).value(0), text);
}

TEST_F(ClientProcessE2E, AKilledCopyNeverKeepsTheNextOneOutAndARunningOneDoes) {
  auto first = start();
  ASSERT_EQ(waitForLine(*first, "shown"), "shown");

  // A second copy beside the running one ends at once, without a window.
  auto second = start();
  ASSERT_TRUE(second->waitForFinished(30'000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_FALSE(QString::fromUtf8(second->readAllStandardOutput()).contains("shown"));

  first->kill();
  ASSERT_TRUE(first->waitForFinished(5'000));
  auto after = start();
  EXPECT_EQ(waitForLine(*after, "shown"), "shown") << after->readAllStandardError().toStdString();
  EXPECT_TRUE(closesWithinTwoSeconds(*after));
}

}  // namespace
}  // namespace qzv::e2e
