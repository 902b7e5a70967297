#pragma once
// A real qzv-server on a free loopback port over a fresh demo database, as a
// child process for one test executable.

#include <memory>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qzv::e2e {

class DemoServer {
 public:
  // Makes the demo database and starts the server; throws std::runtime_error
  // with the server's output when it does not come up. With `smtpPort` the
  // server mails to that loopback port instead of the demo's.
  explicit DemoServer(int smtpPort = 0);
  ~DemoServer();

  int port() const { return port_; }
  QString databasePath() const { return dir_.filePath("demo.db"); }
  // Runs one SQL query on the database file and answers the first column
  // of each row, as text.
  QStringList query(const QString& sql) const;
  // Runs one SQL statement that changes the database (a test's setup).
  void exec(const QString& sql) const;

 private:
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

// The server program and the source tree (for config/): the build's, unless
// the environment variables QZV_SERVER_BIN and QZV_SOURCE_DIR say otherwise.
QString serverProgram();
QString sourceDir();

}  // namespace qzv::e2e
