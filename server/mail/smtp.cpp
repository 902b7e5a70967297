/*
 * Builds a plain-text RFC 5322 message and delivers it to one recipient over SMTP with libcurl.
 * formatMessage writes the headers, passing each caller-supplied value through oneLine or
 * headerText so it stays on one line, then a quoted-printable UTF-8 body. sendSmtp checks the
 * settings and the address, starts libcurl once per process, and formats the text with a fresh
 * random Message-ID. It then streams that text to libcurl through readBody, using an Upload
 * cursor. Any failure becomes an SmtpError carrying libcurl's reason and the server's last reply
 * code.
 */
#include "server/mail/smtp.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <cstring>
#include <ctime>
#include <memory>

namespace qzv::mail {
namespace {

// A header value never carries a line break: nothing can add headers.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// Any byte of 0x80 or above, such as any byte of a multi-byte UTF-8 character, makes the text
// non-ASCII; an empty text counts as ASCII.
bool ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Each full group of three bytes becomes four symbols; the loop stops when fewer than three
  // bytes remain, e.g. at i=3 for a five-byte input.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  // A tail of two bytes gives three symbols and one '='; a tail of one byte gives two symbols and
  // "==".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// RFC 2047 encoded word for a non-ASCII header text.
std::string headerText(const std::string& s) {
  std::string line = oneLine(s);
  // The whole line becomes a single encoded word, however long it is.
  return ascii(line) ? line : "=?UTF-8?B?" + base64(line) + "?=";
}

// Quoted-printable (RFC 2045) with CR LF line ends; codes and passwords stay
// readable because they use no '=' and no non-ASCII characters.
std::string quotedPrintable(const std::string& body) {
  static const char* hex = "0123456789ABCDEF";
  std::string out, line;
  // A hard break ends the line with CR LF; a soft break, "=" then CR LF, is removed when decoding,
  // joining this line to the next.
  auto flush = [&](bool hard) {
    out += line;
    out += hard ? "\r\n" : "=\r\n";
    line.clear();
  };
  for (size_t i = 0; i < body.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    // A CR directly before LF is dropped, so CR LF and a bare LF each give one hard break; a lone
    // CR falls through and is encoded as =0D.
    if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
    if (c == '\n') {
      // A trailing blank before a line end is encoded so transports keep it.
      if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        char b = line.back();
        line.pop_back();
        line += '=';
        line += hex[static_cast<unsigned char>(b) >> 4];
        line += hex[static_cast<unsigned char>(b) & 15];
      }
      flush(true);
      continue;
    }
    std::string piece;
    // Printable ASCII other than '=', plus space and tab, stays literal; every other byte,
    // including each byte of a UTF-8 character, becomes =XX, so 'é' (0xC3 0xA9) is written
    // "=C3=A9".
    if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
      piece = static_cast<char>(c);
    } else {
      piece = "=";
      piece += hex[c >> 4];
      piece += hex[c & 15];
    }
    // 75 leaves room for the soft-break '=' within 76 characters, and a three-character =XX piece
    // is never split across two lines.
    if (line.size() + piece.size() > 75) flush(false);
    line += piece;
  }
  // A last line with no line end still gets a hard break; an empty body yields an empty string.
  if (!line.empty()) flush(true);
  return out;
}

// Stamps the current UTC time at formatting, not the time the message was queued.
std::string rfc5322Date() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

// 12 random bytes give 24 hex characters; when RAND_bytes fails, it throws rather than sending an
// id from a weaker source.
std::string randomId() {
  unsigned char b[12];
  if (RAND_bytes(b, sizeof b) != 1) throw SmtpError("no random source for a message id");
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    s += hex[c >> 4];
    s += hex[c & 15];
  }
  return s;
}

// Read cursor over the formatted text; `text` must outlive the transfer.
struct Upload {
  const std::string* text;
  size_t pos = 0;
};

// libcurl read callback: copies as much as fits in libcurl's buffer, and returns 0 once pos
// reaches the end, which libcurl takes as the end of the body.
size_t readBody(char* buffer, size_t size, size_t n, void* user) {
  auto* u = static_cast<Upload*>(user);
  size_t room = size * n;
  size_t left = u->text->size() - u->pos;
  size_t k = left < room ? left : room;
  std::memcpy(buffer, u->text->data() + u->pos, k);
  u->pos += k;
  return k;
}

