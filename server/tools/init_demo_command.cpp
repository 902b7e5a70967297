// init-demo: create the schema and fill it with the demo university.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "server/seed/seed.h"
#include "server/store/connection.h"
#include "server/tools/commands.h"

namespace qzv::tools {
namespace {

// Options for one init-demo run, filled by CLI11 and reached by the callback through a shared
// pointer; students, libraryTitles and seed go straight into seed::SeedOptions, and an empty today
// leaves the seeder's own default day.
struct InitDemoOptions {
  std::string db;
  int students = 500;
  int libraryTitles = 100000;
  uint64_t seed = 1;
  std::string today;
  bool force = false;
};

// Returns the process exit code: 1 for a bad --today, 1 for a database that already holds
// university data when --force is not given, 1 for any exception, and 0 after seeding and printing
// the report and the demo accounts.
int runInitDemo(const InitDemoOptions& o) {
  seed::SeedOptions so;
  so.students = o.students;
  so.libraryTitles = o.libraryTitles;
  so.seed = o.seed;
  if (!o.today.empty()) {
    DateTime d;
    // sscanf must fill all three fields, so "2024-5" fails; past that, only the ranges are
    // checked: month 1 to 12 and day 1 to 31.
    if (std::sscanf(o.today.c_str(), "%4d-%2d-%2d", &d.year, &d.month, &d.day) != 3 || d.month < 1 || d.month > 12 ||
        d.day < 1 || d.day > 31) {
      std::cerr << "init-demo: bad --today '" << o.today << "', expected YYYY-MM-DD\n";
      return 1;
    }
    so.today = d;
  }
  try {
    auto db = store::openDatabase(o.db);
    // A schema version above zero marks an existing database, which is migrated first so
    // hasUniversityData reads current tables; a fresh database skips straight to the migrate
    // below.
    if (store::schemaVersion(*db) > 0) {
      store::migrate(*db);
      if (seed::hasUniversityData(*db)) {
        if (!o.force) {
          std::cerr << "init-demo: the database already holds university data; use --force to replace it\n";
          return 1;
        }
        // With --force the whole schema is dropped, so the migrate that follows rebuilds it from
        // version zero.
        store::dropSchema(*db);
      }
    }
    store::migrate(*db);
    auto report = seed::seedDemo(*db, so);
    std::printf("init-demo: %d students, %lld rows in %.1f s\n", report.students,
                static_cast<long long>(report.rows), report.seconds);
    std::printf("demo accounts (code, date of birth, password):\n");
    for (const auto& a : seed::demoAccounts())
      std::printf("  %s  %s  %-14s %s\n", a.maSV.c_str(), a.ngaySinh.c_str(), a.password.c_str(), a.state.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "init-demo: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

void addInitDemo(CLI::App& app) {
  auto opt = std::make_shared<InitDemoOptions>();
  auto* cmd = app.add_subcommand("init-demo", "Create the schema and a demo university (refuses a database that "
                                              "already holds one unless --force)");
  cmd->add_option("--db", opt->db, "sqlite:PATH or postgres://...")->required();
  cmd->add_option("--students", opt->students, "Number of students (at least the demo accounts)")
      ->check(CLI::Range(1, 10000000));
  cmd->add_option("--library-titles", opt->libraryTitles, "Titles of the library catalogue (100 000 by default)")
      ->check(CLI::Range(100, 10000000));
  cmd->add_option("--seed", opt->seed, "Seed of the generator: the same seed gives the same university");
  cmd->add_option("--today", opt->today, "Day to place the registration windows around (YYYY-MM-DD; default today)");
  cmd->add_flag("--force", opt->force, "Drop the existing university tables and their data first");
  // CLI11 runs this after parsing; addInitDemo has no exitCode pointer, so a failure flushes
  // standard output and ends the process at once with the code.
  cmd->callback([opt] {
    int rc = runInitDemo(*opt);
    if (rc != 0) {
      std::cout.flush();
      std::exit(rc);
    }
  });
}

}  // namespace qzv::tools
