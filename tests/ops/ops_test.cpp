// The server as an operator runs it: health and metrics while serving, a
// stop in the middle of a registration rush, backups taken during one.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "ops_support.h"

namespace qzv::ops {
namespace {

namespace fs = std::filesystem;

// Sample lines ("name k=v,k=v value") as the reference parser reads the
// endpoint's text; fails the test when it does not parse.
std::map<std::string, double> parsed(const std::string& text, const fs::path& dir) {
  const fs::path file = dir / "metrics.txt";
  std::ofstream(file) << text;
  Outcome r = run({"/usr/bin/python3", sourceDir() + "/tests/ops/parse_metrics.py", file.string()});
  EXPECT_EQ(r.code, 0) << r.out << "\n--- text:\n" << text;
  std::map<std::string, double> samples;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    size_t last = line.rfind(' ');
    if (last == std::string::npos) continue;
    samples[line.substr(0, last)] = std::stod(line.substr(last + 1));
  }
  return samples;
}

// A sample's value. A missing one fails the test unless `absent` gives what
// it reads as (a labelled counter appears with its first count).
double sample(const std::map<std::string, double>& s, const std::string& key,
              std::optional<double> absent = std::nullopt) {
  auto it = s.find(key);
  if (it != s.end()) return it->second;
  if (!absent) ADD_FAILURE() << "no sample " << key;
  return absent.value_or(0);
}

// From the bench's report: students of the window phase stopped by an
// error, and adds accepted over all phases.
int64_t windowStopped(const std::string& report) {
  const size_t at = report.find("== phase window open");
  const size_t line = report.find("\nstudents ", at);
  long long done = 0, stopped = -1;
  if (at == std::string::npos || line == std::string::npos ||
      std::sscanf(report.c_str() + line, " students %lld done, %lld stopped", &done, &stopped) != 2)
    ADD_FAILURE() << "no window phase in the report";
  return stopped;
}

int64_t addsAccepted(const std::string& report) {
  std::istringstream in(report);
  std::string line;
  int64_t total = 0;
  long long sent = 0, accepted = 0;
  while (std::getline(in, line))
    if (std::sscanf(line.c_str(), "adds %lld sent, %lld accepted", &sent, &accepted) == 2) total += accepted;
  return total;
}

TEST(Operations, HealthServingAndMetricsParseAndMove) {
  DemoDatabase db(20);
  ServerProcess server(db);
  ASSERT_GT(server.port(), 0);
  ASSERT_GT(server.metricsPort(), 0);
  EXPECT_EQ(healthStatus(server.port()), 1);  // SERVING

  auto before = parsed(scrape(server.metricsPort()), db.dir());
  EXPECT_EQ(sample(before, "qzv_grpc_server_calls_in_flight "), 0);
  EXPECT_TRUE(before.count("qzv_sessions "));
  EXPECT_TRUE(before.count("qzv_password_checks_queued "));
  EXPECT_TRUE(before.count("qzv_store_write_retries_total backend=sqlite"));

  Child rush(rushArgs(server.port(), db, 20, 2, 4), db.dir() / "rush.log", benchEnv());
  ASSERT_EQ(rush.wait(std::chrono::seconds(300)), 0) << rush.output();

  auto after = parsed(scrape(server.metricsPort()), db.dir());
  const std::string open = "grpc_code=OK,grpc_method=Open,grpc_service=qzv.wire.v1.Qzv";
  EXPECT_GT(sample(after, "qzv_grpc_server_handled_total " + open),
            sample(before, "qzv_grpc_server_handled_total " + open, 0));
  EXPECT_GE(sample(after, "qzv_grpc_server_handled_total grpc_code=OK,grpc_method=OpenSession,"
                          "grpc_service=qzv.wire.v1.Qzv"),
            20);
  EXPECT_GT(sample(after, "qzv_grpc_server_handling_seconds_count grpc_method=Open,grpc_service=qzv.wire.v1.Qzv"), 0);
  // The health call made above is counted under its own service.
  EXPECT_EQ(sample(after, "qzv_grpc_server_handled_total grpc_code=OK,grpc_method=Check,"
                          "grpc_service=grpc.health.v1.Health"),
            1);
  EXPECT_GT(sample(after, "qzv_statement_duration_seconds_count kind=exec,procedure=SP_Insert_LopHP_SV"), 0);
  EXPECT_GT(sample(after, "qzv_statement_duration_seconds_count kind=select,procedure="), 0);
  EXPECT_GE(sample(after, "qzv_password_checks_total "), 20);

  server.child().signal(SIGTERM);
  EXPECT_EQ(server.child().wait(std::chrono::seconds(30)), 0) << server.child().output();
}

// Registrations are in flight when the stop comes: each either finishes
// or is refused, the bench's own check finds every accepted add in the
// database, and the database passes check with its log folded back in.
TEST(Operations, SigtermDuringARegistrationRushLosesNothing) {
  DemoDatabase db(60);
  ServerProcess server(db, "shutdown_seconds = 5");
  ASSERT_GT(server.port(), 0);
  const std::string before = db.scalar("SELECT COUNT(*) FROM DangKy");
  Child rush(rushArgs(server.port(), db, 60, 3, 8), db.dir() / "rush.log", benchEnv());
  // Stop once the rush is registering (after its sign-in phase).
  for (int i = 0; i < 6000 && db.scalar("SELECT COUNT(*) FROM DangKy") == before && rush.running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool rushRunning = rush.running();
  server.child().signal(SIGTERM);
  EXPECT_EQ(server.child().wait(std::chrono::seconds(30)), 0) << server.child().output();
  const std::string log = server.child().output();
  EXPECT_NE(log.find("stopped; store closed"), std::string::npos) << log;

  rush.wait(std::chrono::seconds(120));
  const std::string out = rush.output();
  EXPECT_NE(out.find("invariants hold"), std::string::npos) << out;
  if (rushRunning) {
    EXPECT_GT(windowStopped(out), 0) << out;
  }
  EXPECT_FALSE(fs::exists(db.dir() / "d.db-wal")) << "the log was not folded back at stop";
  // No call was cut off in flight, and every add the database gained was
  // answered as accepted.
  EXPECT_EQ(out.find("Cancelling all calls"), std::string::npos) << out;
  EXPECT_EQ(std::stoll(db.scalar("SELECT COUNT(*) FROM DangKy")) - std::stoll(before), addsAccepted(out)) << out;
  Outcome check = run({serverBin(), "check", "--db", db.url()});
  EXPECT_EQ(check.code, 0) << check.out;
}

TEST(Operations, BackupTakenDuringARushRestoresToASoundDatabase) {
  DemoDatabase db(60);
  ServerProcess server(db);
  ASSERT_GT(server.port(), 0);
  const std::string kRegistrations = "SELECT COUNT(*) FROM DangKy";  // the rush only adds
  const int64_t initial = std::stoll(db.scalar(kRegistrations));
  Child rush(rushArgs(server.port(), db, 60, 3, 8), db.dir() / "rush.log", benchEnv());
  for (int i = 0; i < 6000 && std::stoll(db.scalar(kRegistrations)) == initial && rush.running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  int taken = 0;
  fs::path last;
  // Registrations committed before the last backup began, and by its end.
  int64_t before = 0, after = 0;
  // Backups one after the other for as long as the rush runs (at least one).
  do {
    last = db.dir() / ("backup-" + std::to_string(++taken) + ".db");
    before = std::stoll(db.scalar(kRegistrations));
    Outcome b = run({serverBin(), "backup", "--db", db.url(), "--to", last.string()});
    after = std::stoll(db.scalar(kRegistrations));
    ASSERT_EQ(b.code, 0) << b.out;
    EXPECT_EQ(fs::status(last).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  } while (rush.running() && taken < 20);
  EXPECT_GT(before, initial) << "no backup was taken after the rush had registered";
  EXPECT_EQ(rush.wait(std::chrono::seconds(300)), 0) << rush.output();

  const std::string restored = "sqlite:" + (db.dir() / "restored.db").string();
  Outcome r = run({serverBin(), "restore", "--from", last.string(), "--db", restored});
  ASSERT_EQ(r.code, 0) << r.out;
  Outcome check = run({serverBin(), "check", "--db", restored});
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_NE(check.out.find("live registrations, within capacity"), std::string::npos) << check.out;
  // The copy is the source at a moment during the backup.
  const int64_t restoredRows = std::stoll(scalarIn(db.dir() / "restored.db", kRegistrations));
  EXPECT_GE(restoredRows, before);
  EXPECT_LE(restoredRows, after);
  // A database that holds data is not overwritten by mistake.
  Outcome again = run({serverBin(), "restore", "--from", last.string(), "--db", restored});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.out.find("--force"), std::string::npos) << again.out;

  server.child().signal(SIGTERM);
  EXPECT_EQ(server.child().wait(std::chrono::seconds(30)), 0);
  Outcome live = run({serverBin(), "check", "--db", db.url()});
  EXPECT_EQ(live.code, 0) << live.out;
}

}  // namespace
}  // namespace qzv::ops
