// The sign-in's password check waiting its turn in the server's queue: the
// main window over the real gRPC data service, against a server in the test
// that streams the places and answers everything else from the script.
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include "client/account/gui/turn_wait_panel.h"
#include "client/account/turn_wait.h"
#include "client/data/grpc_data_service.h"
#include "main_window_fixture.h"
#include "scripted_grpc_server.h"
#include "../core/qt_print.h"

namespace qzv::client::testing {
namespace {

struct TurnWaitTest : MainWindowTest {
  ScriptedGrpcServer queue{svc};
  std::unique_ptr<GrpcDataService> remote;
  std::unique_ptr<Session> remoteSession;
  // The places the waiting display showed, in order, and the text it
  // showed each with first.
  QList<int> places;
  QStringList placeTexts;
  // Runs on the user-interface thread when the display first shows a place.
  std::function<void(int)> onPlace;

  TurnWaitTest() {
    ConnectionSettings s;
    s.port = queue.port();
    s.deadline = std::chrono::milliseconds(5000);
    remote = std::make_unique<GrpcDataService>(s);
    remoteSession = std::make_unique<Session>(*remote, dialogs, clock, identity, settings);
    w = std::make_unique<TFDangKy>(*remoteSession);
    w->newVersion = [] {};
    w->show();
  }
  ~TurnWaitTest() override { w.reset(); }

  // Presses "Đồng ý" and returns when the sign-in has ended; meanwhile a
  // timer (the window runs its events while waiting) records the display.
  void signInWatching(const QString& password) {
    QTimer watch;
    int lastPlace = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!w || !w->PChoLuot->isVisible()) return;
      const QString text = w->PChoLuot->LChoLuot->text();
      const auto m = QRegularExpression(QStringLiteral("Vị trí: (\\d+)")).match(text);
      if (!m.hasMatch() || m.captured(1).toInt() == lastPlace) return;
      lastPlace = m.captured(1).toInt();
      places << lastPlace;
      placeTexts << text;
      queue.seen(lastPlace);
      // A copy: what it runs may set the next one.
      if (auto act = onPlace) act(lastPlace);
    });
    watch.start(5);
    signIn(kCode, QStringLiteral("05/09/2004"), password);
  }
};

TEST_F(TurnWaitTest, TheStudentSeesTheWaitThenIsSignedInWhenTheCheckRuns) {
  queue.queue({3, 2, 1});
  signInWatching(QStringLiteral("Abc@12345"));

  ASSERT_EQ(places, QList<int>({3, 2, 1})) << placeTexts.join("\n").toStdString();
  const QString& first = placeTexts[0];
  EXPECT_TRUE(first.startsWith(turnwait::kWaiting + QStringLiteral(" Đã chờ "))) << first.toStdString();
  EXPECT_TRUE(first.endsWith(QStringLiteral(" · Vị trí: 3 · Dự kiến: khoảng 3 phút"))) << first.toStdString();
  EXPECT_TRUE(placeTexts[1].endsWith(QStringLiteral(" · Vị trí: 2 · Dự kiến: khoảng 2 phút")));
  EXPECT_TRUE(placeTexts[2].endsWith(QStringLiteral(" · Vị trí: 1 · Dự kiến: khoảng 1 phút")));

  EXPECT_FALSE(w->PChoLuot->isVisible());
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
  EXPECT_FALSE(remoteSession->ReadOnly);
  EXPECT_EQ(remoteSession->IDLogOn, "501");
  EXPECT_EQ(sent().count("Open: " + kHashes.arg("Abc@12345")), 1);
  EXPECT_TRUE(sent().contains("Open: " + kLogOn));
}

TEST_F(TurnWaitTest, EndingTheWaitChangesNothingAndTheServerSeesIt) {
  struct Case {
    const char* name;
    // What ends the wait, from within it.
    std::function<void(TurnWaitTest&)> end;
    int checks;  // password checks the server was asked for
  };
  const Case cases[] = {
      {"Hủy", [](TurnWaitTest& t) { t.w->PChoLuot->BHuyCho->click(); }, 1},
      // An impatient second press with the same typing keeps the place.
      {"Đồng ý with the same typing", [](TurnWaitTest& t) {
         t.w->BOK->click();
         t.w->PChoLuot->BHuyCho->click();
       }, 1},
      // The student fixes the password and presses again: the wait ends,
      // the new attempt waits anew (and is cancelled in its turn).
      {"Đồng ý again", [](TurnWaitTest& t) {
         t.w->EPass->setText(QStringLiteral("Abc@123456"));
         t.onPlace = [&t](int) { t.w->PChoLuot->BHuyCho->click(); };
         t.w->BOK->click();
       }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remoteSession->IDLogOn = "0";
    remoteSession->IDConnect_SVDK = 0;
    queue.queue({5, 4}, true);
    // Once: a wait that starts again must not be ended again.
    onPlace = [&](int place) {
      if (place != 4) return;
      onPlace = nullptr;
      c.end(*this);
    };
    signInWatching(QStringLiteral("Abc@12345"));
    onPlace = nullptr;

    EXPECT_TRUE(queue.sawCancel());
    EXPECT_EQ(queue.turnCalls(), c.checks);
    EXPECT_FALSE(w->PChoLuot->isVisible());
    EXPECT_FALSE(w->PChoLuot->waiting());
    EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("; ").toStdString();
    EXPECT_TRUE(remoteSession->ReadOnly);
    EXPECT_EQ(remoteSession->IDLogOn, "0");
    EXPECT_FALSE(sent().contains("Open: " + kLogOn));
    EXPECT_EQ(w->EMaSV->text(), kCode);
    EXPECT_EQ(w->ENgaySinh->text(), QStringLiteral("05/09/2004"));
    EXPECT_FALSE(w->EPass->text().isEmpty());
    EXPECT_TRUE(w->BOK->isEnabled());
  }

  // The sign-in can be pressed again: this time the check runs at once.
  queue.queue({});
  signIn(kCode, QStringLiteral("05/09/2004"), QStringLiteral("Abc@12345"));
  EXPECT_FALSE(remoteSession->ReadOnly);
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
}

TEST_F(TurnWaitTest, ClosingTheWindowEndsTheWaitCleanly) {
  queue.queue({2}, true);
  onPlace = [&](int) { w->close(); };
  signInWatching(QStringLiteral("Abc@12345"));
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(queue.sawCancel());
  EXPECT_FALSE(sent().contains("Open: " + kLogOn));
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
}

}  // namespace
}  // namespace qzv::client::testing
