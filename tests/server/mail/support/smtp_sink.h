/*
 * Runs a real SMTP server for tests as a forked Python child listening on a loopback port. The
 * constructor reserves a port, makes a temp directory, checks that aiosmtpd can be imported, and,
 * when given an account, writes a one-day self-signed certificate and a server script before
 * starting the child. stop() and start() kill the child and launch it again on the same port, so a
 * test can simulate an outage. Delivered mail lands in the Maildir's new folder, where messages()
 * reads and parses it and waitFor() polls it. The first setup failure is kept in error(), and
 * start() does nothing once it is set.
 */
#pragma once
// A real SMTP server for tests: python3-aiosmtpd on a free loopback port,
// storing what it receives in a Maildir that the test reads back.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qzv::test {

struct ReceivedMail {
  std::map<std::string, std::string> headers;  // first occurrence, name as written
  std::string body;                            // decoded (quoted-printable), CR LF kept
  // A missing header gives an empty string; the lookup is an exact, case-sensitive map search.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// With an account, the server demands STARTTLS (a self-signed certificate
// for 127.0.0.1, see certificate()) and AUTH with that user and password.
struct SmtpAccount {
  std::string user, password;
};

class SmtpSink {
 public:
  // The port is chosen before any step that can fail, so a test that connects anyway is refused
  // rather than reaching some other service.
  explicit SmtpSink(std::optional<SmtpAccount> account = std::nullopt) : account_(std::move(account)) {
    // A port even when the server cannot run: connections to it are refused.
    port_ = freePort();
    char tmpl[] = "/tmp/qzv-smtp-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    python_ = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // The import probe's exit status decides whether aiosmtpd is usable.
    if (std::system((python_ + " -c 'import aiosmtpd' 2>/dev/null").c_str()) != 0) {
      error_ = "python3-aiosmtpd is not installed (scripts/setup installs it)";
      return;
    }
    if (account_ && !makeTlsServer()) {
      error_ = "openssl could not make a test certificate (scripts/setup installs openssl)";
      return;
    }
    start();
  }
  // PEM of the server's certificate (trust it to verify the server).
  std::string certificate() const { return dir_ + "/cert.pem"; }
  // The child is stopped before the directory goes, so the server is not writing into a removed
  // Maildir.
  ~SmtpSink() {
    stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  // Why the server is not there: every tool it needs is installed by
  // scripts/setup, so a test that needs it fails on this, never skips.
  const std::string& error() const { return error_; }
  int port() const { return port_; }

  // The server goes away (connections refused) and comes back on the same port.
  void stop() {
    // SIGTERM, then waitpid to reap the child; pid_ set to -1 marks the server as stopped so a
    // later start() relaunches it.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
      pid_ = -1;
    }
  }
  void start() {
    // This does nothing while a child runs or after setup failed.
    if (pid_ > 0 || !error_.empty()) return;
    pid_ = ::fork();
    // In the child, stdout and stderr go to server.log; the account script takes its arguments in
    // the order it unpacks sys.argv[1:7]. _exit(127) runs only if exec fails, and it skips the
    // parent's destructors.
    if (pid_ == 0) {
      std::string listen = "127.0.0.1:" + std::to_string(port_);
      std::string maildir = dir_ + "/mail";
      // The server's own complaints (refused handshakes) go to its log.
      if (FILE* log = std::fopen((dir_ + "/server.log").c_str(), "a")) {
        ::dup2(fileno(log), 1);
        ::dup2(fileno(log), 2);
      }
      if (account_) {
        std::string script = dir_ + "/server.py", port = std::to_string(port_);
        ::execlp(python_.c_str(), python_.c_str(), script.c_str(), port.c_str(), maildir.c_str(), certificate().c_str(),
                 (dir_ + "/key.pem").c_str(), account_->user.c_str(), account_->password.c_str(),
                 static_cast<char*>(nullptr));
      } else {
        ::execlp(python_.c_str(), python_.c_str(), "-m", "aiosmtpd", "-n", "-l", listen.c_str(), "-c",
                 "aiosmtpd.handlers.Mailbox", maildir.c_str(), static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    // The parent polls up to 200 times at 50 ms, about 10 seconds, until the port accepts a
    // connection.
    for (int i = 0; i < 200; ++i) {
      if (accepting()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "aiosmtpd did not start";
  }

  // Messages received so far, oldest first.
  std::vector<ReceivedMail> messages() const {
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
    std::error_code ec;
    // With an error_code, a missing folder yields no entries instead of throwing; the pairs sort
    // by write time, then by path when the times are equal.
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/mail/new", ec))
      files.emplace_back(e.last_write_time(), e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<ReceivedMail> out;
    for (const auto& f : files) out.push_back(parse(f.second));
    return out;
  }

  // Waits until at least `n` messages arrived (or the time is up).
  std::vector<ReceivedMail> waitFor(size_t n, std::chrono::seconds limit = std::chrono::seconds(20)) const {
    // At the limit, whatever has arrived is returned, and the caller checks the count.
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto m = messages();
      if (m.size() >= n || std::chrono::steady_clock::now() > end) return m;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  bool makeTlsServer() {
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        dir_ + "/key.pem' -out '" + certificate() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ofstream py(dir_ + "/server.py");
    // The script blocks SIGTERM and waits for it, so stop() ends it through Controller.stop();
    // authentication succeeds only on an exact match of user and password.
    py << R"(import signal, ssl, sys
from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import AuthResult
port, maildir, cert, key, user, password = sys.argv[1:7]
tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
tls.load_cert_chain(cert, key)
def check(server, session, envelope, mechanism, data):
    ok = data.login.decode() == user and data.password.decode() == password
    return AuthResult(success=ok, handled=False)
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])
c = Controller(Mailbox(maildir), hostname="127.0.0.1", port=int(port), tls_context=tls,
               require_starttls=True, authenticator=check, auth_required=True)
c.start()
signal.sigwait([signal.SIGTERM])
c.stop()
)";
    // The stream state after writing tells whether the script was saved.
    return static_cast<bool>(py);
  }
  // Binding to port 0 lets the kernel pick a free loopback port, which is read back and released
  // for the server to bind.
  static int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
  }
  bool accepting() const {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    // connect succeeds only once the server is listening on the port.
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }
  // Soft line breaks (= before LF or CR LF) are dropped, and =XX becomes one byte; for example,
  // =3D gives stoi("3D", 16) = 61, '='. A final = with fewer than two characters after it is
  // dropped.
  static std::string decodeQuotedPrintable(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i] != '=') {
        out += in[i];
      } else if (in.compare(i, 3, "=\r\n") == 0) {
        i += 2;
      } else if (in.compare(i, 2, "=\n") == 0) {
        i += 1;
      } else if (i + 2 < in.size()) {
        out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
        i += 2;
      }
    }
    return out;
  }
  static ReceivedMail parse(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    ReceivedMail m;
    // Head and body split at the first blank line, LF or CR LF, whichever comes first; with none,
    // the whole text is head and the body is empty.
    size_t split = text.find("\n\n");
    size_t crlf = text.find("\r\n\r\n");
    size_t bodyAt = std::string::npos;
    if (crlf != std::string::npos && (split == std::string::npos || crlf < split)) {
      split = crlf;
      bodyAt = crlf + 4;
    } else if (split != std::string::npos) {
      bodyAt = split + 2;
    }
    std::string head = text.substr(0, split);
    std::istringstream lines(head);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t colon = line.find(':');
      // Folded continuation lines, which start with a space or tab, are skipped, so a folded
      // header keeps only its first line; emplace keeps the first occurrence of a repeated name.
      if (colon == std::string::npos || line.empty() || line[0] == ' ' || line[0] == '\t') continue;
      std::string name = line.substr(0, colon), value = line.substr(colon + 1);
      while (!value.empty() && value[0] == ' ') value.erase(0, 1);
      m.headers.emplace(name, value);
    }
    std::string body = bodyAt == std::string::npos ? std::string() : text.substr(bodyAt);
    // The body is decoded only when Content-Transfer-Encoding is exactly quoted-printable.
    m.body = m.header("Content-Transfer-Encoding") == "quoted-printable" ? decodeQuotedPrintable(body) : body;
    return m;
  }

  std::optional<SmtpAccount> account_;
  // An empty dir_ means no temp directory was made; a pid_ of -1 means no server child is running.
  std::string dir_, python_, error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace qzv::test
