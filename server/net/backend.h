#pragma once
// What the gRPC service asks of the server's inner layers. The service only
// translates the wire and guards the bound of work in flight; sessions,
// rights and statements live behind this interface.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/value.h"

namespace qzv::net {

// A failure that reaches the client as a status with this text.
class ServiceError : public std::runtime_error {
 public:
  enum class Kind { Unauthenticated, InvalidArgument, PermissionDenied, FailedPrecondition, NotFound, Busy, Internal };
  ServiceError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct ClientInfo {
  std::string peer;  // transport address of the caller
};

struct RowUpdate {
  std::vector<std::string> names;
  std::vector<Value> values;
  Row original;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Checks the day's credentials and answers a new session token.
  virtual std::string openSession(const std::string& user, const std::string& password,
                                  const std::string& clientVersion, const ClientInfo& client) = 0;
  virtual void closeSession(const std::string& token) = 0;
  virtual void sendIPHostname(const std::string& token, const std::string& ip, const std::string& hostName) = 0;
  virtual int64_t connect(const std::string& token, const std::string& boardId, const std::string& mac,
                          const std::string& host, const std::string& ip) = 0;
  virtual void disconnect(const std::string& token, int64_t id, const std::string& boardId,
                          const std::string& mac) = 0;
  virtual ResultSet open(const std::string& token, const std::string& commandText,
                         std::optional<std::string> para, const std::string& dataset) = 0;
  virtual int applyUpdates(const std::string& token, const std::string& dataset, const std::string& commandText,
                           const std::vector<Column>& columns, const std::vector<RowUpdate>& changes) = 0;
  virtual int sessionIdleSeconds() const = 0;
  // Throws Unauthenticated unless the token names a live session.
  virtual void checkSession(const std::string& token) = 0;
  // True for a statement that checks a password: it waits its turn for a
  // password slot. Called on gRPC's threads: no store work.
  virtual bool checksPassword(const std::string&) const { return false; }
  // True when a call may be tried on gRPC's own thread first, within a
  // store::NoWaitScope: the store is in this process.
  virtual bool triesAtOnce() const { return false; }
};

}  // namespace qzv::net
