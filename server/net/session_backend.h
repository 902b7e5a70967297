#pragma once
// Sessions, machines and runs kept in the store, statements run through the
// server's pipeline. Any number of processes may serve one client: nothing
// about a session lives in memory between calls.

#include <functional>
#include <optional>
#include <string>

#include "common/scramble.h"
#include "server/catalog/context.h"
#include "server/net/backend.h"
#include "server/net/rate_limit.h"
#include "server/net/server_settings.h"
#include "server/store/connection.h"

namespace qzv::net {

using BatchRunner =
    std::function<ResultSet(const std::string& text, std::optional<std::string> para, catalog::ExecContext&)>;

class SessionBackend : public Backend {
 public:
  SessionBackend(store::Database& db, ServerSettings settings, BatchRunner run);

  // Clocks, injectable for tests.
  std::function<Date()> today = localToday;
  std::function<DateTime()> now = catalog::systemNow;
  // Tells the statements that check a password (the engine's declarations).
  std::function<bool(const std::string&)> passwordStatement;

  std::string openSession(const std::string& user, const std::string& password, const std::string& clientVersion,
                          const ClientInfo& client) override;
  void closeSession(const std::string& token) override;
  void sendIPHostname(const std::string& token, const std::string& ip, const std::string& hostName) override;
  int64_t connect(const std::string& token, const std::string& boardId, const std::string& mac,
                  const std::string& host, const std::string& ip) override;
  void disconnect(const std::string& token, int64_t id, const std::string& boardId, const std::string& mac) override;
  ResultSet open(const std::string& token, const std::string& commandText, std::optional<std::string> para,
                 const std::string& dataset) override;
  int applyUpdates(const std::string& token, const std::string& dataset, const std::string& commandText,
                   const std::vector<Column>& columns, const std::vector<RowUpdate>& changes) override;
  int sessionIdleSeconds() const override { return settings_.sessionIdleSeconds; }
  void checkSession(const std::string& token) override { load(token); }
  bool triesAtOnce() const override { return db_.inProcess(); }
  bool checksPassword(const std::string& commandText) const override {
    return passwordStatement && passwordStatement(commandText);
  }

  // Deletes sessions idle past the limit, and per-address counts of past
  // minutes; the server calls it on a timer.
  int purgeExpired();

  // Writes one refusal to the audit trail.
  void audit(const std::string& tokenHash, const catalog::SessionState& s, std::string_view kind,
             std::string_view detail);

 private:
  catalog::SessionState load(const std::string& token);
  void save(const catalog::SessionState& before, const catalog::SessionState& after);

  store::Database& db_;
  ServerSettings settings_;
  BatchRunner run_;
  AddressLimiter sessions_;
  AddressLimiter refusals_;
  AddressLimiter studentOpens_;
};

// SHA-256 of a token, hexadecimal: the only form of it the store keeps.
std::string tokenHash(const std::string& token);

}  // namespace qzv::net
