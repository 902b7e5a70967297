#pragma once
// Settings of a serving process: from a "key = value" file, then the
// environment (QZV_* variables win). The scrambling texts and the SMTP
// password are secrets: they are never logged or printed.

#include <cstdint>
#include <string>
#include <vector>

#include "server/mail/smtp.h"

namespace qzv::net {

struct ServerSettings {
  std::string keyText, ivText, connectionUser, connectionPassword;
  std::string listen = "127.0.0.1:3042";
  std::string db;
  int maxInFlight = 512;                 // calls at once; beyond: busy status
  int callQueue = 20000;                 // small calls waiting for a worker beyond max_in_flight
  int maxMessageBytes = 4 << 20;         // the largest request or answer without a file
  int maxFileBytes = 64 << 20;           // the largest request or answer carrying a file
  int sessionIdleSeconds = 8 * 3600;
  std::string tlsCert, tlsKey;           // both set: serve TLS
  bool insecure = false;                 // allow a non-loopback address without TLS

  // Costs bounded per call and per address.
  int statementMs = 5000;             // a call's time in the store
  int storeWaitMs = 5000;             // wait for a store connection, then busy
  int storeCacheMiB = 64;             // page caches of the SQLite connections, all together
  int passwordWorkers = 0;            // Argon2id checks at once (0: cores - 1, at least 1)
  int passwordQueue = 20000;          // checks waiting their turn; beyond: busy
  int passwordWaitSeconds = 600;      // a check's longest wait for its turn, then busy
  int statementWorkers = 0;           // threads running statements (0: four a core)
  // A read is first tried on gRPC's own thread for up to this long; one
  // that would wait or run longer goes to the statement workers (0: all go).
  int readAtOnceMicros = 2000;
  int sessionsPerMinute = 120;        // new sessions per address
  int refusalsPerMinute = 60;         // refused calls per address, then busy
  int studentOpensPerMinute = 60;     // different student records opened per address
  // Balancers whose x-real-ip header names the caller (exact addresses as
  // the server sees them). Empty: the transport peer is the caller.
  std::vector<std::string> trustedProxies;
  std::string metricsListen;          // Prometheus endpoint host:port; empty: off
  int shutdownSeconds = 10;           // on SIGTERM, time calls in flight get to finish
  int maxPhotoBytes = 2 << 20;        // a student's photo upload, packed and unpacked
  int maxPdfBytes = 20 << 20;         // a student's profile PDF upload, packed and unpacked
  mail::SmtpSettings smtp;               // the outbox's SMTP relay; its password is a secret too

  // Throws std::runtime_error naming the missing or malformed setting.
  void validate() const;
};

// Reads the file (when path is not empty) and then the environment.
ServerSettings loadServerSettings(const std::string& path);

}  // namespace qzv::net
