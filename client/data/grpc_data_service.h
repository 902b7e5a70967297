#pragma once
// The data service over gRPC: one channel to the application server, the
// session opened with the day's scrambled credentials, the session token
// sent with every later call. Safe to call from several threads: every call
// has its own context; only the token is shared, under a lock.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "client/data/data_service.h"

namespace grpc {
class Channel;
}

namespace qzv::client {

struct ConnectionSettings {
  // One server or balancer ("name" or "address", the port below unless it
  // says "host:port"), or a comma-separated list of IP addresses that the
  // client balances over itself.
  QString host = QStringLiteral("127.0.0.1");
  int port = 3042;
  std::chrono::milliseconds deadline{30'000};
  // Uploads and downloads of documents and videos.
  std::chrono::milliseconds fileDeadline{600'000};
  // The longest a password check waits in the server's queue (the server's
  // bound); such a call's deadline is this plus `deadline`.
  std::chrono::milliseconds turnWait{600'000};
  int maxMessageBytes = 256 * 1024 * 1024;
  // Empty: the program's own version.
  QString clientVersion;
  // TLS to the server; the PEM roots to trust, empty for the system's.
  bool useTls = false;
  QByteArray rootCertificates;
};

class GrpcDataService : public DataService {
 public:
  explicit GrpcDataService(ConnectionSettings settings);
  ~GrpcDataService() override;

  const ConnectionSettings& settings() const { return settings_; }
  bool hasSession() const;
  // Calls sent again after UNAVAILABLE (see afterUnavailable).
  int resends() const;

  // Opens the session with the built-in connection texts scrambled for
  // today's local date.
  void openSession() override;
  // The same with given credential texts (already scrambled).
  void openSession(const QString& user, const QString& password);
  void closeSession() override;

  ResultSet open(const QString& commandText, const std::optional<QByteArray>& para = std::nullopt,
                 const QString& dataset = {}, OpenOptions options = {}) override;
  // Over OpenInTurn; a server without it is asked with Open.
  ResultSet openInTurn(const QString& commandText, const QString& dataset, const TurnProgress& progress,
                       CallCancel& cancel) override;
  int applyUpdates(const UpdateBatch& batch) override;
  void SendIPHostname(const QString& IP, const QString& HostName) override;
  int64_t Connect(const QString& BoardID, const QString& Mac, const QString& Host, const QString& IP) override;
  void DisConnect(int64_t ID, const QString& BoardID, const QString& Mac) override;
  QString EchoString(const QString& Value) override;
  QString ReverseString(const QString& Value) override;

 private:
  struct Impl;
  ConnectionSettings settings_;
  std::unique_ptr<Impl> impl_;
};

// The gRPC target of the setting: one "host:port", or for a list of
// addresses "ipv4:a:p,b:p" (or ipv6:) balanced round robin. Throws
// DataError for a list with a name in it.
struct ServerTarget {
  std::string target;
  bool balanced = false;
};
ServerTarget serverTarget(const QString& host, int port);

// The day's scrambled connection user and password texts (Base64).
QString scrambledConnectionUser();
QString scrambledConnectionPassword();

}  // namespace qzv::client
