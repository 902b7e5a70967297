#pragma once
// The real main window talking gRPC to a real demo server: one server for
// each fixture type of the executable, started by its first test; a server
// that does not come up fails every test (never a silent skip).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <string>

#include "../client/gui/gui_app.h"
#include "client/app/gui/TFDangKy.h"
#include "client/app/seams_doubles.h"
#include "client/app/session.h"
#include "client/data/grpc_data_service.h"
#include "client/identity/identity.h"
#include "client/identity/settings.h"
#include "demo_server.h"
#include "server/mail/support/smtp_sink.h"

namespace qzv::client {

// Types back whatever code the box shows (the last word of its prompt).
class EchoCodeDialogs : public ScriptedDialogs {
 public:
  std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial) override {
    answerInput(prompt.section(QLatin1Char(' '), -1));
    return ScriptedDialogs::inputBox(caption, prompt, initial);
  }
};

template <typename DialogsT>
struct ClientE2E : ::testing::Test, WithGuiApp {
  static inline e2e::DemoServer* server = nullptr;
  static inline std::string startError;
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  std::unique_ptr<GrpcDataService> data;
  DialogsT dialogs;
  FakeClock clock{QDateTime::currentDateTime()};
  FakeIdentity identity;
  MemorySettings settings;
  std::unique_ptr<Session> session;
  std::unique_ptr<TFDangKy> w;

  // Starts the server if needed and a main window as machine `machine`.
  void startClient(const QString& machine) {
    if (!server && startError.empty()) {
      try {
        server = new e2e::DemoServer;
      } catch (const std::exception& e) {
        startError = e.what();
      }
    }
    ASSERT_TRUE(server) << startError;
    ConnectionSettings cs;
    cs.host = "127.0.0.1";
    cs.port = server->port();
    data = std::make_unique<GrpcDataService>(cs);
    identity.board = "E2E-" + machine;
    identity.host = "e2e-" + machine;
    session = std::make_unique<Session>(*data, dialogs, clock, identity, settings);
    w = std::make_unique<TFDangKy>(*session);
    w->newVersion = [] {};
    w->show();
  }

  // Types the three sign-in boxes and presses "Đăng nhập".
  void typeAndSignIn(const QString& code, const QString& date, const QString& password) {
    dialogs.clear();
    w->EMaSV->setText(code);
    w->ENgaySinh->setText(date);
    w->EPass->setText(password);
    w->BOK->click();
  }

  // Keeps the window on screen for a look (QZV_E2E_HOLD_MS).
  void holdForALook() {
    const int ms = qEnvironmentVariableIntValue("QZV_E2E_HOLD_MS");
    if (ms <= 0) return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) w->setGeometry(screen->availableGeometry());
    w->showMaximized();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
};

// A fixture type whose server mails to an SMTP server of the test's; each
// such type has its own server, as its database is changed by its tests.
template <typename DialogsT>
struct MailingClientE2E : ClientE2E<DialogsT> {
  using Base = ClientE2E<DialogsT>;
  static inline test::SmtpSink* sink = nullptr;
  static void SetUpTestSuite() {
    sink = new test::SmtpSink;
    if (!sink->error().empty()) {
      Base::startError = sink->error();
      return;
    }
    try {
      Base::server = new e2e::DemoServer(sink->port());
    } catch (const std::exception& e) {
      Base::startError = e.what();
    }
  }
  static void TearDownTestSuite() {
    Base::TearDownTestSuite();
    Base::startError.clear();
    delete sink;
    sink = nullptr;
  }
};

}  // namespace qzv::client
