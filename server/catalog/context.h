#pragma once
// What a procedure or an app-level function sees while one batch runs.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
#include "server/store/connection.h"

namespace qzv::catalog {

// One client session. The session service owns and persists it.
struct SessionState {
  std::string token;
  std::string tokenHash;          // the only form of the token the store keeps
  std::string studentCode;        // MaSV of the record this session opened last
  bool passwordVerified = false;  // that student's password was checked in this session
  int64_t logonId = 0;            // IDLogOn, 0 without a logon
  int64_t connectionId = 0;       // IDConnect of the run
  std::string machineLabel;       // HostName the client reported
  std::string md5Key;             // random key of the session's password tokens
  DateTime lastUsed;              // last call, for the idle limit
  std::vector<std::string> openedCodes;  // students whose record this session opened
  std::string address;                   // transport address the session was opened from
  std::string verifiedMark;              // HMAC naming the text last verified, and the hash it matched
};

// Order of day, month and year in date texts (SET DATEFORMAT).
enum class DateOrder { MDY, DMY, YMD, YDM, MYD, DYM };

// The server's local wall-clock time.
DateTime systemNow();

struct ExecContext {
  ExecContext(store::Database& database, SessionState& state) : db(database), session(state) {}

  store::Database& db;
  SessionState& session;
  // Injectable so that tests fix the day; the only clock statements see.
  std::function<DateTime()> now = systemNow;
  // Records a refused request (kind of statement, reason) in the audit trail.
  std::function<void(std::string_view kind, std::string_view detail)> auditRefusal;
  // Set by SET DATEFORMAT for the rest of the batch; the default is the
  // reference dialect's month-day-year.
  DateOrder dateOrder = DateOrder::MDY;
  // Server-computed values trusted bodies may name (@Name), set by the
  // relations' onOpen hooks.
  std::map<std::string, Value> bodyValues;
  // The operator's query tool may run statements outside the declared
  // shapes; client sessions never do.
  bool anyStatement = false;
  // Asked before the session opens a record of a student it never opened:
  // false when the caller's address opens records too fast.
  std::function<bool()> admitStudentOpen;

  void refuse(std::string_view kind, std::string_view detail) const {
    if (auditRefusal) auditRefusal(kind, detail);
  }
};

}  // namespace qzv::catalog