// The static initializer runs curl_global_init once per process, even with concurrent callers; a
// failure is remembered and every later call throws.
void ensureCurl() {
  static const bool ready = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  if (!ready) throw SmtpError("libcurl could not start");
}

}  // namespace

SmtpTls parseSmtpTls(const std::string& text) {
  if (text == "none") return SmtpTls::None;
  if (text == "starttls") return SmtpTls::StartTls;
  if (text == "tls") return SmtpTls::Implicit;
  throw std::runtime_error("settings: smtp_tls must be none, starttls or tls");
}

std::string formatMessage(const SmtpSettings& s, const MailMessage& m, const std::string& messageId) {
  // The domain is the text after the first '@' of `from`, e.g. "x@host" gives "host"; with no '@',
  // or nothing after it, "localhost" is used.
  std::string domain = s.from.substr(s.from.find('@') == std::string::npos ? s.from.size() : s.from.find('@') + 1);
  if (domain.empty()) domain = "localhost";
  std::string from = "<" + oneLine(s.from) + ">";
  if (!s.fromName.empty()) from = headerText(s.fromName) + " " + from;
  std::string text;
  text += "Date: " + rfc5322Date() + "\r\n";
  text += "From: " + from + "\r\n";
  text += "To: <" + oneLine(m.to) + ">\r\n";
  text += "Subject: " + headerText(m.subject) + "\r\n";
  text += "Message-ID: <" + messageId + "@" + oneLine(domain) + ">\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += "Content-Type: text/plain; charset=UTF-8\r\n";
  text += "Content-Transfer-Encoding: quoted-printable\r\n";
  text += "\r\n";
  text += quotedPrintable(m.body);
  return text;
}

void sendSmtp(const SmtpSettings& s, const MailMessage& m) {
  if (!s.enabled()) throw SmtpError("no SMTP server configured");
  // The recipient must contain '@' and none of CR, LF, angle brackets, space, comma or semicolon,
  // so it stays one envelope address inside the brackets added below.
  if (m.to.empty() || m.to.find_first_of("\r\n<> ,;") != std::string::npos || m.to.find('@') == std::string::npos)
    throw SmtpError("not a deliverable address");
  ensureCurl();
  // The deleter frees the handle on every throw that follows.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw SmtpError("libcurl could not make a handle");
  CURL* h = curl.get();
  const std::string url =
      std::string(s.tls == SmtpTls::Implicit ? "smtps://" : "smtp://") + s.host + ":" + std::to_string(s.port);
  // Each call draws a new Message-ID, so every delivery attempt sends a distinct one.
  const std::string text = formatMessage(s, m, randomId());
  Upload upload{&text};
  const std::string from = "<" + s.from + ">", to = "<" + m.to + ">";
  curl_slist* rcpt = curl_slist_append(nullptr, to.c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> rcptGuard(rcpt, curl_slist_free_all);
  char error[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  // Keeps libcurl from using signals for its timeouts, which matters in a multithreaded process.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.timeoutSeconds));
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(s.timeoutSeconds));
  // CURLUSESSL_ALL makes the session fail when the server does not offer STARTTLS, rather than
  // continuing in plain text.
  if (s.tls == SmtpTls::StartTls) curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!s.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s.caFile.c_str());
  // Credentials are set only when a user is configured; the thrown error text below holds host,
  // port and reason, but never the password.
  if (!s.user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, s.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, s.password.c_str());
  }
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, readBody);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    // The error buffer's text is preferred when libcurl filled it; the reply code is appended only
    // when the server sent one, i.e. when it is non-zero.
    std::string why = error[0] ? error : curl_easy_strerror(rc);
    long reply = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    throw SmtpError("SMTP " + s.host + ":" + std::to_string(s.port) + ": " + why +
                    (reply ? " (reply " + std::to_string(reply) + ")" : ""));
  }
}

}  // namespace qzv::mail
