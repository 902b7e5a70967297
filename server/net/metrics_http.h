#pragma once
// The Prometheus scrape endpoint: a small HTTP/1.0 listener on its own
// port that answers GET /metrics with the registry's text. One connection
// at a time, each bounded in size and time, so a slow or hostile peer can
// delay a scrape but never reach the gRPC service.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace qzv::net {

class MetricsListener {
 public:
  // `listen` is host:port ([v6]:port); port 0 picks a free one. Throws
  // std::runtime_error when it cannot listen.
  MetricsListener(const std::string& listen, std::function<std::string()> render);
  ~MetricsListener();
  MetricsListener(const MetricsListener&) = delete;
  MetricsListener& operator=(const MetricsListener&) = delete;

  int port() const { return port_; }

 private:
  void serve();
  void answer(int fd);

  std::function<std::string()> render_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
};

}  // namespace qzv::net
