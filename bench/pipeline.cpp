/*
 * Measures what one student's statements cost at each layer, on one channel, printing a table to
 * `out`. It first signs in through `StudentSession` the way the client does and picks a course
 * section, so the statements run as that student's. `measure` then times an empty health-check
 * round trip, an echo through the service, and each of ten statements sent through the server.
 * When a database path is given, it also times the same text through an in-process `Engine` and,
 * for queries, the SQL it generates run straight on the store.
 */
#include "bench/pipeline.h"

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <iomanip>
#include <limits>
#include <vector>

#include "bench/rush.h"
#include "bench/statements.h"
#include "bench/student_session.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"
#include "server/store/connection.h"

namespace qzv::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Median and mean of `n` timed runs, in microseconds, after a warm-up;
// with a server pid, the server's and this process's CPU per run.
struct Cost {
  double medianUs = 0, meanUs = 0;
  double serverCpuUs = 0, benchCpuUs = 0;
};

// Warm-up runs are n/10+1, capped at 100: n=2000 gives 100, n=50 gives 6. Expects n of at least 1,
// since each per-run figure divides by n and the median reads us[n/2].
Cost measure(int n, const std::function<void()>& f, int serverPid = 0) {
  for (int i = 0; i < std::min(n / 10 + 1, 100); ++i) f();
  // With no pid the list is empty, so the before and after readings of the server match and its
  // figure is 0.
  const std::vector<int> pids = serverPid > 0 ? std::vector<int>{serverPid} : std::vector<int>{};
  const double serverBefore = serverUse(pids).cpuSeconds, benchBefore = benchCpuSeconds();
  std::vector<double> us;
  us.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto t = Clock::now();
    f();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
  }
  Cost c;
  // CPU is read once around all n runs, so these are per-run averages, not medians.
  c.serverCpuUs = 1e6 * (serverUse(pids).cpuSeconds - serverBefore) / n;
  c.benchCpuUs = 1e6 * (benchCpuSeconds() - benchBefore) / n;
  for (double u : us) c.meanUs += u / n;
  // nth_element reorders `us`, which is why the mean is summed first; for even n this takes the
  // upper middle, e.g. index 2 of 4.
  std::nth_element(us.begin(), us.begin() + n / 2, us.end());
  c.medianUs = us[static_cast<size_t>(n / 2)];
  return c;
}

struct Item {
  std::string kind, text;
};

}  // namespace

