/*
 * Helpers that run the real server, the bench and nginx as child processes and read back what they
 * did. spawn starts a program with its stdout and stderr in one log file, and Child follows that
 * process until it ends. DemoDatabase and PostgresDemo build a fresh database by running the
 * server's init-demo and the bench's prepare. ServerProcess and Balancer start on a port the
 * system picks, then wait until they are ready. A database has to exist before a server starts,
 * and the servers before a Balancer, since the Balancer needs their ports. scrape and healthStatus
 * query a running server's metrics and health endpoints.
 */
#include "ops_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "server/store/connection.h"

extern char** environ;

namespace qzv::ops {
namespace fs = std::filesystem;

namespace {

// Keeps each parent entry whose name is not a key of `extra`, then appends `extra`, so an extra
// key replaces the inherited value instead of appearing twice. For example, PATH and
// QZV_BENCH_PASSWORD=x in the parent, with {QZV_BENCH_PASSWORD: y}, give PATH and
// QZV_BENCH_PASSWORD=y.
std::vector<std::string> environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s(*e);
    if (!extra.count(s.substr(0, s.find('=')))) env.push_back(s);
  }
  for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
  return env;
}

// Returns the child's pid, or -1 when posix_spawn fails. argv[0] must be a path, since posix_spawn
// does not search PATH.
int spawn(const std::vector<std::string>& args, const fs::path& log, const std::map<std::string, std::string>& env) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Stderr is duplicated from the log's descriptor, so both streams share one file offset and
  // interleave instead of overwriting each other.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv, envp;
  // Copies of the strings, because posix_spawn takes non-const char*; they must outlive the call.
  std::vector<std::string> a = args, e = environment(env);
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The pid and a per-process counter keep folders apart across test processes and across calls in
// one process. remove_all clears a leftover folder from an earlier process that had the same pid.
fs::path freshDir() {
  static int n = 0;
  fs::path d = fs::temp_directory_path() / ("qzv-ops-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

}  // namespace

std::string serverBin() { return QZV_SERVER_BIN; }
std::string benchBin() { return QZV_BENCH_BIN; }
std::string sourceDir() { return QZV_SOURCE_DIR; }

// Blocks until the program ends. The code stays -1 when spawn failed or the program died from a
// signal. The log's folder is removed once it has been read.
Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  fs::path log = freshDir() / "out.txt";
  Outcome r;
  int pid = spawn(args, log, env);
  if (pid < 0) return r;
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(log);
  fs::remove_all(log.parent_path());
  return r;
}

Child::Child(const std::vector<std::string>& args, const fs::path& log, const std::map<std::string, std::string>& env)
    : log_(log) {
  pid_ = spawn(args, log, env);
}

// Only a live child is killed. The wait reaps it so no zombie is left.
Child::~Child() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait(std::chrono::seconds(10));
  }
}

