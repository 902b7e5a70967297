#pragma once
// Settings of a serving process: from a "key = value" file, then the
// environment (QZV_* variables win). The scrambling texts and the SMTP
// password are secrets: they are never logged or printed.

#include <cstdint>
#include <string>

#include "server/mail/smtp.h"

namespace qzv::net {

struct ServerSettings {
  std::string keyText, ivText, connectionUser, connectionPassword;
  std::string listen = "127.0.0.1:3042";
  std::string db;
  int maxInFlight = 512;                 // calls at once; beyond: busy status
  int maxMessageBytes = 256 << 20;
  int sessionIdleSeconds = 8 * 3600;
  std::string tlsCert, tlsKey;           // both set: serve TLS
  mail::SmtpSettings smtp;               // the outbox's SMTP relay; its password is a secret too

  // Throws std::runtime_error naming the missing or malformed setting.
  void validate() const;
};

// Reads the file (when path is not empty) and then the environment.
ServerSettings loadServerSettings(const std::string& path);

}  // namespace qzv::net
