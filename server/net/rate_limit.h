#pragma once
// Per-address rates for what unauthenticated callers can make the server
// do (open sessions, be refused and audited, open student records). Token
// buckets in this process's memory; the number of addresses kept is
// bounded, the oldest are forgotten first.

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qzv::net {

class AddressLimiter {
 public:
  // `perMinute` events an address may cause in a minute, in bursts of up
  // to that many; 0 turns the limit off.
  explicit AddressLimiter(int perMinute, std::size_t maxAddresses = 100000);

  // Takes one event for the address: false when its bucket is empty.
  bool take(const std::string& address);
  // True when the address has no event left, without taking one.
  bool exhausted(const std::string& address);

  // Injectable for tests.
  std::chrono::steady_clock::time_point (*clock)() = &std::chrono::steady_clock::now;

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point updated;
    std::list<std::string>::iterator order;
  };
  Bucket& bucket(const std::string& address);

  const int perMinute_;
  const std::size_t maxAddresses_;
  std::mutex m_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::list<std::string> order_;  // least recently used first
};

// The host part of a gRPC peer text ("ipv4:1.2.3.4:5678" -> "1.2.3.4",
// "ipv6:[::1]:5678" -> "::1").
std::string peerAddress(const std::string& peer);

// True for loopback listen addresses (127.x, ::1, localhost).
bool isLoopbackListen(const std::string& listen);

}  // namespace qzv::net
