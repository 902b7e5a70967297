/*
 * Keeps client sessions in the store's "Session" table, keyed by the SHA-256 hex of a random token
 * that only the client holds, and runs each session call against them. openSession() rate-limits
 * by address, checks credentials and inserts the row. load() reads the row back with the address's
 * refusal count for this minute and enforces idle expiry. The calls change a copy of that state,
 * and save() writes it back only when something changed or a minute passed. audit() records
 * refusals, itself limited per address.
 */
#include "server/net/session_backend.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <spdlog/spdlog.h>

#include <cstdio>

#include "common/utf8.h"
#include "server/net/credentials.h"
#include "server/net/grpc_service.h"
#include "server/net/student_columns.h"
#include "server/procs/profile_values.h"
#include "server/procs/result.h"
#include "server/procs/rights.h"
#include "server/sql/convert.h"
#include "server/store/datetime_text.h"
#include "server/store/dialect.h"

namespace qzv::net {
namespace {

using K = ServiceError::Kind;

constexpr char kNotWritable[] = "ApplyUpdates: dữ liệu này không được phép cập nhật.";
constexpr char kProfileLocked[] = "Lý lịch đã được xác nhận, không được sửa nữa.";
constexpr char kBadValue[] = "ApplyUpdates: giá trị không hợp lệ ở cột ";
constexpr char kOneChange[] =
    "ApplyUpdates: mỗi lần cập nhật chỉ gồm dòng lý lịch của chính sinh viên, mỗi cột một lần.";

constexpr char kBadCredentials[] =
    "Máy chủ từ chối kết nối: sai thông tin kết nối hoặc ngày giờ của máy tính không đúng.";

// Fills n bytes from OpenSSL's RAND_bytes; a failure becomes an Internal service error instead of
// returning unfilled bytes.
std::string randomBytes(size_t n) {
  std::string s(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n)) != 1)
    throw ServiceError(K::Internal, "no random source");
  return s;
}

// Lower-case hex, two digits a byte, high nibble first: bytes 0x1f 0xa0 give "1fa0".
std::string hex(std::string_view bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

}  // namespace

// Session and report rows hold only this digest, never the token. SHA-256 gives 32 bytes, or 64
// hex digits, and load() looks rows up by it.
std::string tokenHash(const std::string& token) {
  unsigned char md[32];
  unsigned int len = 0;
  EVP_Digest(token.data(), token.size(), md, &len, EVP_sha256(), nullptr);
  return hex(std::string_view(reinterpret_cast<char*>(md), len));
}

// The three limiters share the store and differ only by kind and rate; a rate of 0 in the settings
// turns that limit off.
SessionBackend::SessionBackend(store::Database& db, ServerSettings settings, BatchRunner run)
    : db_(db),
      settings_(std::move(settings)),
      run_(std::move(run)),
      sessions_(db, kSessionsKind, settings_.sessionsPerMinute),
      refusals_(db, kRefusalsKind, settings_.refusalsPerMinute),
      studentOpens_(db, kStudentOpensKind, settings_.studentOpensPerMinute) {}

std::string SessionBackend::openSession(const std::string& user, const std::string& password,
                                        const std::string& clientVersion, const ClientInfo& client) {
  // The session rate is spent before the credential check, so failed attempts count too; the
  // address is client.peer, and an empty one is never limited.
  if (!sessions_.take(client.peer)) throw ServiceError(K::Busy, kTooManyText);
  if (!credentialsValid(settings_, user, password, today())) {
    catalog::SessionState anonymous;
    anonymous.address = client.peer;
    // A failed attempt has no session, so it is audited with an empty hash and the address as
    // label; audit() spends one refusal too.
    audit("", anonymous, "OpenSession", "wrong credentials or client date; version " + clientVersion);
    throw ServiceError(K::Unauthenticated, kBadCredentials);
  }
  // 32 random bytes give a 64-digit token, the length load() requires.
  std::string token = hex(randomBytes(32));
  DateTime t = now();
  // The row starts with Verified false and both timestamps now; the client's address fills both
  // HostName and DiaChi until a machine report replaces the label.
  db_.write([&](store::Connection& c) {
    procs::execute(c, "INSERT INTO \"Session\" (\"TokenHash\", \"Verified\", \"MD5Key\", \"HostName\", "
                                 "\"TaoLuc\", \"DungCuoi\", \"DiaChi\") VALUES (?, ?, ?, ?, ?, ?, ?)",
              {Value::text(tokenHash(token)), Value::boolean(false), Value::blob(randomBytes(32)),
               Value::text(client.peer), Value::dateTime(t), Value::dateTime(t), Value::text(client.peer)});
  });
  return token;
}

