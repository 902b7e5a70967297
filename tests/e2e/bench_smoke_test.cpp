// qzv-bench against a real qzv-server over a fresh demo database: prepare
// signs a few students in, a short rush adds sections, and the invariant
// check passes. Timings are printed by the bench, never asserted here.
#include <gtest/gtest.h>

#include <QProcess>

#include "demo_server.h"

namespace qzv::e2e {
namespace {

QString benchProgram() { return qEnvironmentVariable("QZV_BENCH_BIN", QStringLiteral(QZV_BENCH_BIN)); }

struct BenchRun {
  int exitCode = -1;
  QString out;
};

BenchRun bench(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QZV_BENCH_PASSWORD", "Ban#Ghe-2026");
  p.setProcessEnvironment(env);
  p.start(benchProgram(), args);
  BenchRun r;
  if (!p.waitForFinished(120'000)) {
    p.kill();
    p.waitForFinished();
    r.out = "qzv-bench did not finish: " + p.readAll();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAll());
  return r;
}

TEST(BenchSmoke, PreparedStudentsRushAndTheInvariantsHold) {
  DemoServer server;
  const QString db = "sqlite:" + server.databasePath();

  // Before prepare the bulk students cannot sign in: every one stops.
  BenchRun refused = bench({"rush", "--students", "3", "--sections-per-student", "1", "--concurrency", "2", "--first",
                       "21000010", "--server", QString("127.0.0.1:%1").arg(server.port())});
  EXPECT_NE(refused.out.indexOf("0 done, 3 stopped by an error"), -1) << refused.out.toStdString();

  BenchRun prep = bench({"prepare", "--db", db, "--students", "32"});
  ASSERT_EQ(prep.exitCode, 0) << prep.out.toStdString();
  // A range the database does not hold is refused, and nothing changes.
  EXPECT_EQ(bench({"prepare", "--db", db, "--students", "500"}).exitCode, 2);

  // Two more students add and drop while the thirty sign in.
  BenchRun rush = bench({"rush", "--students", "30", "--sections-per-student", "2", "--concurrency", "4", "--server",
                         QString("127.0.0.1:%1").arg(server.port()), "--db", db, "--overlap", "2", "--ramp-ms", "300"});
  const std::string out = rush.out.toStdString();
  ASSERT_EQ(rush.exitCode, 0) << out;
  EXPECT_NE(rush.out.indexOf("30 done, 0 stopped by an error"), -1) << out;
  EXPECT_NE(rush.out.indexOf("invariants hold"), -1) << out;
  EXPECT_NE(rush.out.indexOf("SP_Insert_LopHP_SV"), -1) << out;
  EXPECT_NE(rush.out.indexOf("errors none"), -1) << out;
  EXPECT_NE(rush.out.indexOf("== students adding during the sign-in phase"), -1) << out;
  EXPECT_NE(rush.out.indexOf("== phase window open"), -1) << out;

  // Every add the bench reports accepted is a live row.
  const QStringList live = server.query(
      "SELECT COUNT(*) FROM DangKy WHERE NgayDelete IS NULL AND HostName LIKE '0A%' AND MaSV <= '21000030'");
  ASSERT_EQ(live.size(), 1);
  EXPECT_NE(rush.out.indexOf(QString(" %1 accepted").arg(live[0])), -1) << out << " live " << live[0].toStdString();

  // The cost of a statement at each layer, for a prepared student.
  BenchRun pipe = bench({"pipeline", "--server", QString("127.0.0.1:%1").arg(server.port()), "--db", db, "--student",
                         "21000005", "--iterations", "20"});
  ASSERT_EQ(pipe.exitCode, 0) << pipe.out.toStdString();
  EXPECT_NE(pipe.out.indexOf("x empty"), -1) << pipe.out.toStdString();
  EXPECT_NE(pipe.out.indexOf("SP_HocPhanDK"), -1) << pipe.out.toStdString();
}

}  // namespace
}  // namespace qzv::e2e
