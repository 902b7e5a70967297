// qzv-bench: registration-rush load generator against a running qzv-server.
//   prepare: give N demo students a known password (writes the database)
//   rush:    N students sign in and add K sections each, C at a time
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "bench/invariants.h"
#include "bench/prepare.h"
#include "bench/rush.h"
#include "bench/rush_extra.h"

namespace {

// The bench password may come from the environment so that it stays out of
// shell histories and process lists.
std::string passwordFrom(const std::string& option) {
  if (!option.empty()) return option;
  const char* env = std::getenv("QZV_BENCH_PASSWORD");
  return env ? env : "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qzv::bench;
  CLI::App app{"qzv-bench: many simulated students against a running qzv-server"};
  app.require_subcommand(1);

  PrepareOptions prep;
  std::string prepPassword;
  auto* prepare = app.add_subcommand("prepare", "give N demo students a known strong password (throw-away database)");
  prepare->add_option("--db", prep.db, "database URL (sqlite:PATH or postgres://...)")->required();
  prepare->add_option("--students", prep.students, "how many students, from the first code")->required();
  prepare->add_option("--first", prep.firstCode, "first student code")->capture_default_str();
  prepare->add_option("--password", prepPassword, "password to set (default: $QZV_BENCH_PASSWORD)");

  RushOptions rush;
  std::string rushPassword, dbUrl;
  auto* r = app.add_subcommand("rush", "registration rush: sign in and add sections over gRPC");
  r->add_option("--students", rush.students, "simulated students")->required()->check(CLI::PositiveNumber);
  r->add_option("--sections-per-student", rush.sectionsPerStudent, "adds each student sends")
      ->required()
      ->check(CLI::NonNegativeNumber);
  r->add_option("--concurrency", rush.concurrency, "students at once (worker threads)")
      ->required()
      ->check(CLI::PositiveNumber);
  r->add_option("--channels", rush.channels, "gRPC channels shared by the workers (0: one per worker)")
      ->capture_default_str();
  r->add_option("--server", rush.server, "server address")->capture_default_str();
  r->add_option("--db", dbUrl, "database URL: check the invariants there afterwards (reads only)");
  r->add_option("--seed", rush.seed, "seed of the students' choices")->capture_default_str();
  r->add_option("--first", rush.firstCode, "first student code")->capture_default_str();
  r->add_option("--password", rushPassword, "the password prepare set (default: $QZV_BENCH_PASSWORD)");
  r->add_option("--course-skew", rush.courseSkew, "Zipf exponent of the course pick (0: uniform)")
      ->capture_default_str();
  r->add_option("--section-skew", rush.sectionSkew, "Zipf exponent of the section pick (0: uniform)")
      ->capture_default_str();

  std::string kind = "regular";
  r->add_option("--kind", kind, "which registration: regular, summer, retake or english")->capture_default_str();

  CLI11_PARSE(app, argc, argv);
  try {
    if (*prepare) {
      prep.password = passwordFrom(prepPassword);
      prepareStudents(prep);
      std::cout << "prepared " << prep.students << " students from " << prep.firstCode << "\n";
      return 0;
    }
    rush.password = passwordFrom(rushPassword);
    if (rush.password.empty()) {
      std::cerr << "rush: give the password prepare set (--password or QZV_BENCH_PASSWORD)\n";
      return 2;
    }
    std::cout << "rush: " << rush.students << " students x " << rush.sectionsPerStudent << " adds, concurrency "
              << rush.concurrency << ", channels " << (rush.channels > 0 ? rush.channels : rush.concurrency)
              << ", server " << rush.server << "\n\n";
    if (const RushKind k = rushKindOf(kind); k != RushKind::Regular) {
      RushResult extra = runExtraRush(k, rush);
      printReport(std::cout, extra.tally, extra.seconds);
      return dbUrl.empty() || checkExtraInvariants(std::cout, k, dbUrl) ? 0 : 1;
    }
    RushResult result = runRush(rush);
    printReport(std::cout, result.tally, result.seconds);
    if (dbUrl.empty()) return 0;
    InvariantReport inv = checkInvariants(dbUrl, result.accepted);
    printInvariants(std::cout, inv);
    return inv.ok() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