catalog::SessionState SessionBackend::load(const std::string& token) {
  catalog::SessionState s;
  s.token = token;
  std::string h = tokenHash(token);
  s.tokenHash = h;
  bool found = false;
  int64_t refusedThisMinute = 0;
  // A token is 64 hexadecimal digits; anything else is not looked up.
  if (token.size() != 64) throw ServiceError(K::Unauthenticated, kNoSessionText);
  db_.lookup([&](store::Connection& c) {
    // One read gets the session and, through the subquery, the refusal count of the session's
    // address for the current minute.
    ResultSet r = procs::typedQuery(c,
                                    "SELECT \"ConnectID\", \"MaSV\", \"Verified\", \"LogOnID\", \"MD5Key\", "
                                    "\"HostName\", \"DungCuoi\", \"MaSVDaMo\", \"DiaChi\", \"DaKiemTra\", "
                                    "(SELECT d.\"SoLan\" FROM \"DiaChiDem\" d WHERE d.\"Loai\" = ? AND "
                                    "d.\"DiaChi\" = \"Session\".\"DiaChi\" AND d.\"Phut\" = ?) AS \"TuChoi\" "
                                    "FROM \"Session\" WHERE \"TokenHash\" = ?",
                                    {Value::text(refusals_.kind()), Value::integer(refusals_.minute()), Value::text(h)},
                                    {{"ConnectID", ValueType::Integer}, {"MaSV", ValueType::Text},
                                     {"Verified", ValueType::Boolean}, {"LogOnID", ValueType::Integer},
                                     {"MD5Key", ValueType::Blob}, {"HostName", ValueType::Text},
                                     {"DungCuoi", ValueType::DateTime}, {"MaSVDaMo", ValueType::Text},
                                     {"DiaChi", ValueType::Text}, {"DaKiemTra", ValueType::Text},
                                     {"TuChoi", ValueType::Integer}});
    if (r.rows.empty()) return;
    found = true;
    const Row& row = r.rows[0];
    s.connectionId = procs::toInt(row[0]);
    s.studentCode = procs::toText(row[1]);
    s.passwordVerified = !row[2].isNull() && row[2].asBoolean();
    s.logonId = procs::toInt(row[3]);
    s.md5Key = row[4].isNull() ? std::string() : row[4].asBlob();
    s.machineLabel = procs::toText(row[5]);
    s.lastUsed = row[6].isNull() ? DateTime{} : row[6].asDateTime();
    std::string opened = procs::toText(row[7]);
    // MaSVDaMo holds codes each followed by '\n', as save() writes them; empty pieces are skipped,
    // so "A\nB\n" gives A and B.
    for (std::size_t b = 0; b < opened.size();) {
      std::size_t e = opened.find('\n', b);
      if (e == std::string::npos) e = opened.size();
      if (e > b) s.openedCodes.push_back(opened.substr(b, e - b));
      b = e + 1;
    }
    s.address = procs::toText(row[8]);
    s.verifiedMark = procs::toText(row[9]);
    refusedThisMinute = procs::toInt(row[10]);
  });
  if (!found) throw ServiceError(K::Unauthenticated, kNoSessionText);
  // An address refused too often is only told so until its rate recovers
  // (its count of this minute comes with the session, at no extra read).
  if (refusals_.exhaustedBy(s.address, refusedThisMinute)) throw ServiceError(K::Busy, kTooManyText);
  DateTime t = now();
  // An expired session is deleted as soon as it is found. With the default 8 hours, a session last
  // used 28800 seconds ago still passes, and one used 28801 seconds ago is gone.
  int64_t idle = secondsBetween(s.lastUsed, t);
  if (idle > settings_.sessionIdleSeconds) {
    db_.write([&](store::Connection& c) {
      procs::execute(c, "DELETE FROM \"Session\" WHERE \"TokenHash\" = ?", {Value::text(h)});
    });
    throw ServiceError(K::Unauthenticated, kNoSessionText);
  }
  return s;
}

