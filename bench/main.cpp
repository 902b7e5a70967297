// qzv-bench: registration-rush load generator against a running qzv-server.
//   prepare: give N demo students a known password (writes the database)
//   rush:    N students sign in, then add K sections each, C at a time
//   pipeline: what one statement costs at each layer of the server
//   catalogue: library catalogue searches through the whole server
//   uploads: large uploads at once, and the server's resident memory
#include <CLI/CLI.hpp>
#include <absl/synchronization/mutex.h>
#include <malloc.h>

#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <thread>

#include "bench/catalogue.h"
#include "bench/invariants.h"
#include "bench/pipeline.h"
#include "bench/prepare.h"
#include "bench/rush.h"
#include "bench/rush_extra.h"
#include "bench/rush_waitlist.h"
#include "bench/uploads.h"
#include "server/store/connection.h"
#include "server/store/dialect.h"
#include "server/store/password_hash.h"

namespace {

// The bench password may come from the environment so that it stays out of
// shell histories and process lists.
std::string passwordFrom(const std::string& option) {
  // A non-empty option wins over the environment. With neither, the result is empty, which rush
  // refuses below.
  if (!option.empty()) return option;
  const char* env = std::getenv("QZV_BENCH_PASSWORD");
  return env ? env : "";
}

// CPU per gRPC call: the servers' (beside the empty round trip's of the
// same run when it was measured) and the bench's own.
void printCosts(std::ostream& out, const qzv::bench::RushOptions& o, const qzv::bench::Phase& p,
                const qzv::bench::Phase* empty) {
  // Zero calls count as one, so the per-call figures never divide by zero.
  const double calls = p.tally.calls > 0 ? static_cast<double>(p.tally.calls) : 1.0;
  if (!o.serverPids.empty()) {
    // Milliseconds per call: 12 s of server CPU over 40000 calls gives 0.3 ms.
    const double perCall = 1000.0 * p.server.cpuSeconds / calls;
    // CPU seconds over the phase's wall seconds: 30 s over 10 s reads as 3 cores.
    out << "server CPU " << p.server.cpuSeconds << " s (" << p.server.cpuSeconds / p.seconds << " cores), "
        << std::setprecision(3) << perCall << " ms per call";
    if (empty && empty->tally.calls > 0) {
      const double emptyPerCall = 1000.0 * empty->server.cpuSeconds / static_cast<double>(empty->tally.calls);
      // Compared with the empty round trip only when that yardstick made calls and used some CPU.
      if (emptyPerCall > 0) out << " (" << perCall / emptyPerCall << " x the empty round trip's)";
    }
    // Sets the precision back to 1 for the rest of the line and for later output on this stream.
    out << std::setprecision(1);
    if (p.tally.addsAccepted > 0) out << ", " << 1000.0 * p.server.cpuSeconds / p.tally.addsAccepted << " ms per accepted add";
    out << "; resident memory " << p.server.rssKiB / 1024 << " MiB\n";
  }
  out << "bench CPU " << p.benchCpuSeconds << " s, " << std::setprecision(3) << 1000.0 * p.benchCpuSeconds / calls
      << " ms per call";
  // The bench-to-server ratio is printed only when the server's CPU was measured and is non-zero.
  if (!o.serverPids.empty() && p.server.cpuSeconds > 0)
    out << " (" << p.benchCpuSeconds / p.server.cpuSeconds << " x the server's)";
  out << std::setprecision(1) << "\n";
}

// The quickest of seven verifications of the first student's stored hash,
// with kept working memory as the server's workers have: what one check
// costs when nothing else runs (the others on a shared machine only add).
double verificationMs(const std::string& dbUrl, const std::string& maSV, const std::string& password) {
  auto db = qzv::store::openDatabase(dbUrl);
  std::string hash;
  db->read([&](qzv::store::Connection& c) {
    auto r = c.query(qzv::store::bindMarkers(c.dialect(), "SELECT \"PassHash\" FROM \"SinhVien\" WHERE \"MaSV\" = ?"),
                     {qzv::Value::text(maSV)});
    // hash stays empty when the student is absent or the column is not text; the function then
    // answers 0 and main leaves out the yardstick.
    if (!r.rows.empty() && r.rows[0][0].type() == qzv::ValueType::Text) hash = r.rows[0][0].asText();
  });
  if (hash.empty()) return 0;
  // One scratch for all seven calls, so later verifications reuse its memory.
  qzv::store::Argon2Scratch scratch;
  std::vector<double> ms;
  for (int i = 0; i < 7; ++i) {
    auto t = std::chrono::steady_clock::now();
    // The result is ignored; only the elapsed time matters here.
    qzv::store::verifyPassword(hash, password, &scratch);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
  }
  // The quickest run is the one least disturbed by other work on the machine.
  return *std::min_element(ms.begin(), ms.end());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qzv::bench;
  // The bench's own CPU is part of what it measures: the same two settings
  // as the server's (gRPC's lock-order recording off; freed memory kept
  // rather than given back and faulted in again after every call).
  absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
  // Allocations under 4 MiB are served from the heap rather than from their own mapping.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  // The top of the heap is given back to the system only when more than 32 MiB of it is free.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  CLI::App app{"qzv-bench: many simulated students against a running qzv-server"};
  // Exactly one subcommand. The branches below test them in turn, and rush is what remains when
  // none of the others matched.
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
  r->add_option("--concurrency", rush.concurrency, "students in flight at once (coroutines on one thread, not threads)")
      ->required()
      ->check(CLI::PositiveNumber);
  r->add_option("--channels", rush.channels, "gRPC channels shared by the students (0: one per student with --open-arrivals, else one per concurrent student)")
      ->capture_default_str();
  r->add_option("--server", rush.servers, "server address; give it again to spread the students over servers")
      ->capture_default_str();
  r->add_option("--db", dbUrl, "database URL: check the invariants there afterwards (reads only)");
  r->add_option("--seed", rush.seed, "seed of the students' choices")->capture_default_str();
  r->add_option("--first", rush.firstCode, "first student code")->capture_default_str();
  r->add_option("--password", rushPassword, "the password prepare set (default: $QZV_BENCH_PASSWORD)");
  r->add_option("--course-skew", rush.courseSkew, "Zipf exponent of the course pick (0: uniform)")
      ->capture_default_str();
  r->add_option("--section-skew", rush.sectionSkew, "Zipf exponent of the section pick (0: uniform)")
      ->capture_default_str();

  r->add_option("--ramp-ms", rush.rampMs, "sign-in arrivals spread over this many milliseconds")
      ->capture_default_str();
  r->add_option("--overlap", rush.overlap,
                "students after the main group who keep adding and dropping during the sign-in phase")
      ->capture_default_str();
  r->add_option("--overlap-pause-ms", rush.overlapPauseMs, "pause between one overlap student's rounds")
      ->capture_default_str();
  r->add_option("--server-pid", rush.serverPids,
                "a server process on this machine: report its CPU time and memory per phase (repeatable)");
  r->add_flag("--open-arrivals", rush.openArrivals,
              "sign-in arrivals on the ramp however many are still signing in (concurrency bounds the window phase)");
  r->add_option("--empty-calls", rush.emptyCalls,
                "empty round trips before the rush, the yardstick of server CPU per call (with --server-pid; 0: none)")
      ->capture_default_str();
  // 0 means the default computed below from the machine's hardware threads.
  int passwordWorkers = 0;
  r->add_option("--password-workers", passwordWorkers,
                "the server's password_workers, for the sign-in bound (default: its default on this machine)");

  std::string kind = "regular";
  r->add_option("--kind", kind, "which registration: regular, summer, retake, english or waitlist")
      ->capture_default_str();
  int waitSeats = 2;
  r->add_option("--waitlist-seats", waitSeats,
                "waitlist: free seats left in each section of the term before the run (changes --db)")
      ->capture_default_str();

  PipelineOptions pipe;
  std::string pipePassword;
  auto* p = app.add_subcommand("pipeline", "cost of a statement at each layer, against a running server");
  p->add_option("--server", pipe.server, "server address")->capture_default_str();
  p->add_option("--db", pipe.db, "the server's database, also read in this process (sqlite:PATH)");
  p->add_option("--student", pipe.student, "a prepared student")->capture_default_str();
  p->add_option("--password", pipePassword, "the password prepare set (default: $QZV_BENCH_PASSWORD)");
  p->add_option("--iterations", pipe.iterations, "calls per measure")->capture_default_str();
  p->add_option("--server-pid", pipe.serverPid, "the server's process id: its CPU per call beside each latency");

  CatalogueOptions cat;
  auto* c = app.add_subcommand("catalogue", "library catalogue searches through the whole server, before sign-in");
  c->add_option("--server", cat.server, "server address")->capture_default_str();
  c->add_option("--searches", cat.searches, "searches measured")->capture_default_str()->check(CLI::PositiveNumber);
  c->add_option("--seed", cat.seed, "seed of the criteria")->capture_default_str();

  UploadOptions up;
  auto* u = app.add_subcommand("uploads", "large uploads at once; the server's resident memory meanwhile");
  u->add_option("--server", up.server, "server address")->capture_default_str();
  u->add_option("--server-pid", up.serverPid, "process id of the server, to read its memory")->required();
  u->add_option("--uploads", up.uploads, "uploads at once, each on its own connection")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  u->add_option("--mib", up.mib, "size of each file in MiB")->capture_default_str()->check(CLI::PositiveNumber);
  u->add_option("--student", up.student, "sign in as this student first (default: nobody signed in)");
  u->add_option("--password", up.password, "the student's password");
  u->add_option("--statement", up.statement, "the statement each upload runs")->capture_default_str();
  u->add_flag("--packed-pdf", up.packedPdf, "send a packed PDF instead of plain bytes");
  u->add_option("--rounds", up.rounds, "times the uploads are sent together")->capture_default_str();

  // Returns from main on a parse error or on --help, before anything runs.
  CLI11_PARSE(app, argc, argv);
  // An exception from any run prints its message and exits with 2, the same code as a missing
  // password.
  try {
    if (*prepare) {
      prep.password = passwordFrom(prepPassword);
      prepareStudents(prep);
      std::cout << "prepared " << prep.students << " students from " << prep.firstCode << "\n";
      return 0;
    }
    // Exit 0 when every search or upload went through, 1 otherwise.
    if (*c) return runCatalogueSearch(cat, std::cout) ? 0 : 1;
    if (*u) return runUploads(up, std::cout) ? 0 : 1;
    if (*p) {
      pipe.password = passwordFrom(pipePassword);
      runPipeline(pipe, std::cout);
      return 0;
    }
    rush.password = passwordFrom(rushPassword);
    if (rush.password.empty()) {
      std::cerr << "rush: give the password prepare set (--password or QZV_BENCH_PASSWORD)\n";
      return 2;
    }
    std::cout << "rush: " << rush.students << " students x " << rush.sectionsPerStudent << " adds, concurrency "
              << rush.concurrency << ", channels " << channelsFor(rush)
              << ", servers " << rush.servers.size() << ", overlap " << rush.overlap << "\n";
    // The waitlist kind narrows the sections' free seats in the database before it runs, so it
    // cannot run without --db.
    if (rushKindOf(kind) == RushKind::Waitlist) {
      if (dbUrl.empty()) {
        std::cerr << "rush --kind waitlist: give --db (its sections are narrowed first)\n";
        return 2;
      }
      WaitlistRushResult wl = runWaitlistRush(rush, dbUrl, waitSeats);
      std::cout << "\n== phase join (add, or wait when full)\n";
      printReport(std::cout, wl.join.tally, wl.join.seconds);
      std::cout << "\n== phase churn (half drop, half join)\n";
      printReport(std::cout, wl.churn.tally, wl.churn.seconds);
      std::cout << "\nwhole run " << wl.seconds << " s\n";
      return checkWaitlistInvariants(std::cout, dbUrl) ? 0 : 1;
    }
    // Summer, retake and English report only their window phase. Their invariants are checked only
    // when --db is given, and without it the exit is 0.
    if (const RushKind k = rushKindOf(kind); k != RushKind::Regular) {
      RushResult extra = runExtraRush(k, rush);
      std::cout << "\n== " << kind << "\n";
      printReport(std::cout, extra.window.tally, extra.window.seconds);
      return dbUrl.empty() || checkExtraInvariants(std::cout, k, dbUrl) ? 0 : 1;
    }
    // One verification with the server's parameters (they are in the stored
    // hash), timed here in the same run: the sign-in phase's yardstick.
    double verifyMs = 0;
    // Timed before the rush, so the load of the run does not slow the yardstick.
    if (!dbUrl.empty()) verifyMs = verificationMs(dbUrl, rush.firstCode, rush.password);
    RushResult result = runRush(rush);
    // Kept only when the empty round trips made calls; otherwise printCosts gets null and leaves
    // out the ratio to them.
    const Phase* empty = result.empty.tally.calls > 0 ? &result.empty : nullptr;
    if (empty) {
      std::cout << "\n== empty round trips (EchoString)\n";
      printReport(std::cout, result.empty.tally, result.empty.seconds);
      printCosts(std::cout, rush, result.empty, nullptr);
    }
    std::cout << "\n== phase sign-in\n";
    printReport(std::cout, result.signIn.tally, result.signIn.seconds);
    printCosts(std::cout, rush, result.signIn, empty);
    if (verifyMs > 0) {
      // By default one worker per hardware thread but one, and at least one: 8 threads give 7.
      const int workers = passwordWorkers > 0 ? passwordWorkers
                                              : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
      // The sign-in floor if every verification ran in parallel with no other cost: 2000 students
      // at 40 ms over 7 workers give about 11.4 s. A sign-in phase of 22.8 s then prints 2 x that.
      const double floor = rush.students * verifyMs / 1000.0 / workers;
      std::cout << "one verification " << verifyMs << " ms; " << rush.students << " x that / " << workers
                << " password workers = " << floor << " s; sign-in took " << result.signIn.seconds / floor
                << " x that\n";
    }
    if (rush.overlap > 0) {
      std::cout << "\n== students adding during the sign-in phase\n";
      printReport(std::cout, result.overlap.tally, result.overlap.seconds);
    }
    std::cout << "\n== phase window open\n";
    printReport(std::cout, result.window.tally, result.window.seconds);
    printCosts(std::cout, rush, result.window, empty);
    std::cout << "\nwhole run " << result.seconds << " s\n";
    // Without --db the run ends with 0 after its report.
    if (dbUrl.empty()) return 0;
    // The adds the rush saw accepted are checked against what the database holds.
    InvariantReport inv = checkInvariants(dbUrl, result.accepted);
    printInvariants(std::cout, inv);
    // Exit 1 when any invariant is broken.
    return inv.ok() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
