#pragma once
// A real qzv-server as an operator runs it: child processes, files, the
// command line. Paths come from the build (QZV_SERVER_BIN, QZV_BENCH_BIN,
// QZV_SOURCE_DIR).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "server/store/connection.h"

namespace qzv::ops {

struct Outcome {
  int code = -1;
  std::string out;
};

// Runs a program to its end (stdout and stderr together).
Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});

// A child process with its output in a file.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::filesystem::path& log,
        const std::map<std::string, std::string>& env = {});
  ~Child();
  // Waits for the child's end; -1 when it did not end in time.
  int wait(std::chrono::seconds limit);
  bool running();
  void signal(int sig);
  std::string output() const;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int status_ = -1;
  std::filesystem::path log_;
};

std::string serverBin();
std::string benchBin();
std::string sourceDir();
inline const char* kBenchPassword = "Ban#Ghe-2026";

// First column of the first row of `sql` in a SQLite file, as text.
std::string scalarIn(const std::filesystem::path& file, const std::string& sql);

// A fresh demo database whose first `students` students sign in with
// kBenchPassword, in its own folder.
class DemoDatabase {
 public:
  explicit DemoDatabase(int students);
  ~DemoDatabase();
  std::filesystem::path dir() const { return dir_; }
  std::string url() const { return "sqlite:" + (dir_ / "d.db").string(); }
  std::filesystem::path file() const { return dir_ / "d.db"; }
  // First column of the first row, as text.
  std::string scalar(const std::string& sql) const;

 private:
  std::filesystem::path dir_;
};

// A throw-away PostgreSQL cluster from bench/postgres-cluster on a free
// port, with a demo database whose first `students` students sign in with
// kBenchPassword.
class PostgresDemo {
 public:
  explicit PostgresDemo(int students);
  ~PostgresDemo();
  std::filesystem::path dir() const { return dir_; }
  const std::string& url() const { return url_; }
  // First column of the first row, as text.
  std::string scalar(const std::string& sql);

 private:
  std::filesystem::path dir_;
  std::string url_;
  int port_ = 0;
  std::unique_ptr<store::Database> db_;
};

// nginx as the operator's balancer (packaging/nginx/qzv-balancer.conf with
// these servers as its upstream), run as this user with its own prefix in
// `dir`, in the foreground.
class Balancer {
 public:
  Balancer(const std::filesystem::path& dir, const std::vector<int>& serverPorts);
  // Stops nginx as an operator does (its workers end with it).
  ~Balancer();
  int port() const { return port_; }
  Child& child() { return *child_; }

 private:
  std::unique_ptr<Child> child_;
  int port_ = 0;
};

// A free loopback TCP port.
int freePort();

// qzv-server serve on free loopback ports with the bench's settings plus
// `extraSettings` lines.
class ServerProcess {
 public:
  ServerProcess(const DemoDatabase& db, const std::string& extraSettings = "");
  // The same on a database at `url`, its files in `dir`.
  ServerProcess(const std::filesystem::path& dir, const std::string& url, const std::string& extraSettings = "");
  int port() const { return port_; }
  int metricsPort() const { return metricsPort_; }
  Child& child() { return *child_; }

 private:
  std::unique_ptr<Child> child_;
  int port_ = 0, metricsPort_ = 0;
};

// GET /metrics; empty on failure.
std::string scrape(int port);
// The grpc.health.v1 status of the whole server: 1 SERVING, 2 NOT_SERVING,
// -1 when the call failed.
int healthStatus(int port);

// A rush of `students` students with `sections` sections each, checked
// against the database at its end (run it with benchEnv()).
std::vector<std::string> rushArgs(int port, const DemoDatabase& db, int students, int sections, int concurrency);
std::vector<std::string> rushArgs(int port, const std::string& dbUrl, int students, int sections, int concurrency);

inline std::map<std::string, std::string> benchEnv() { return {{"QZV_BENCH_PASSWORD", kBenchPassword}}; }

}  // namespace qzv::ops