void SessionBackend::save(const catalog::SessionState& before, const catalog::SessionState& after) {
  DateTime t = now();
  // Only a changed session, or one unused for a minute, costs a write.
  bool changed = before.studentCode != after.studentCode || before.passwordVerified != after.passwordVerified ||
                 before.logonId != after.logonId || before.connectionId != after.connectionId ||
                 before.machineLabel != after.machineLabel || before.openedCodes != after.openedCodes ||
                 before.verifiedMark != after.verifiedMark;
  // An unchanged session saved under 60 seconds ago is not written, so DungCuoi may trail the last
  // use by up to a minute.
  if (!changed && secondsBetween(before.lastUsed, t) < 60) return;
  std::string opened;
  // Each code is followed by '\n', the form load() splits.
  for (const auto& code : after.openedCodes) opened += code + "\n";
  db_.write([&](store::Connection& c) {
    procs::execute(c, "UPDATE \"Session\" SET \"ConnectID\" = ?, \"MaSV\" = ?, \"Verified\" = ?, "
                                 "\"LogOnID\" = ?, \"HostName\" = ?, \"DungCuoi\" = ?, \"MaSVDaMo\" = ?, "
                                 "\"DaKiemTra\" = ? WHERE \"TokenHash\" = ?",
              {after.connectionId ? Value::integer(after.connectionId) : Value::null(),
               after.studentCode.empty() ? Value::null() : Value::text(after.studentCode),
               Value::boolean(after.passwordVerified),
               after.logonId ? Value::integer(after.logonId) : Value::null(), Value::text(after.machineLabel),
               Value::dateTime(t), Value::text(opened),
               after.verifiedMark.empty() ? Value::null() : Value::text(after.verifiedMark),
               Value::text(tokenHash(after.token))});
  });
}

void SessionBackend::audit(const std::string& hash, const catalog::SessionState& s, std::string_view kind,
                           std::string_view detail) {
  // Each refusal spends one of the address's refusals; past its rate the
  // address is only told to wait (load) and the trail stays small.
  if (!refusals_.take(s.address)) {
    spdlog::warn("refusals from {} past their rate; not audited: {}", s.address, std::string(kind));
    return;
  }
  // Callers before sign-in choose these texts: keep them short.
  // A text cut in the middle of a character on its way here is repaired,
  // so the store takes the record rather than losing it.
  auto cut = [](std::string_view t, std::size_t n) {
    // Cuts to n characters; text that is then not valid UTF-8 is repaired and cut to n again.
    std::string c(firstCharacters(t, n));
    return validUtf8(c) ? c : std::string(firstCharacters(repairedUtf8(c), n));
  };
  // Before a machine report, the address serves as the label.
  const std::string label = s.machineLabel.empty() ? s.address : s.machineLabel;
  // A failed audit write is logged and dropped, so the caller still gets the refusal's own error.
  try {
    db_.write([&](store::Connection& c) {
      procs::execute(c, "INSERT INTO \"Audit\" (\"ThoiDiem\", \"SessionTokenHash\", \"HostName\", "
                                   "\"MaSV\", \"LoaiLenh\", \"NoiDung\") VALUES (?, ?, ?, ?, ?, ?)",
                {Value::dateTime(now()), hash.empty() ? Value::null() : Value::text(hash), Value::text(cut(label, 128)),
                 s.studentCode.empty() ? Value::null() : Value::text(cut(s.studentCode, 64)),
                 Value::text(cut(kind, 64)), Value::text(cut(detail, 512))});
    });
  } catch (const std::exception& e) {
    spdlog::error("audit write failed: {}", e.what());
  }
}

