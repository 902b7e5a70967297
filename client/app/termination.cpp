/*
 * Turns SIGTERM, SIGINT and SIGHUP into the requested signal. The handler writes one byte into one
 * end of a socket pair. A notifier on the other end, run by the Qt event loop, reads the byte and
 * emits the signal. On other platforms the constructor and destructor do nothing.
 */
#include "client/app/termination.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace qzv::client {

#ifdef Q_OS_UNIX
namespace {

// These are process-wide so the plain C handler can reach them. The handler writes to [0] and the
// notifier reads [1].
int pipeFds[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void onSignal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[0], &b, 1);
}

}  // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
  // If the pair cannot be made, no handlers are installed and the default signal actions stay in
  // force.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pipeFds) != 0) return;
  notifier_ = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char b = 0;
    [[maybe_unused]] const ssize_t n = ::read(pipeFds[1], &b, 1);
    emit requested();
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

TerminationRequests::~TerminationRequests() {
  // The handlers are put back to default before the descriptors close, so a late signal never
  // writes into a closed socket.
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  delete notifier_;
  for (int& fd : pipeFds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}
#else
TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {}
TerminationRequests::~TerminationRequests() = default;
#endif

}  // namespace qzv::client
