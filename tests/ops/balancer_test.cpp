// Several servers on one PostgreSQL database behind nginx, set up as
// docs/deployment.md says: one server killed in the middle of a rush, and
// the per-address limits with an attacker's calls spread over both.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "common/scramble.h"
#include "ops_support.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"

namespace qzv::ops {
namespace {

namespace fs = std::filesystem;
namespace w = qzv::wire::v1;

// A line of the bench's report: "<label> <a> <word>, <b> ...".
std::pair<long long, long long> reportPair(const std::string& report, const std::string& label, size_t from = 0) {
  const size_t at = report.find("\n" + label, from);
  long long a = -1, b = -1;
  if (at != std::string::npos) {
    const std::string rest = report.substr(at + 1 + label.size(), 120);
    std::sscanf(rest.c_str(), " %lld %*s %lld", &a, &b);
  }
  return {a, b};
}

// The day's credentials of the bench's settings, scrambled for today.
std::pair<std::string, std::string> credentials() {
  std::ifstream in(sourceDir() + "/config/bench-server.conf");
  std::map<std::string, std::string> kv;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    auto trim = [](std::string t) {
      t.erase(0, t.find_first_not_of(" \t"));
      t.erase(t.find_last_not_of(" \t\r") + 1);
      return t;
    };
    kv[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  auto scrambled = [&](const std::string& text) {
    return MaHoa_3DES_KhoaK(text, kv["key_text"], kv["iv_text"], localToday());
  };
  return {scrambled(kv["connection_user"]), scrambled(kv["connection_password"])};
}

// The per-address limits with an attacker's calls spread over two servers
// through nginx.
void limitsHoldWithTheCallsSpreadOverBothServers(PostgresDemo& pg);

// One test, as seeding the PostgreSQL demo is most of its time (each test
// of a program runs in a process of its own).
TEST(BehindNginx, AServerKilledMidRushLeavesStudentsGoingOnAndLimitsHoldOverBothServers) {
  PostgresDemo pg(80);
  ServerProcess a(pg.dir(), pg.url(), "trusted_proxies = 127.0.0.1");
  ServerProcess b(pg.dir(), pg.url(), "trusted_proxies = 127.0.0.1");
  ASSERT_GT(a.port(), 0);
  ASSERT_GT(b.port(), 0);
  Balancer nginx(pg.dir(), {a.port(), b.port()});
  ASSERT_GT(nginx.port(), 0);
  const std::string count = "SELECT COUNT(*) FROM \"DangKy\"";
  const long long before = std::stoll(pg.scalar(count));

  Child rush(rushArgs(nginx.port(), pg.url(), 80, 3, 8), pg.dir() / "rush.log", benchEnv());
  // Killed in the middle of the window: once a fifth of the adds are in.
  for (int i = 0; i < 12000 && std::stoll(pg.scalar(count)) < before + 48 && rush.running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(rush.running()) << rush.output();
  a.child().signal(SIGKILL);
  const long long atKill = std::stoll(pg.scalar(count));

  ASSERT_GE(rush.wait(std::chrono::seconds(180)), 0) << "the rush did not end";
  const std::string out = rush.output();
  // The bench's own check of the database: every accepted add present,
  // none twice, no section over its capacity.
  EXPECT_NE(out.find("invariants hold"), std::string::npos) << out;
  // The students went on through the other server.
  const long long after = std::stoll(pg.scalar(count));
  EXPECT_GT(after, atKill) << out;
  EXPECT_TRUE(b.child().running());
  // Only calls cut by the kill can have failed: those in flight on the
  // killed server (at most one per student at work, 8), and those nginx
  // had already written to a kept connection to it before it learnt it was
  // gone (it never sends a call twice). Each stops one student.
  const size_t window = out.find("== phase window open");
  ASSERT_NE(window, std::string::npos) << out;
  const auto [done, stopped] = reportPair(out, "students", window);
  const auto [sent, accepted] = reportPair(out, "adds", window);
  EXPECT_LE(stopped, 2 * 8) << out;
  EXPECT_GE(after - before, accepted) << out;
  std::printf("balancer rush: %lld adds in the store when killed, %lld after; window: %lld students done, %lld "
              "stopped; %lld adds sent, %lld accepted\n",
              atKill - before, after - before, done, stopped, sent, accepted);
  // What the stopped students saw.
  if (const size_t errors = out.find("\nerrors", window); errors != std::string::npos)
    std::printf("%s\n", out.substr(errors + 1, out.find("\n\n", errors + 1) - errors - 1).c_str());

  // The attacker's part, on servers of their own with the limits on.
  limitsHoldWithTheCallsSpreadOverBothServers(pg);
}

void limitsHoldWithTheCallsSpreadOverBothServers(PostgresDemo& pg) {
  const std::string limits =
      "trusted_proxies = 127.0.0.1\nsessions_per_minute = 6\nrefusals_per_minute = 4\n";
  ServerProcess a(pg.dir(), pg.url(), limits);
  ServerProcess b(pg.dir(), pg.url(), limits);
  ASSERT_GT(a.port(), 0);
  ASSERT_GT(b.port(), 0);
  Balancer nginx(pg.dir(), {a.port(), b.port()});
  auto stub = w::Qzv::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(nginx.port()), grpc::InsecureChannelCredentials()));
  const auto [user, password] = credentials();

  // Each attempt claims an address of its own: nginx puts the caller's
  // real address in its place, so the claim buys nothing.
  int opened = 0, refused = 0;
  std::string token;
  for (int i = 0; i < 10; ++i) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("x-real-ip", "10.9.9." + std::to_string(i));
    w::OpenSessionRequest req;
    req.set_user(user);
    req.set_password(password);
    w::OpenSessionReply reply;
    const grpc::Status st = stub->OpenSession(&ctx, req, &reply);
    if (st.ok()) {
      ++opened;
      token = reply.token();
    } else if (st.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED) {
      ++refused;
    } else {
      ADD_FAILURE() << st.error_message();
    }
  }
  EXPECT_EQ(opened, 6);
  EXPECT_EQ(refused, 4);

  // Refused statements spend the address's refusals on both servers; then
  // every call is only told to wait.
  auto run = [&](const std::string& text) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    w::OpenRequest req;
    req.set_command_text(text);
    w::ResultSet reply;
    return stub->Open(&ctx, req, &reply).error_code();
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(run("Select 1 as x"), grpc::StatusCode::INVALID_ARGUMENT);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(run("Select * From HocKy_Namhoc"), grpc::StatusCode::RESOURCE_EXHAUSTED);

  // Both servers took part.
  for (int port : {a.metricsPort(), b.metricsPort()}) {
    const std::string m = scrape(port);
    EXPECT_NE(m.find("grpc_method=\"OpenSession\""), std::string::npos) << m;
    EXPECT_NE(m.find("grpc_method=\"Open\""), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace qzv::ops
