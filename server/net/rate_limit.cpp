#include "server/net/rate_limit.h"

#include <algorithm>

namespace qzv::net {

AddressLimiter::AddressLimiter(int perMinute, std::size_t maxAddresses)
    : perMinute_(perMinute), maxAddresses_(std::max<std::size_t>(maxAddresses, 1)) {}

AddressLimiter::Bucket& AddressLimiter::bucket(const std::string& address) {
  auto now = clock();
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxAddresses_) {
      buckets_.erase(order_.front());
      order_.pop_front();
    }
    order_.push_back(address);
    it = buckets_.emplace(address, Bucket{static_cast<double>(perMinute_), now, std::prev(order_.end())}).first;
    return it->second;
  }
  Bucket& b = it->second;
  order_.splice(order_.end(), order_, b.order);
  double minutes = std::chrono::duration<double>(now - b.updated).count() / 60.0;
  b.tokens = std::min<double>(perMinute_, b.tokens + minutes * perMinute_);
  b.updated = now;
  return b;
}

bool AddressLimiter::take(const std::string& address) {
  if (perMinute_ <= 0) return true;
  std::lock_guard lock(m_);
  Bucket& b = bucket(address);
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

bool AddressLimiter::exhausted(const std::string& address) {
  if (perMinute_ <= 0) return false;
  std::lock_guard lock(m_);
  return bucket(address).tokens < 1.0;
}

std::string peerAddress(const std::string& peer) {
  std::string p = peer;
  if (auto colon = p.find(':'); colon != std::string::npos && (p.rfind("ipv4:", 0) == 0 || p.rfind("ipv6:", 0) == 0))
    p = p.substr(colon + 1);
  if (!p.empty() && p.front() == '[') {
    auto close = p.find(']');
    return close == std::string::npos ? p : p.substr(1, close - 1);
  }
  if (std::count(p.begin(), p.end(), ':') == 1) return p.substr(0, p.find(':'));
  return p;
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
