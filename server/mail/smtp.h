#pragma once
// Delivering one message by SMTP (libcurl). The account password reaches
// libcurl only; no error text or log line carries it.

#include <stdexcept>
#include <string>

namespace qzv::mail {

enum class SmtpTls {
  None,      // plain SMTP: only for a relay on the same machine or network
  StartTls,  // STARTTLS required; the session fails without it
  Implicit,  // TLS from the first byte (smtps, usually port 465)
};

struct SmtpSettings {
  std::string host;  // empty: no mail is sent, the outbox keeps it
  int port = 25;
  SmtpTls tls = SmtpTls::StartTls;
  std::string caFile;  // extra trusted certificates (PEM); empty: the system's
  std::string user, password;
  std::string from;      // envelope and From address
  std::string fromName;  // display name of the From header
  int timeoutSeconds = 30;
  int maxAttempts = 6;    // then the message is given up
  int retrySeconds = 60;  // first wait after a failure; doubles, at most an hour
  int pollMilliseconds = 1000;

  bool enabled() const { return !host.empty(); }
};

// "none", "starttls", "tls"; throws std::runtime_error for anything else.
SmtpTls parseSmtpTls(const std::string& text);

class SmtpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MailMessage {
  std::string to, subject, body;  // body: UTF-8 text, lines separated by CR LF or LF
};

// The RFC 5322 text of a message (headers, quoted-printable UTF-8 body).
std::string formatMessage(const SmtpSettings& s, const MailMessage& m, const std::string& messageId);

// Delivers one message; throws SmtpError with libcurl's reason.
void sendSmtp(const SmtpSettings& s, const MailMessage& m);

}  // namespace qzv::mail