int SessionBackend::purgeExpired() {
  int64_t n = 0;
  // Removes sessions last used before now minus the idle limit, and rate counts older than the
  // previous minute.
  DateTime limit = addSeconds(now(), -settings_.sessionIdleSeconds);
  db_.write([&](store::Connection& c) {
    n = procs::execute(c, "DELETE FROM \"Session\" WHERE \"DungCuoi\" < ?", {Value::dateTime(limit)});
  });
  purgeAddressCounts(db_, sessions_.minute());
  return static_cast<int>(n);
}

void SessionBackend::closeSession(const std::string& token) {
  // load() runs first, so an unknown, malformed or expired token fails as Unauthenticated, and a
  // refused address gets Busy, before anything is deleted.
  load(token);
  db_.write([&](store::Connection& c) {
    procs::execute(c, "DELETE FROM \"Session\" WHERE \"TokenHash\" = ?",
              {Value::text(tokenHash(token))});
  });
}

namespace {

// What a client reports about its machine is kept only this long (in
// characters, cut between them): the label is copied into the session, the
// machine, the log-on, registrations and mails.
constexpr std::size_t kMachineTextChars = 255;  // host names, labels, the reports
constexpr std::size_t kBoardChars = 128;
constexpr std::size_t kMacChars = 64;
constexpr std::size_t kIpChars = 64;

Value machineText(std::string_view text, std::size_t chars) { return Value::text(std::string(firstCharacters(text, chars))); }

}  // namespace

void SessionBackend::sendIPHostname(const std::string& token, const std::string& ip, const std::string& hostName) {
  // before stays as it was read, so save() can tell what changed.
  catalog::SessionState before = load(token), s = before;
  // The report names the machine before Connect registers the run; keep
  // the latest one on the session and on the machine once it is known.
  s.machineLabel = std::string(firstCharacters(hostName, kMachineTextChars));
  db_.write([&](store::Connection& c) {
    procs::execute(c, "INSERT INTO \"MachineReport\" (\"ThoiDiem\", \"SessionTokenHash\", \"IP\", "
                                 "\"HostName\") VALUES (?, ?, ?, ?)",
              {Value::dateTime(now()), Value::text(tokenHash(token)), machineText(ip, kMachineTextChars),
               Value::text(s.machineLabel)});
    save(before, s);  // one commit for both
  });
}