// Reaps without blocking and stores the status once. Later calls answer from status_ and never
// call waitpid on an already reaped pid. Death by signal is 128 plus the signal, so SIGKILL (9)
// gives 137.
bool Child::running() {
  if (pid_ < 0 || status_ >= 0) return false;
  int st = 0;
  if (::waitpid(pid_, &st, WNOHANG) == pid_) {
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

// Polls every 20 ms. On timeout it returns -1 and leaves the child running.
int Child::wait(std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

// Checks running() first, so a pid that has already been reaped is never signalled.
void Child::signal(int sig) {
  if (running()) ::kill(pid_, sig);
}

std::string Child::output() const { return slurp(log_); }

// Failures are reported with EXPECT, because a constructor cannot return early from the test.
DemoDatabase::DemoDatabase(int students) : dir_(freshDir()) {
  Outcome init = run({serverBin(), "init-demo", "--db", url(), "--students", std::to_string(students)});
  EXPECT_EQ(init.code, 0) << init.out;
  Outcome prep = run({benchBin(), "prepare", "--db", url(), "--students", std::to_string(students)},
                     {{"QZV_BENCH_PASSWORD", kBenchPassword}});
  EXPECT_EQ(prep.code, 0) << prep.out;
}

DemoDatabase::~DemoDatabase() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string DemoDatabase::scalar(const std::string& sql) const { return scalarIn(file(), sql); }

// Empty when the file does not open, the statement fails, there is no row, or the first column is
// NULL. The 5 s busy timeout lets a read wait out a running server's writes.
std::string scalarIn(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string v;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return v;
}

ServerProcess::ServerProcess(const DemoDatabase& db, const std::string& extraSettings)
    : ServerProcess(db.dir(), db.url(), extraSettings) {}

// The static counter gives each server its own settings and log file, so two servers can share one
// folder. Port 0 lets the system choose, and the chosen ports are read from the log.
ServerProcess::ServerProcess(const fs::path& dir, const std::string& url, const std::string& extraSettings) {
  static int n = 0;
  const std::string name = "server" + std::to_string(++n);
  const fs::path conf = dir / (name + ".conf");
  {
    std::ofstream out(conf);
    out << slurp(fs::path(sourceDir()) / "config" / "bench-server.conf") << "\n" << extraSettings << "\n";
  }
  child_ = std::make_unique<Child>(std::vector<std::string>{serverBin(), "serve", "--settings", conf.string(), "--db",
                                                            url, "--listen", "127.0.0.1:0", "--metrics-listen",
                                                            "127.0.0.1:0"},
                                   dir / (name + ".log"));
  std::smatch m;
  // Up to 300 polls of 50 ms, about 15 s, ending early if the server exits.
  for (int i = 0; i < 300 && child_->running(); ++i) {
    const std::string out = child_->output();
    if (std::regex_search(out, m, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) {
      port_ = std::stoi(m[1]);
      if (std::regex_search(out, m, std::regex("metrics on 127\\.0\\.0\\.1:(\\d+)"))) metricsPort_ = std::stoi(m[1]);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "the server did not start: " << child_->output();
}

// HTTP/1.0 makes the server close the connection after its answer, so recv returning 0 ends the
// loop. Each poll waits at most 5 s. Only the body of a 200 answer is returned.
std::string scrape(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string resp;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req = "GET /metrics HTTP/1.0\r\nHost: localhost\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
      char buf[8192];
      for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        resp.append(buf, static_cast<size_t>(n));
      }
    }
  }
  ::close(fd);
  if (resp.rfind("HTTP/1.0 200", 0) != 0) return {};
  size_t body = resp.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : resp.substr(body + 4);
}

// Calls the health service through a generic stub with raw protobuf bytes. The callback fulfils
// the promise, and get() blocks until the call ends.
int healthStatus(int port) {
  auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
  grpc::GenericStub stub(channel);
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
  // HealthCheckRequest{service: ""} is the empty message.
  grpc::Slice empty;
  grpc::ByteBuffer request(&empty, 1), response;
  std::promise<grpc::Status> done;
  stub.UnaryCall(&ctx, "/grpc.health.v1.Health/Check", grpc::StubOptions(), &request, &response,
                 [&done](grpc::Status s) { done.set_value(s); });
  grpc::Status s = done.get_future().get();
  if (!s.ok()) return -1;
  std::vector<grpc::Slice> slices;
  if (!response.Dump(&slices).ok()) return -1;
  std::string bytes;
  for (const auto& sl : slices) bytes.append(reinterpret_cast<const char*>(sl.begin()), sl.size());
  // HealthCheckResponse{status = 1}: field 1, varint.
  if (bytes.size() == 2 && bytes[0] == 0x08) return bytes[1];
  // An empty body is a message with every field at its default, which is status 0.
  return bytes.empty() ? 0 : -1;
}

std::vector<std::string> rushArgs(int port, const DemoDatabase& db, int students, int sections, int concurrency) {
  return rushArgs(port, db.url(), students, sections, concurrency);
}

std::vector<std::string> rushArgs(int port, const std::string& dbUrl, int students, int sections, int concurrency) {
  return {benchBin(),         "rush",       "--students",         std::to_string(students), "--sections-per-student",
          std::to_string(sections), "--concurrency", std::to_string(concurrency), "--server",
          "127.0.0.1:" + std::to_string(port), "--db", dbUrl};
}

// Binds port 0 and reads back what the system assigned. The socket is closed, so another process
// could take the port before the caller binds it.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// dir_ is created before freePort runs, because members initialise in declaration order.
PostgresDemo::PostgresDemo(int students) : dir_(freshDir()), port_(freePort()) {
  const std::string cluster = sourceDir() + "/bench/postgres-cluster";
  // The cluster's folder is the postgres user's when the tests run as root.
  fs::permissions(dir_, fs::perms::all);
  Outcome start = run({"/bin/bash", cluster, "start", (dir_ / "pg").string()},
                      {{"QZV_BENCH_PG_PORT", std::to_string(port_)}});
  EXPECT_EQ(start.code, 0) << start.out;
  std::istringstream lines(start.out);
  // The cluster script's line beginning "postgresql:" is taken as the URL; if there are several,
  // the last one wins.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("postgresql:", 0) == 0) url_ = line;
  EXPECT_FALSE(url_.empty()) << start.out;
  Outcome init = run({serverBin(), "init-demo", "--db", url_, "--students", std::to_string(students)});
  EXPECT_EQ(init.code, 0) << init.out;
  Outcome prep = run({benchBin(), "prepare", "--db", url_, "--students", std::to_string(students)},
                     {{"QZV_BENCH_PASSWORD", kBenchPassword}});
  EXPECT_EQ(prep.code, 0) << prep.out;
}

PostgresDemo::~PostgresDemo() {
  // Closes the store's connection before the cluster is stopped underneath it.
  db_.reset();
  run({"/bin/bash", sourceDir() + "/bench/postgres-cluster", "stop", (dir_ / "pg").string()},
      {{"QZV_BENCH_PG_PORT", std::to_string(port_)}});
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string PostgresDemo::scalar(const std::string& sql) {
  std::string v;
  // The database is opened on the first query and kept for later ones.
  if (!db_) db_ = store::openDatabase(url_);
  db_->read([&](store::Connection& c) {
    ResultSet r = c.query(sql);
    if (!r.rows.empty() && !r.rows[0].empty()) v = displayText(r.rows[0][0]);
  });
  return v;
}

Balancer::Balancer(const fs::path& dir, const std::vector<int>& serverPorts) {
  // The sample configuration with this test's servers in its upstream and
  // its port; the rest (time-outs, headers, passive checks) as shipped.
  std::string site = slurp(fs::path(sourceDir()) / "packaging" / "nginx" / "qzv-balancer.conf");
  std::string servers;
  // max_fails=1 with fail_timeout=10s means a single failed attempt takes a server out of the
  // upstream for 10 s.
  for (int p : serverPorts) servers += "    server 127.0.0.1:" + std::to_string(p) + " max_fails=1 fail_timeout=10s;\n";
  // Replaces the whole run of sample upstream server lines with this test's servers.
  site = std::regex_replace(site, std::regex("( *server 10\\.0\\.0\\.\\d+:3042[^\\n]*\\n)+"), servers);
  port_ = freePort();
  // The shipped listen line becomes loopback on a free port.
  site = std::regex_replace(site, std::regex("listen 3042 http2;"), "listen 127.0.0.1:" + std::to_string(port_) + " http2;");
  static int n = 0;
  const fs::path prefix = dir / ("nginx" + std::to_string(++n));
  fs::create_directories(prefix / "logs");
  {
    std::ofstream conf(prefix / "nginx.conf");
    // One process, no workers: killing it (a failed test's clean-up) leaves
    // nothing behind.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << (prefix / "nginx.pid").string() << ";\nerror_log "
         << (prefix / "logs" / "error.log").string() << " warn;\nevents { worker_connections 512; }\nhttp {\n"
         << "  access_log off;\n";
    // Temp folders sit under the prefix, so nginx never needs its default system paths.
    for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
      conf << "  " << t << "_temp_path " << (prefix / (std::string(t) + "_temp")).string() << ";\n";
    conf << site << "\n}\n";
  }
  child_ = std::make_unique<Child>(std::vector<std::string>{"/usr/sbin/nginx", "-p", prefix.string(), "-c",
                                                            (prefix / "nginx.conf").string(), "-e",
                                                            (prefix / "logs" / "error.log").string()},
                                   prefix / "nginx.out");
  // Up once it accepts connections.
  for (int i = 0; i < 200 && child_->running(); ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (up) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ADD_FAILURE() << "nginx did not start: " << child_->output() << slurp(prefix / "logs" / "error.log");
}

// SIGTERM with a 10 s wait. If nginx is still running after that, Child's destructor kills it.
Balancer::~Balancer() {
  child_->signal(SIGTERM);
  child_->wait(std::chrono::seconds(10));
}

}  // namespace qzv::ops
