#pragma once
// Per-address rates for what unauthenticated callers can make the server
// do (open sessions, be refused and audited, open student records). The
// counts live in the store ("DiaChiDem", one row per kind, address and
// minute), so every server process on one database shares each limit: a
// caller who spreads its calls over several servers gets no more.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "server/store/connection.h"

namespace grpc {
class ServerContextBase;
}

namespace qzv::net {

class AddressLimiter {
 public:
  // `perMinute` events of `kind` an address may cause in a minute (fixed
  // one-minute windows); 0 turns the limit off.
  AddressLimiter(store::Database& db, std::string kind, int perMinute);

  // Takes one event for the address: false when its minute is used up.
  // One upsert, by the table's key.
  bool take(const std::string& address);
  // True when the address has no event left, without taking one. One
  // read by the table's key.
  bool exhausted(const std::string& address);
  // The same for a count of this minute read with other rows.
  bool exhaustedBy(const std::string& address, int64_t count) const {
    return perMinute_ > 0 && !address.empty() && count >= perMinute_;
  }

  int perMinute() const { return perMinute_; }
  const std::string& kind() const { return kind_; }
  // The current window: minutes since the epoch.
  int64_t minute() const;

  // Injectable for tests.
  std::chrono::system_clock::time_point (*clock)() = &std::chrono::system_clock::now;

 private:
  store::Database& db_;
  const std::string kind_;
  const int perMinute_;
};

// The kinds the server counts.
inline constexpr char kSessionsKind[] = "session";
inline constexpr char kRefusalsKind[] = "refusal";
inline constexpr char kStudentOpensKind[] = "student";

// Deletes the counts of windows before the previous minute; the server
// calls it on its purge timer. Answers the rows deleted.
int purgeAddressCounts(store::Database& db, int64_t currentMinute);

// The host part of a gRPC peer text ("ipv4:1.2.3.4:5678" -> "1.2.3.4",
// "ipv6:[::1]:5678" -> "::1").
std::string peerAddress(const std::string& peer);

// The caller's address for the limits: the transport peer, or, when the
// peer is one of the configured balancers, the address it forwarded
// (`forwarded`: its x-real-ip header). A header from anyone else is never
// read; a forwarded text that is not an address is ignored.
std::string clientAddress(const std::string& peer, const std::string& forwarded,
                          const std::vector<std::string>& trustedProxies);

// The same for a call: its peer and its x-real-ip metadata.
std::string callerAddress(const grpc::ServerContextBase& ctx, const std::vector<std::string>& trustedProxies);

// True for loopback listen addresses (127.x, ::1, localhost).
bool isLoopbackListen(const std::string& listen);

}  // namespace qzv::net
