// A throw-away PostgreSQL cluster for the tests: initdb in a temporary
// folder, the server on a free port with its socket in that folder, one new
// database per fresh test database, everything removed at exit.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>

#include "server/store/support/backends.h"

namespace qzv::store::testing {
namespace fs = std::filesystem;
namespace {

// Returns the first bin folder that holds both initdb and pg_ctl, trying 17 first and 13 last. An
// empty result becomes the constructor's error.
std::string findBin() {
  for (const char* v : {"17", "16", "15", "14", "13"}) {
    std::string dir = std::string("/usr/lib/postgresql/") + v + "/bin";
    if (fs::exists(dir + "/initdb") && fs::exists(dir + "/pg_ctl")) return dir;
  }
  return {};
}

// Binds loopback to port 0 so the kernel picks a port, reads the port back, then closes the socket
// so the server can take it. Returns 0 if bind or getsockname fails.
int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// Made once by cluster(). Each failing step sets error_ and returns early, leaving started_ false.
// The destructor stops the server only when started_ is set, and removes the folder whenever one
// was made.
class Cluster {
 public:
  Cluster() {
    bin_ = findBin();
    if (bin_.empty()) {
      error_ = "no PostgreSQL server binaries (initdb, pg_ctl) under /usr/lib/postgresql (scripts/setup installs them)";
      return;
    }
    // This per-pid folder, cleared first, holds the data directory, both logs and the server's
    // socket.
    dir_ = (fs::temp_directory_path() / ("qzv-pg-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // initdb refuses to run as root: run the server tools as postgres then.
    if (::geteuid() == 0) {
      passwd* pw = ::getpwnam("postgres");
      if (!pw) {
        error_ = "running as root and no postgres user to run initdb as";
        return;
      }
      if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        error_ = "cannot hand " + dir_ + " to the postgres user";
        return;
      }
      // run() puts this prefix before every command, so initdb and both pg_ctl calls run as
      // postgres once the folder is theirs.
      as_ = "runuser -u postgres -- ";
    }
    port_ = freePort();
    // Trust authentication for user postgres means url() needs no password. The command's output
    // goes to initdb.log, which the error message names.
    if (!run(bin_ + "/initdb -D '" + dir_ + "/data' -A trust -U postgres -E UTF8 --locale=C --no-sync > '" + dir_ +
             "/initdb.log' 2>&1")) {
      error_ = "initdb failed (see " + dir_ + "/initdb.log)";
      return;
    }
    // An empty listen_addresses turns off TCP, so clients connect only through the socket in the
    // -k folder; port_ still names that socket. The sync settings are off for speed.
    std::string opts = "-p " + std::to_string(port_) + " -k " + dir_ +
                       " -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off "
                       "-c max_connections=300 -c shared_buffers=64MB";
    // -w with -t 60 waits up to 60 seconds for the server to accept connections, so success means
    // it is ready.
    if (!run(bin_ + "/pg_ctl -D '" + dir_ + "/data' -o \"" + opts + "\" -l '" + dir_ + "/server.log' -w -t 60 start > /dev/null 2>&1")) {
      error_ = "the PostgreSQL server did not start (see " + dir_ + "/server.log)";
      return;
    }
    started_ = true;
  }

  ~Cluster() {
    // Immediate mode skips a clean shutdown; the folder is deleted right after.
    if (started_) run(bin_ + "/pg_ctl -D '" + dir_ + "/data' -m immediate -w stop > /dev/null 2>&1");
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  bool ok() const { return started_; }
  const std::string& error() const { return error_; }
  std::string url(const std::string& db) const {
    // A host that is a folder path points the client at the Unix socket there. For example,
    // url("qzv_test_1") opens database qzv_test_1 as user postgres.
    return "postgresql:///" + db + "?host=" + dir_ + "&port=" + std::to_string(port_) + "&user=postgres";
  }

 private:
  // True only when std::system reports exit status 0.
  bool run(const std::string& cmd) const { return std::system((as_ + cmd).c_str()) == 0; }

  std::string bin_, dir_, as_, error_;
  int port_ = 0;
  bool started_ = false;
};

Cluster& cluster() {
  // The cluster starts on the first PostgreSQL request, so a run that uses only SQLite never
  // starts it. It is stopped at exit.
  static Cluster c;
  return c;
}

}  // namespace

std::string& lastUrlSlot();

std::unique_ptr<Database> freshPostgres(std::string& dbError, const DatabaseOptions& options) {
  Cluster& c = cluster();
  if (!c.ok()) {
    // scripts/setup installs PostgreSQL: a cluster that cannot start fails
    // the test (the caller then stops it), never skips it.
    ADD_FAILURE() << c.error();
    dbError = c.error();
    return nullptr;
  }
  static std::atomic<int> n{0};
  // The counter gives the names qzv_test_1, qzv_test_2 and so on. The mutex lets only one thread
  // at a time run CREATE DATABASE through an admin connection.
  static std::mutex m;
  std::string name = "qzv_test_" + std::to_string(++n);
  {
    std::lock_guard<std::mutex> lock(m);
    // A short-lived connection to the built-in postgres database, with no readers and a pool of
    // one, closed at the end of the block.
    auto admin = openDatabase(c.url("postgres"), DatabaseOptions{.readers = 0, .pool = 1});
    admin->read([&](Connection& conn) { conn.executeScript("CREATE DATABASE " + name); });
  }
  // Set before opening, so lastUrl names the new database.
  lastUrlSlot() = c.url(name);
  return openDatabase(c.url(name), options);
}

}  // namespace qzv::store::testing
