/*
 * Builds a demo database in a temporary folder with the server program's init-demo command, then
 * starts that program's serve command on it as a child process and reads its output until the
 * listening line names the port. The constructor throws with the collected output when either step
 * fails. The destructor asks the process to end and kills it after ten seconds. query and exec
 * open the same database file directly through SQLite, read-only or read-write, so a test can read
 * or change what the server stores.
 */
#include "demo_server.h"

#include <sqlite3.h>

#include <stdexcept>

#include <QDeadlineTimer>
#include <QProcessEnvironment>

namespace qzv::e2e {
namespace {

// Waits up to two minutes; a timeout, a crash or a nonzero exit throws with the command line and
// the merged output.
void run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error((program + " " + args.join(' ') + " failed:\n" + p.readAll()).toStdString());
}

}  // namespace

// Each falls back to the path built in under the same name when that environment variable is
// unset.
QString serverProgram() { return qEnvironmentVariable("QZV_SERVER_BIN", QStringLiteral(QZV_SERVER_BIN)); }
QString sourceDir() { return qEnvironmentVariable("QZV_SOURCE_DIR", QStringLiteral(QZV_SOURCE_DIR)); }

DemoServer::DemoServer(int smtpPort) {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  const QString db = QStringLiteral("sqlite:") + databasePath();
  run(serverProgram(), {"init-demo", "--db", db, "--students", "40", "--seed", "1"});
  // Only a positive port is passed on, as QZV_SMTP_PORT; otherwise the child inherits the
  // environment unchanged.
  if (smtpPort > 0) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QZV_SMTP_PORT"), QString::number(smtpPort));
    process_.setProcessEnvironment(env);
  }
  // Port 0: the server binds a free one and names it on its first line.
  process_.start(serverProgram(), {"serve", "--settings", sourceDir() + "/config/demo-server.conf", "--db", db,
                                   "--listen", "127.0.0.1:0"});
  if (!process_.waitForStarted(10'000)) throw std::runtime_error("qzv-server did not start");
  const QString ready = QStringLiteral("qzv-server listening on 127.0.0.1:");
  QDeadlineTimer deadline(30'000);
  QString out;
  // Reads lines as they arrive for up to 30 seconds; a listening line whose port does not parse to
  // a positive number is kept in the output and the wait goes on.
  while (!deadline.hasExpired()) {
    if (process_.canReadLine() || process_.waitForReadyRead(200)) {
      while (process_.canReadLine()) {
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        out += line + '\n';
        if (line.startsWith(ready)) {
          port_ = line.mid(ready.size()).toInt();
          if (port_ > 0) return;
        }
      }
    }
    // A server that exits early ends the wait at once rather than using up the whole deadline.
    if (process_.state() == QProcess::NotRunning) break;
  }
  process_.kill();
  process_.waitForFinished(5'000);
  throw std::runtime_error(("qzv-server serve did not come up:\n" + out + process_.readAllStandardError())
                               .toStdString());
}

DemoServer::~DemoServer() {
  process_.terminate();
  if (!process_.waitForFinished(10'000)) {
    process_.kill();
    process_.waitForFinished(5'000);
  }
}

QStringList DemoServer::query(const QString& sql) const {
  sqlite3* db = nullptr;
  QStringList out;
  if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open the demo database");
  }
  sqlite3_stmt* st = nullptr;
  // The statement must be a single query; a syntax error throws with SQLite's message after the
  // handle is closed.
  if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
    const std::string e = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error(e);
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    // Only the first column is read, and a NULL value yields the text NULL.
    const auto* t = sqlite3_column_text(st, 0);
    out << (t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QStringLiteral("NULL"));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

void DemoServer::exec(const QString& sql) const {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open the demo database");
  }
  // The server holds the file too: wait for its writes rather than fail.
  sqlite3_busy_timeout(db, 10'000);
  char* error = nullptr;
  if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string e = error ? error : "exec failed";
    sqlite3_free(error);
    sqlite3_close(db);
    throw std::runtime_error(e);
  }
  sqlite3_close(db);
}

}  // namespace qzv::e2e