int64_t SessionBackend::connect(const std::string& token, const std::string& boardIdSent, const std::string& macSent,
                                const std::string& hostSent, const std::string& ipSent) {
  // Each reported text is cut to its own length before any row is touched, so the machine lookup
  // compares the cut values.
  catalog::SessionState before = load(token), s = before;
  const Value boardId = machineText(boardIdSent, kBoardChars), mac = machineText(macSent, kMacChars),
              host = machineText(hostSent, kMachineTextChars), ip = machineText(ipSent, kIpChars);
  int64_t id = 0;
  DateTime t = now();
  db_.write([&](store::Connection& c) {
    auto q = [&](const char* sql) { return store::bindMarkers(c.dialect(), sql); };
    // A machine is found by board id and MAC together. A new pair inserts a row with first and
    // last seen both now, and a known one updates host, IP, label and last seen.
    ResultSet m = c.query(q("SELECT \"ID\" FROM \"Machine\" WHERE \"BoardID\" = ? AND \"Mac\" = ?"),
                          {boardId, mac});
    int64_t machine = 0;
    if (m.rows.empty()) {
      c.execute(q("INSERT INTO \"Machine\" (\"BoardID\", \"Mac\", \"Host\", \"IP\", \"HostNameInfo\", \"LanDau\", "
                  "\"LanCuoi\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {boardId, mac, host, ip, Value::text(s.machineLabel), Value::dateTime(t), Value::dateTime(t)});
      machine = c.lastInsertId();
    } else {
      machine = m.rows[0][0].asInteger();
      c.execute(q("UPDATE \"Machine\" SET \"Host\" = ?, \"IP\" = ?, \"HostNameInfo\" = ?, \"LanCuoi\" = ? "
                  "WHERE \"ID\" = ?"),
                {host, ip, Value::text(s.machineLabel), Value::dateTime(t), Value::integer(machine)});
    }
    // Each connect adds a run row; its id becomes the session's connectionId and the return value,
    // and disconnect() accepts only that id.
    c.execute(q("INSERT INTO \"SnapClient_Connect\" (\"MachineID\", \"BoardID\", \"Mac\", \"Host\", \"IP\", "
                "\"BatDau\") VALUES (?, ?, ?, ?, ?, ?)"),
              {Value::integer(machine), boardId, mac, host, ip, Value::dateTime(t)});
    id = c.lastInsertId();
    s.connectionId = id;
    save(before, s);  // one commit for both
  });
  return id;
}

void SessionBackend::disconnect(const std::string& token, int64_t id, const std::string& boardId,
                                const std::string& mac) {
  catalog::SessionState s = load(token);
  // A run id other than the session's current one is audited and refused; after a second
  // connect(), disconnecting the earlier run is refused.
  if (id != s.connectionId) {
    audit(tokenHash(token), s, "DisConnect", "run " + std::to_string(id) + " is not this session's");
    throw ServiceError(K::PermissionDenied, "DisConnect: phiên làm việc không sở hữu kết nối này.");
  }
  db_.write([&](store::Connection& c) {
    // Ends the run only when board id and MAC match the cut values and it has not ended yet;
    // otherwise nothing changes and no error is raised.
    procs::execute(c, "UPDATE \"SnapClient_Connect\" SET \"KetThuc\" = ? WHERE \"ID\" = ? AND "
                                 "\"BoardID\" = ? AND \"Mac\" = ? AND \"KetThuc\" IS NULL",
              {Value::dateTime(now()), Value::integer(id), machineText(boardId, kBoardChars),
               machineText(mac, kMacChars)});
  });
}

ResultSet SessionBackend::open(const std::string& token, const std::string& commandText,
                               std::optional<std::string> para, const std::string& dataset) {
  catalog::SessionState before = load(token), s = before;
  const std::string& hash = before.tokenHash;
  catalog::ExecContext ctx(db_, s);
  ctx.now = now;
  // The audit hook appends up to 64 characters of the dataset name in brackets; the next hook
  // spends one of the address's student opens.
  ctx.auditRefusal = [&](std::string_view kind, std::string_view detail) {
    audit(hash, s, kind, std::string(detail) + (dataset.empty() ? "" : " [" + std::string(firstCharacters(dataset, 64)) + "]"));
  };
  const std::string address = s.address;
  ctx.admitStudentOpen = [this, address] { return studentOpens_.take(address); };
  ResultSet r;
  try {
    r = run_(commandText, std::move(para), ctx);
  } catch (...) {
    save(before, s);
    throw;
  }
  save(before, s);
  return r;
}

int SessionBackend::applyUpdates(const std::string& token, const std::string& dataset, const std::string&,
                                 const std::vector<Column>& columns, const std::vector<RowUpdate>& changes) {
  catalog::SessionState s = load(token);
  auto refuse = [&](const std::string& why, const std::string& text) {
    audit(s.tokenHash, s, "ApplyUpdates", why);
    throw ServiceError(K::PermissionDenied, text);
  };
  // Only the dataset TLLSV, in any letter case, is writable, and its rows must carry a MaSV
  // column.
  if (!equalsIgnoreCase(dataset, "TLLSV")) refuse("dataset " + dataset + " is not writable", kNotWritable);
  int maSVColumn = -1;
  for (size_t i = 0; i < columns.size(); ++i)
    if (equalsIgnoreCase(columns[i].name, "MaSV")) maSVColumn = static_cast<int>(i);
  if (maSVColumn < 0) refuse("rows without MaSV", kNotWritable);

  // Check every row before writing any: all or nothing. The record is one
  // row: one change, each editable column at most once.
  struct Update {
    std::string maSV;
    std::vector<std::pair<std::string, Value>> set;
    bool profile = false;  // touches columns a locked profile keeps
  };
  const auto& columnsAllowed = editableStudentColumns();
  // More than one change is refused outright, so updates holds at most one record.
  if (changes.size() > 1) refuse(std::to_string(changes.size()) + " changes in one call", kOneChange);
  std::vector<Update> updates;
  for (const RowUpdate& ch : changes) {
    if (ch.original.size() != columns.size()) refuse("row width differs from the columns", kNotWritable);
    // A change naming more columns than are editable must repeat a column or name one that is not
    // editable, so it is refused before the per-column checks.
    if (ch.names.size() != ch.values.size() || ch.names.size() > columnsAllowed.size())
      refuse(std::to_string(ch.names.size()) + " columns in one change", kOneChange);
    Update u;
    u.maSV = procs::toText(ch.original[static_cast<size_t>(maSVColumn)]);
    catalog::ExecContext probe(db_, s);
    // Refused with procs::kNotYourRecord when mayChange is false for this session and that
    // student, before any write.
    if (!procs::mayChange(probe, u.maSV)) refuse("record of " + u.maSV, procs::kNotYourRecord);
    for (size_t i = 0; i < ch.names.size(); ++i) {
      auto it = columnsAllowed.find(ch.names[i]);
      if (it == columnsAllowed.end()) refuse("column " + ch.names[i] + " is not editable", kNotWritable);
      for (const auto& done : u.set)
        if (done.first == it->first) refuse("column " + it->first + " twice in one change", kOneChange);
      std::string why;
      // Converts each value to the column's type; on failure, why gives the reason, which goes
      // into both the audit and the client's message.
      std::optional<Value> v = procs::profileValue(it->first, it->second.type, ch.values[i], why);
      if (!v) refuse("column " + it->first + ": " + why, kBadValue + it->first + ": " + why + ".");
      u.set.emplace_back(it->first, std::move(*v));
      // A change touching any column not marked residence needs the profile to be unlocked.
      u.profile = u.profile || !it->second.residence;
    }
    // A change naming no columns is dropped, leaving nothing to write.
    if (!u.set.empty()) updates.push_back(std::move(u));
  }
  int applied = 0;
  db_.write([&](store::Connection& c) {
    for (const Update& u : updates) {
      if (u.profile) {
        // Read inside the same write as the update: a missing student, or an SVXN other than 0,
        // throws and nothing is updated.
        ResultSet r = procs::rawQuery(c, "SELECT \"SVXN\" FROM \"SinhVien\" WHERE \"MaSV\" = ?",
                              {Value::text(u.maSV)});
        if (r.rows.empty() || procs::toInt(r.rows[0][0]) != 0)
          throw ServiceError(K::FailedPrecondition, kProfileLocked);
      }
      std::string sql = "UPDATE \"SinhVien\" SET ";
      std::vector<Value> params;
      for (const auto& [name, value] : u.set) {
        // Column names come from the editable list's keys and are quoted, while the values are
        // bound: two columns give UPDATE "SinhVien" SET "A" = ?, "B" = ?, "NgayUpdate" = ? WHERE
        // "MaSV" = ?.
        sql += store::quoteIdentifier(name) + " = ?, ";
        params.push_back(value);
      }
      sql += "\"NgayUpdate\" = ? WHERE \"MaSV\" = ?";
      params.push_back(Value::dateTime(now()));
      params.push_back(Value::text(u.maSV));
      applied += static_cast<int>(procs::execute(c, sql, params));
    }
  });
  // Counts the rows the statement reports, so a student row absent for a residence-only change
  // adds 0.
  return applied;
}

}  // namespace qzv::net