void runPipeline(const PipelineOptions& o, std::ostream& out) {
  grpc::ChannelArguments args;
  // 256 << 20 is 256 MiB, well above gRPC's default 4 MB receive limit, so large result sets are
  // not refused.
  args.SetMaxReceiveMessageSize(256 << 20);
  auto channel = grpc::CreateCustomChannel(o.server, grpc::InsecureChannelCredentials(), args);

  // Sign in as the client does, so that the statements run as a student's.
  Tally tally;
  // A fixed seed makes the session's random choices repeat from run to run.
  std::mt19937_64 rng(1);
  StudentSession s(channel, tally, rng);
  s.openSession(todaysCredentials());
  // The connection id returned here is what the session row below is opened with.
  const int64_t idConnect = s.connect("PIPELINEBOARD", "0A0000000001", "PIPELINE", "10.0.0.1");
  s.open("FC_LLSV", sql::studentRecord(o.student));
  ResultSet md5 = s.open("FC_MD5", sql::md5Pair(o.password, o.student));
  s.open("SessionRow", sql::sessionRow(idConnect, o.student));
  ResultSet logOn = s.open("SP_SVDK_LogOn", sql::logOn(o.student));
  ResultSet programme = s.open("SP_MaSV_CTDT", sql::programme(o.student, 0));
  std::string maHP, tenLopHP;
  // Stops at the first course with KeHoachID > 0 that lists any section, taking that list's first
  // TenLopHP whatever its state; maHP keeps the last course tried.
  for (size_t r = 0; r < programme.rows.size() && tenLopHP.empty(); ++r) {
    if (cellInteger(programme, "KeHoachID", r, 0) <= 0) continue;
    maHP = cellText(programme, "MaHP", r);
    ResultSet sections = s.open("SP_MaHP_KeHoachDK", sql::sections(maHP, o.student, 0));
    if (!sections.rows.empty()) tenLopHP = cellText(sections, "TenLopHP", 0);
  }
  if (tenLopHP.empty()) throw std::runtime_error("pipeline: " + o.student + " has no open section to check");

  // The ten statements a rush sends most, reads and the add check.
  const std::vector<Item> items = {
      {"GetDateSrv", sql::kGetDateSrv},
      {"ThongBao", sql::kThongBao},
      {"MaCode", sql::kMaCode},
      {"FC_LLSV", sql::studentRecord(o.student)},
      {"FC_KQDK", sql::registeredList(o.student)},
      {"FC_NganhSinhVien", sql::majors(o.student)},
      {"SP_MaSV_CTDT", sql::programme(o.student)},
      {"SP_MaSV_CTDT 0", sql::programme(o.student, 0)},
      {"SP_MaHP_KeHoachDK", sql::sections(maHP, o.student, 0)},
      {"SP_HocPhanDK", sql::addCheck(o.student, tenLopHP, 0)},
  };

  // (a) an empty round trip: the health check, or the server's answer that
  // it has none, which crosses the same transport.
  grpc::GenericStub generic(channel);
  // An empty health request serialises to zero bytes, so one empty slice is the whole message.
  grpc::ByteBuffer empty;
  {
    grpc::Slice none("");
    empty = grpc::ByteBuffer(&none, 1);
  }
  // UnaryCall is asynchronous; each run blocks until its callback sets `done`. The flag covers a
  // callback that fires before the wait begins. The status is ignored, so an "unimplemented"
  // answer is timed the same as a served check.
  const Cost roundTrip = measure(o.iterations, [&] {
    grpc::ClientContext ctx;
    grpc::ByteBuffer reply;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    generic.UnaryCall(&ctx, "/grpc.health.v1.Health/Check", grpc::StubOptions(), &empty, &reply,
                      [&](grpc::Status) {
                        std::lock_guard lock(m);
                        done = true;
                        cv.notify_one();
                      });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
  }, o.serverPid);
  // An empty call through the service itself (session check, call limits):
  // the yardstick the rush's report uses.
  const Cost echo = measure(o.iterations, [&] { s.echo(); }, o.serverPid);

  // (c) in this process: the engine over the same database, as the same
  // student signed in.
  std::unique_ptr<store::Database> db;
  std::unique_ptr<catalog::Catalog> cat;
  std::unique_ptr<qzv::sql::Engine> engine;
  catalog::SessionState session;
  // Without a database path, the engine is never made and rows omit the engine and SQL-only
  // columns.
  if (!o.db.empty()) {
    db = store::openDatabase(o.db);
    cat = std::make_unique<catalog::Catalog>();
    catalog::registerServerObjects(*cat);
    engine = std::make_unique<qzv::sql::Engine>(*cat);
    // The in-process session is marked signed in with the password verified, without running the
    // sign-in statements.
    session.token = "pipeline";
    session.studentCode = o.student;
    session.passwordVerified = true;
    session.logonId = std::numeric_limits<int64_t>::max();
    session.openedCodes = {o.student};
  }

  // CPU columns appear only when the server's pid is known.
  const bool cpu = o.serverPid > 0;
  out << "one channel, " << o.iterations << " calls each, median (mean) in microseconds\n";
  out << "empty round trip     " << std::fixed << std::setprecision(0) << roundTrip.medianUs << " ("
      << roundTrip.meanUs << ")";
  if (cpu) out << "; server CPU " << roundTrip.serverCpuUs << ", bench CPU " << roundTrip.benchCpuUs << " per call";
  out << "\nEchoString           " << echo.medianUs << " (" << echo.meanUs << ")";
  if (cpu) out << "; server CPU " << echo.serverCpuUs << ", bench CPU " << echo.benchCpuUs << " per call";
  out << "\n\n";
  out << std::left << std::setw(20) << "statement" << std::right << std::setw(12) << "server" << std::setw(10)
      << "x empty";
  if (cpu) out << std::setw(12) << "server CPU" << std::setw(10) << "x echo" << std::setw(11) << "bench CPU";
  out << std::setw(12) << "engine" << std::setw(12) << "SQL only" << "\n";
  for (const Item& it : items) {
    const Cost whole = measure(o.iterations, [&] { s.open(it.kind, it.text); }, o.serverPid);
    out << std::left << std::setw(20) << it.kind << std::right << std::setprecision(0) << std::setw(12)
        << whole.medianUs << std::setprecision(2) << std::setw(10) << whole.medianUs / roundTrip.medianUs;
    if (cpu)
      out << std::setprecision(0) << std::setw(12) << whole.serverCpuUs << std::setprecision(2) << std::setw(10)
          << (echo.serverCpuUs > 0 ? whole.serverCpuUs / echo.serverCpuUs : 0.0) << std::setprecision(0)
          << std::setw(11) << whole.benchCpuUs;
    if (engine) {
      catalog::ExecContext ctx(*db, session);
      const Cost local = measure(o.iterations, [&] { engine->run(it.text, std::nullopt, ctx); });
      out << std::setprecision(0) << std::setw(12) << local.medianUs;
      qzv::sql::GeneratedSql g;
      // A case-sensitive prefix test: text starting with "Exec" is a procedure and is not
      // explained. A query whose explain yields no SQL is also printed as "procedure".
      bool query = it.text.rfind("Exec", 0) != 0;
      if (query) g = engine->explain(it.text, ctx);
      if (query && !g.sql.empty()) {
        const Cost raw =
            measure(o.iterations, [&] { db->read([&](store::Connection& c) { c.query(g.sql, g.params); }); });
        out << std::setw(12) << raw.medianUs;
      } else {
        out << std::setw(12) << "procedure";
      }
    }
    out << "\n";
  }
  (void)md5;
  (void)logOn;
}

}  // namespace qzv::bench
