/*
 * Counts events per kind, address and minute in the "DiaChiDem" table and turns those counts into
 * limits, and works out the address a call is counted under. take() upserts and compares the new
 * count with perMinute_, exhausted() only reads, and purgeAddressCounts() drops old windows.
 * peerAddress() and clientAddress() turn a gRPC peer text, and a forwarded header from a listed
 * proxy, into that address.
 */
#include "server/net/rate_limit.h"

#include <grpcpp/server_context.h>

#include <algorithm>
#include <functional>

#include "server/procs/result.h"

namespace qzv::net {

AddressLimiter::AddressLimiter(store::Database& db, std::string kind, int perMinute)
    : db_(db), kind_(std::move(kind)), perMinute_(perMinute) {}

// Whole minutes since the epoch of clock(): every row of one window shares this value, so a window
// resets on the minute boundary, not a minute after the first event.
int64_t AddressLimiter::minute() const {
  return std::chrono::duration_cast<std::chrono::minutes>(clock().time_since_epoch()).count();
}

bool AddressLimiter::take(const std::string& address) {
  // Sessions opened in-process (the operator's tools) have no address.
  if (perMinute_ <= 0 || address.empty()) return true;
  int64_t n = 0;
  // One statement needs no transaction around it: on PostgreSQL it runs on
  // its own (read committed), so callers racing for one address's row wait
  // for it in turn instead of failing to serialize and starting over.
  auto once = [this](const std::function<void(store::Connection&)>& work) {
    if (db_.dialect() == store::Dialect::Postgres) db_.read(work);
    else db_.write(work);
  };
  once([&](store::Connection& c) {
    n = procs::toInt(procs::rawQuery(c,
                                     "INSERT INTO \"DiaChiDem\" (\"Loai\", \"DiaChi\", \"Phut\", \"SoLan\") "
                                     "VALUES (?, ?, ?, 1) ON CONFLICT (\"Loai\", \"DiaChi\", \"Phut\") DO UPDATE "
                                     "SET \"SoLan\" = \"DiaChiDem\".\"SoLan\" + 1 RETURNING \"SoLan\"",
                                     {Value::text(kind_), Value::text(address), Value::integer(minute())})
                         .rows.at(0)
                         .at(0));
  });
  // The upsert returns the count including this event: with perMinute_ 3, the third call gets 3
  // and passes, and the fourth gets 4 and is refused.
  return n <= perMinute_;
}

bool AddressLimiter::exhausted(const std::string& address) {
  // exhaustedBy with the full count is false only when the limit is off or the address empty, and
  // then the read is skipped.
  if (!exhaustedBy(address, perMinute_)) return false;
  int64_t n = 0;
  db_.lookup([&](store::Connection& c) {
    ResultSet r = procs::rawQuery(
        c, "SELECT \"SoLan\" FROM \"DiaChiDem\" WHERE \"Loai\" = ? AND \"DiaChi\" = ? AND \"Phut\" = ?",
        {Value::text(kind_), Value::text(address), Value::integer(minute())});
    // No row yet means no events this minute, so n stays 0.
    if (!r.rows.empty()) n = procs::toInt(r.rows[0][0]);
  });
  return exhaustedBy(address, n);
}

int purgeAddressCounts(store::Database& db, int64_t currentMinute) {
  int64_t n = 0;
  db.write([&](store::Connection& c) {
    // Keeps the current and the previous minute: at minute 1000, rows with Phut below 999 go.
    n = procs::execute(c, "DELETE FROM \"DiaChiDem\" WHERE \"Phut\" < ?", {Value::integer(currentMinute - 1)});
  });
  return static_cast<int>(n);
}

std::string peerAddress(const std::string& peer) {
  std::string p = peer;
  if (auto colon = p.find(':'); colon != std::string::npos && (p.rfind("ipv4:", 0) == 0 || p.rfind("ipv6:", 0) == 0))
    p = p.substr(colon + 1);
  if (!p.empty() && p.front() == '[') {
    auto close = p.find(']');
    return close == std::string::npos ? p : p.substr(1, close - 1);
  }
  // Exactly one colon means IPv4 with a port, cut at the colon; bare IPv6 text, with several
  // colons, is kept whole.
  if (std::count(p.begin(), p.end(), ':') == 1) return p.substr(0, p.find(':'));
  return p;
}

namespace {

// An IPv4 or IPv6 address text: digits, hexadecimal letters, dots and
// colons only, as short as an address can be written.
bool looksLikeAddress(const std::string& a) {
  if (a.empty() || a.size() > 45) return false;
  return std::all_of(a.begin(), a.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
  });
}

}  // namespace

std::string clientAddress(const std::string& peer, const std::string& forwarded,
                          const std::vector<std::string>& trustedProxies) {
  const std::string address = peerAddress(peer);
  if (forwarded.empty() || std::find(trustedProxies.begin(), trustedProxies.end(), address) == trustedProxies.end())
    return address;
  return looksLikeAddress(forwarded) ? forwarded : address;
}

std::string callerAddress(const grpc::ServerContextBase& ctx, const std::vector<std::string>& trustedProxies) {
  const auto& md = ctx.client_metadata();
  auto fwd = md.find("x-real-ip");
  return clientAddress(ctx.peer(),
                       fwd == md.end() ? std::string() : std::string(fwd->second.data(), fwd->second.size()),
                       trustedProxies);
}

bool isLoopbackListen(const std::string& listen) {
  std::string host = listen;
  if (!host.empty() && host.front() == '[') {
    host = host.substr(1, host.find(']') - 1);
  } else if (auto colon = host.rfind(':'); colon != std::string::npos && std::count(host.begin(), host.end(), ':') == 1) {
    host = host.substr(0, colon);
  }
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace qzv::net
