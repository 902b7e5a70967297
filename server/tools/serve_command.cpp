// qzv-server serve: the gRPC service over a database.
#include <absl/synchronization/mutex.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <malloc.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <thread>

#include "server/catalog/catalog.h"
#include "server/mail/mail_sender.h"
#include "server/net/metrics.h"
#include "server/net/metrics_http.h"
#include "server/net/rate_limit.h"
#include "server/net/server.h"
#include "server/net/session_backend.h"
#include "server/procs/password_pool.h"
#include "server/sql/engine.h"
#include "server/store/connection.h"
#include "server/store/retry_stats.h"
#include "server/tools/commands.h"
#include "server/tools/systemd.h"

namespace qzv::tools {
namespace {

struct ServeOptions {
  std::string settingsFile, db, listen, metricsListen, log;
  int maxInFlight = 0;
  bool insecure = false;
};

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// Values that live elsewhere, read when the endpoint is scraped.
metrics::Registry::Handle collectServerState(store::Database& db) {
  return metrics::registry().addCollector([&db](std::string& out) {
    using metrics::Type;
    procs::PasswordPool& pool = procs::PasswordPool::instance();
    metrics::writeHeader(out, "qzv_password_checks_running", "Password checks running on the pool now", Type::Gauge);
    metrics::writeSample(out, "qzv_password_checks_running", {}, pool.computing());
    metrics::writeHeader(out, "qzv_password_checks_queued", "Password checks waiting for a worker", Type::Gauge);
    metrics::writeSample(out, "qzv_password_checks_queued", {}, pool.waiting());
    metrics::writeHeader(out, "qzv_password_checks_total", "Password checks run", Type::Counter);
    metrics::writeSample(out, "qzv_password_checks_total", {}, static_cast<double>(pool.verifications()));
    const char* backend = db.dialect() == store::Dialect::Sqlite ? "sqlite" : "postgres";
    metrics::writeHeader(out, "qzv_store_write_retries_total",
                         "Write transactions begun again (SQLite: file lock busy; PostgreSQL: serialization failure)",
                         Type::Counter);
    metrics::writeSample(out, "qzv_store_write_retries_total", {{"backend", backend}},
                         static_cast<double>(store::writeRetries(db.dialect())));
    // Last: a busy store leaves only this family out of the scrape.
    int64_t sessions = 0;
    db.lookup([&](store::Connection& c) { sessions = c.query("SELECT count(*) FROM \"Session\"").rows.at(0).at(0).asInteger(); });
    metrics::writeHeader(out, "qzv_sessions", "Sessions held in the store (idle ones are purged every minute)",
                         Type::Gauge);
    metrics::writeSample(out, "qzv_sessions", {}, static_cast<double>(sessions));
  });
}

// The last connection to a SQLite file folds the write-ahead log into the
// database and removes it, so a stopped server leaves one file to copy.
void checkpointSqlite(const std::string& url) {
  if (url.rfind("sqlite:", 0) != 0) return;
  const std::string path = url.substr(7);
  if (path.empty() || path == ":memory:") return;
  sqlite3* c = nullptr;
  if (sqlite3_open_v2(path.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(c, 5000);
    if (sqlite3_exec(c, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK)
      spdlog::warn("store: checkpoint at stop failed: {}", sqlite3_errmsg(c));
  }
  sqlite3_close(c);
}

// For a server on glibc's allocator (built without jemalloc, or with the
// sanitizers; with jemalloc linked these settings reach nothing): its
// defaults give memory back after every call's burst of frees and map
// large result buffers afresh each time; under a rush that churn (page
// faults, madvise, TLB flushes) cost about a quarter of the server's CPU.
// Keeping a bounded amount costs a few MiB of resident memory.
void tuneAllocator() {
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

// gRPC's mutexes record lock order for deadlock detection in this
// distribution's build; a few per cent of the CPU for a report nobody reads.
void skipLockOrderChecks() { absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore); }

int runServe(const ServeOptions& opt) {
  tuneAllocator();
  skipLockOrderChecks();
  try {
    net::ServerSettings settings = net::loadServerSettings(opt.settingsFile);
    if (!opt.db.empty()) settings.db = opt.db;
    if (!opt.listen.empty()) settings.listen = opt.listen;
    if (opt.maxInFlight > 0) settings.maxInFlight = opt.maxInFlight;
    if (opt.insecure) settings.insecure = true;
    if (!opt.metricsListen.empty()) settings.metricsListen = opt.metricsListen;
    useLogTarget(opt.log);
    settings.validate();
    if (settings.db.empty()) throw std::runtime_error("serve: name a database with --db or the db setting");

    store::DatabaseOptions dbOptions;
    dbOptions.waitMs = settings.storeWaitMs;
    dbOptions.statementMs = settings.statementMs;
    dbOptions.cacheKiB = settings.storeCacheMiB * 1024;
    // From here a stop request waits for the service to be up, then stops
    // it cleanly.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::unique_ptr<store::Database> db = store::openDatabase(settings.db, dbOptions);
    store::migrate(*db);
    procs::PasswordPool::instance().configure(
        settings.passwordWorkers > 0 ? settings.passwordWorkers : procs::PasswordPool::defaultWorkers(),
        settings.passwordQueue);
    procs::PasswordPool::instance().setMaxWait(std::chrono::seconds(settings.passwordWaitSeconds));
    // One turn ready behind each check, so a checking core never waits for
    // the next statement to reach it.
    procs::PasswordPool::instance().setLookahead(procs::PasswordPool::instance().workers());
    catalog::Catalog catalog;
    catalog::registerServerObjects(catalog);
    sql::Engine engine(catalog);
    auto procedureName = [&catalog](std::string_view name) {
      const catalog::ProcedureDef* p = catalog.procedure(name);
      return p ? p->name : std::string();
    };
    auto backend = std::make_unique<net::SessionBackend>(
        *db, settings,
        [&engine, procedureName](const std::string& text, std::optional<std::string> para,
                                 catalog::ExecContext& ctx) {
          const auto started = std::chrono::steady_clock::now();
          struct Observe {
            const std::string& text;
            std::chrono::steady_clock::time_point started;
            const decltype(procedureName)& name;
            ~Observe() {
              // A try that gave way is timed where it runs again.
              if (store::mustNotWait() && store::NoWaitScope::gaveWay()) return;
              metrics::StatementKind k = metrics::statementKind(text, name);
              metrics::server().statementSeconds.observe(
                  {k.kind, k.procedure},
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            }
          } observe{text, started, procedureName};
          return engine.run(text, std::move(para), ctx);
        });
    backend->passwordStatement = [&engine](const std::string& text) { return engine.checksPassword(text); };
    auto server = std::make_unique<net::RunningServer>(*backend, settings);
    metrics::server();  // every family shows from the first scrape on
    metrics::Registry::Handle stateCollector = collectServerState(*db);
    std::unique_ptr<net::MetricsListener> metricsEndpoint;
    if (!settings.metricsListen.empty()) {
      metricsEndpoint =
          std::make_unique<net::MetricsListener>(settings.metricsListen, [] { return metrics::registry().render(); });
      // Plain HTTP without authentication: loopback or an operations network.
      if (!net::isLoopbackListen(settings.metricsListen))
        spdlog::warn("metrics: {} is reachable from other machines; keep it inside the operations network",
                     settings.metricsListen);
      const std::string mhost = settings.metricsListen.substr(0, settings.metricsListen.rfind(':'));
      std::cout << "qzv-server metrics on " << mhost << ":" << metricsEndpoint->port() << std::endl;
    }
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
    std::cout << "qzv-server listening on " << host << ":" << server->port() << std::endl;
    spdlog::info("serving {} on port {} (at most {} calls at once)", settings.db.substr(0, settings.db.find(':')),
                 server->port(), settings.maxInFlight);
    notifyServiceManager("READY=1\nSTATUS=serving on port " + std::to_string(server->port()));

    auto lastPurge = std::chrono::steady_clock::now();
    while (!g_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Expired sessions go on a timer, not only when reused.
      if (std::chrono::steady_clock::now() - lastPurge > std::chrono::minutes(1)) {
        lastPurge = std::chrono::steady_clock::now();
        try {
          if (int n = backend->purgeExpired()) spdlog::info("purged {} expired sessions", n);
        } catch (const std::exception& e) {
          spdlog::warn("session purge failed: {}", e.what());
        }
      }
    }
    // A clean stop: health answers NOT_SERVING, new calls are refused,
    // calls in flight get shutdown_seconds to finish (then they are
    // cancelled and roll back), and the store is closed last.
    spdlog::info("stopping: calls in flight get {} s to finish", settings.shutdownSeconds);
    notifyServiceManager("STOPPING=1");
    server->shutdown(std::chrono::seconds(settings.shutdownSeconds));
    sender.stop();
    metricsEndpoint.reset();
    stateCollector = {};
    server.reset();
    backend.reset();
    db.reset();
    checkpointSqlite(settings.db);
    spdlog::info("stopped; store closed");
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
  cmd->add_option("--metrics-listen", opt->metricsListen,
                  "Prometheus endpoint host:port (GET /metrics); off unless set here or in metrics_listen");
  cmd->add_option("--log", opt->log, "Log to: console (standard error, the default) or journal (systemd)");
  cmd->add_flag("--insecure", opt->insecure,
                "Serve an address other machines can reach without TLS (only inside a trusted network)");
  cmd->callback([opt, exitCode] { *exitCode = runServe(*opt); });
}

int serveWithDefaults() { return runServe({}); }

}  // namespace qzv::tools
