/*
 * Serves an HTTP/1.0 text endpoint on its own socket and thread. The constructor resolves and
 * binds host:port, records the bound port, makes a wake pipe and starts serve(). serve() polls the
 * listening socket and the pipe's read end, accepting and answering one connection at a time
 * through answer(). answer() reads the request head, checks method and path and sends render_()'s
 * text. The destructor writes a byte to the pipe so serve() returns, joins the thread and only
 * then closes the descriptors.
 */
#include "server/net/metrics_http.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qzv::net {
namespace {

// A head still unfinished once longer than this gets 431; the size is checked before each read, so
// up to one more 1024-byte buffer can arrive past it.
constexpr size_t kMaxRequest = 8 * 1024;
constexpr int kPeerMs = 2000;

// Writes all of data, waiting up to kPeerMs before each send; a timeout, error or closed peer
// drops the rest without a report. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void sendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kPeerMs) <= 0) return;
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Builds a whole response with Content-Length taken from body and Connection: close, since each
// connection carries one exchange.
std::string reply(const char* status, const char* type, const std::string& body) {
  return std::string("HTTP/1.0 ") + status + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

MetricsListener::MetricsListener(const std::string& listen, std::function<std::string()> render)
    : render_(std::move(render)) {
  size_t colon = listen.rfind(':');
  if (colon == std::string::npos) throw std::runtime_error("metrics: expected host:port, got '" + listen + "'");
  std::string host = listen.substr(0, colon), service = listen.substr(colon + 1);
  // Strips brackets, so "[::1]:9100" resolves host ::1; an empty host passes nullptr, which with
  // AI_PASSIVE binds the wildcard address.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* res = nullptr;
  if (int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &res); rc != 0)
    throw std::runtime_error("metrics: cannot resolve " + listen + ": " + gai_strerror(rc));
  std::string why = "no address";
  // Tries each resolved address in turn and keeps the first that both binds and listens; why holds
  // the last failure for the error text.
  for (addrinfo* a = res; a && fd_ < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 16) == 0) {
      fd_ = fd;
      break;
    }
    why = std::strerror(errno);
    ::close(fd);
  }
  ::freeaddrinfo(res);
  if (fd_ < 0) throw std::runtime_error("metrics: cannot listen on " + listen + ": " + why);
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &len);
  // Reads the port back, so a requested port 0 reports the one the kernel chose.
  port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    ::close(fd_);
    throw std::runtime_error("metrics: cannot make a pipe");
  }
  thread_ = std::thread([this] { serve(); });
}

MetricsListener::~MetricsListener() {
  if (wake_[1] >= 0) {
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
  }
  // Joined before the closes below, so serve() never polls a closed descriptor.
  if (thread_.joinable()) thread_.join();
  for (int fd : {fd_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

void MetricsListener::serve() {
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake pipe, hangup included, ends the loop.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    answer(c);
    ::close(c);
  }
}

void MetricsListener::answer(int fd) {
  std::string req;
  char buf[1024];
  while (req.find("\r\n\r\n") == std::string::npos && req.find("\n\n") == std::string::npos) {
    if (req.size() > kMaxRequest) return sendAll(fd, reply("431 Request Header Fields Too Large", "text/plain", ""));
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPeerMs) <= 0) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    req.append(buf, static_cast<size_t>(n));
  }
  // The request line "GET /metrics?x=1 HTTP/1.0" gives method "GET" and target "/metrics?x=1", and
  // the next lines cut the query to "/metrics".
  std::string line = req.substr(0, req.find_first_of("\r\n"));
  size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
  std::string method = line.substr(0, sp1);
  std::string target = sp1 == std::string::npos ? "" : line.substr(sp1 + 1, sp2 - sp1 - 1);
  target = target.substr(0, target.find('?'));
  if (method != "GET" && method != "HEAD")
    return sendAll(fd, reply("405 Method Not Allowed", "text/plain", "only GET\n"));
  if (target != "/metrics") return sendAll(fd, reply("404 Not Found", "text/plain", "see /metrics\n"));
  std::string body;
  try {
    body = render_();
  } catch (const std::exception&) {
    return sendAll(fd, reply("500 Internal Server Error", "text/plain", "metrics unavailable\n"));
  }
  std::string r = reply("200 OK", "text/plain; version=0.0.4; charset=utf-8", body);
  // HEAD keeps only the headers, while Content-Length still gives the body's size.
  if (method == "HEAD") r.resize(r.find("\r\n\r\n") + 4);
  sendAll(fd, r);
}

}  // namespace qzv::net
