#pragma once
// The outbox: mail a procedure writes in its own transaction and the SMTP
// sender delivers later. A message ends sent or given up; either way its
// body is emptied then, so no mailed code or password stays in the store.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/value.h"
#include "server/store/connection.h"

namespace qzv::mail {

enum class MailKind : int { RecoveryCode = 1, NewPassword = 2, WaitlistPromotion = 3 };
enum class MailState : int { Waiting = 0, Sent = 2, GivenUp = 3 };

struct OutgoingMail {
  MailKind kind = MailKind::RecoveryCode;
  std::string maSV;      // the student it concerns
  std::string hostName;  // machine label of the session that caused it
  std::string to, subject, body;
};

// Inside the caller's write transaction; answers the message's ID.
int64_t enqueue(store::Connection& c, const OutgoingMail& mail, const DateTime& now);

// One row as the operator sees it: never the body.
struct OutboxEntry {
  int64_t id = 0;
  int kind = 0;
  std::string maSV, hostName, to, subject;
  MailState state = MailState::Waiting;
  int attempts = 0;
  DateTime created, nextTry;
  std::optional<DateTime> sentAt;
  std::string error;
  bool bodyKept = false;  // only while waiting
};

std::vector<OutboxEntry> listOutbox(store::Database& db, int limit);

// A message taken for one delivery attempt.
struct Claimed {
  int64_t id = 0;
  int attempt = 0;  // 1 for the first
  std::string to, subject, body;
};

// Takes the oldest waiting message due at `now` and moves its next try
// `leaseSeconds` ahead, so that another sender (another server process on
// the same database) leaves it alone while this one tries.
std::optional<Claimed> claimNext(store::Database& db, const DateTime& now, int leaseSeconds);

void markSent(store::Database& db, int64_t id, const DateTime& now);
// A failed attempt: the message waits until `nextTry`, or, when `giveUp`,
// ends given up with its body emptied.
void markFailed(store::Database& db, int64_t id, const std::string& error, bool giveUp, const DateTime& nextTry);

const char* stateName(MailState s);

}  // namespace qzv::mail
