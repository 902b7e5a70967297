// qzv-server serve: the gRPC service over a database.
#include <spdlog/spdlog.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <thread>

#include "server/catalog/catalog.h"
#include "server/mail/mail_sender.h"
#include "server/net/server.h"
#include "server/net/session_backend.h"
#include "server/procs/password_pool.h"
#include "server/sql/engine.h"
#include "server/store/connection.h"
#include "server/tools/commands.h"

namespace qzv::tools {
namespace {

struct ServeOptions {
  std::string settingsFile, db, listen;
  int maxInFlight = 0;
  bool insecure = false;
};

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

int runServe(const ServeOptions& opt) {
  try {
    net::ServerSettings settings = net::loadServerSettings(opt.settingsFile);
    if (!opt.db.empty()) settings.db = opt.db;
    if (!opt.listen.empty()) settings.listen = opt.listen;
    if (opt.maxInFlight > 0) settings.maxInFlight = opt.maxInFlight;
    if (opt.insecure) settings.insecure = true;
    settings.validate();
    if (settings.db.empty()) throw std::runtime_error("serve: name a database with --db or the db setting");

    store::DatabaseOptions dbOptions;
    dbOptions.waitMs = settings.storeWaitMs;
    dbOptions.statementMs = settings.statementMs;
    dbOptions.cacheKiB = settings.storeCacheMiB * 1024;
    std::unique_ptr<store::Database> db = store::openDatabase(settings.db, dbOptions);
    store::migrate(*db);
    procs::PasswordPool::instance().configure(
        settings.passwordWorkers > 0 ? settings.passwordWorkers : procs::PasswordPool::defaultWorkers(),
        settings.passwordQueue);
    catalog::Catalog catalog;
    catalog::registerServerObjects(catalog);
    sql::Engine engine(catalog);
    net::SessionBackend backend(*db, settings,
                                [&engine](const std::string& text, const std::optional<std::string>& para,
                                          catalog::ExecContext& ctx) { return engine.run(text, para, ctx); });
    net::RunningServer server(backend, settings);
    // Mail the procedures put in the outbox goes out from here, in the
    // background; without an SMTP server it waits in the outbox.
    mail::MailSender sender(*db, settings.smtp);
    if (settings.smtp.enabled()) {
      sender.start();
      spdlog::info("mail: SMTP {}:{} ({})", settings.smtp.host, settings.smtp.port,
                   settings.smtp.tls == mail::SmtpTls::None       ? "no TLS"
                   : settings.smtp.tls == mail::SmtpTls::StartTls ? "STARTTLS"
                                                                   : "TLS");
    } else {
      spdlog::warn("mail: no smtp_host set; recovery mail stays in the outbox (qzv-server outbox lists it)");
    }
    // The line scripts and tests wait for; the port is the bound one.
    std::string host = settings.listen.substr(0, settings.listen.rfind(':'));
    std::cout << "qzv-server listening on " << host << ":" << server.port() << std::endl;
    spdlog::info("serving {} on port {} (at most {} calls at once)", settings.db.substr(0, settings.db.find(':')),
                 server.port(), settings.maxInFlight);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto lastPurge = std::chrono::steady_clock::now();
    while (!g_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Expired sessions go on a timer, not only when reused.
      if (std::chrono::steady_clock::now() - lastPurge > std::chrono::minutes(1)) {
        lastPurge = std::chrono::steady_clock::now();
        try {
          if (int n = backend.purgeExpired()) spdlog::info("purged {} expired sessions", n);
        } catch (const std::exception& e) {
          spdlog::warn("session purge failed: {}", e.what());
        }
      }
    }
    spdlog::info("stopping");
    server.shutdown();
    sender.stop();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "serve: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

void addServe(CLI::App& app, int* exitCode) {
  auto opt = std::make_shared<ServeOptions>();
  auto* cmd = app.add_subcommand("serve", "Run the application server (the default command)");
  cmd->add_option("--settings", opt->settingsFile, "Settings file (key = value); QZV_* variables override it");
  cmd->add_option("--db", opt->db, "Database: sqlite:PATH or postgres://...");
  cmd->add_option("--listen", opt->listen, "Address and port, default 127.0.0.1:3042 (port 0: any free port)");
  cmd->add_option("--max-in-flight", opt->maxInFlight, "Calls served at once; beyond: a busy status");
  cmd->add_flag("--insecure", opt->insecure,
                "Serve an address other machines can reach without TLS (only inside a trusted network)");
  cmd->callback([opt, exitCode] { *exitCode = runServe(*opt); });
}

int serveWithDefaults() { return runServe({}); }

}  // namespace qzv::tools
