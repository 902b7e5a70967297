// Password change and password recovery by a mailed one-time code.
//
// The server makes the one-time code, mails it itself and keeps only a
// keyed hash of it, tied to the session that asked, for ReSetPassTG minutes
// and one use. A reset by mail needs that code typed back (@MaOTP). Mail
// goes only to the address on the student's record and only in the
// server's own words; the client's text is checked to be the recovery
// template and nothing of it is sent. Every refusal is audited and changes
// no password.
//
// Leaving the initial password needs the same proof: a code mailed to the
// record's address, or an activation code the faculty handed out. The
// student code, the name and the date of birth are known to others.
//
// A mailed code allows a few wrong tries, each counted in the same write that
// compares, so parallel guesses compare no more often than the code allows;
// the last wrong try burns it, and a right one is burnt with the password
// it lets through.
#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "common/utf8.h"
#include "server/mail/outbox.h"
#include "server/procs/address_mask.h"
#include "server/procs/password_pool.h"
#include "server/procs/procs.h"
#include "server/procs/result.h"
#include "server/procs/rights.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/store/datetime_text.h"
#include "server/store/password_hash.h"

namespace qzv::procs {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using V = ValueType;

// The recovery mail's template; the client builds the same text.
constexpr char kCodeSubject[] = "Mã số thay đổi mật khẩu";
constexpr char kCodeLine[] = "Mã số OTP để thay đổi mật khẩu  = ";
constexpr char kLifetimeOpen[] = "(Mã OTP có hiệu lực trong ";
constexpr char kLifetimeClose[] = " phút)";

enum Refusal : int64_t {
  kRule = 1,          // the new password breaks a rule
  kNoAddress = 2,     // no e-mail address on record
  kOtherAddress = 3,  // the client named another address
  kTooMany = 4,       // over a limit
  kNoCode = 5,        // no one-time code typed, or none was mailed
  kWrongCode = 6,
  kExpiredCode = 7,
  kUsedCode = 8,
  kNotYours = 9,       // another student than the session's
  kOnlyRecovery = 10,  // mail that is not the recovery message
  kTryAgain = 11       // a wrong one-time code with tries left: type it again
};

// Wrong tries a mailed code allows; the last one burns it.
constexpr int64_t kCodeTries = 5;

constexpr char kFirstNeedsCodeText[] =
    "Lần đầu đổi mật khẩu cần mã xác nhận: bấm \"Gửi mã\" để nhận mã qua email trong hồ sơ, "
    "hoặc nhập mã kích hoạt do Phòng Đào tạo cấp.";
constexpr char kFirstWrongCodeText[] =
    "Mã xác nhận không đúng hoặc đã hết hiệu lực. Hãy bấm \"Gửi mã\" để nhận mã mới, "
    "hoặc nhập đúng mã kích hoạt do Phòng Đào tạo cấp.";
// Wrong tries an activation code allows before it is spent.
constexpr int64_t kActivationTries = 5;

constexpr char kNoAddressText[] =
    "Hồ sơ của bạn chưa có địa chỉ email, không thể khôi phục mật khẩu. Vui lòng liên hệ Phòng Đào tạo.";
constexpr char kOtherAddressText[] = "Chỉ gửi được đến địa chỉ email trong hồ sơ sinh viên.";
constexpr char kOnlyRecoveryText[] = "Máy chủ chỉ gửi thư mã OTP khôi phục mật khẩu.";
constexpr char kNotYoursText[] = "Chỉ khôi phục được mật khẩu của sinh viên vừa nhập mã.";
constexpr char kMissingCodeText[] = "Thiếu mã OTP: hãy nhập mã OTP nhận được qua email.";
constexpr char kNoCodeText[] = "Chưa có mã OTP nào được gửi cho lần khôi phục này. Hãy gửi mã OTP đến email trước.";
constexpr char kWrongCodeText[] = "Mã OTP không đúng. Hãy làm lại để nhận mã mới.";
std::string tryAgainText(int64_t left) {
  return "Mã OTP không đúng. Bạn còn " + std::to_string(left) + " lần nhập.";
}
std::string firstTryAgainText(int64_t left) {
  return "Mã xác nhận không đúng. Hãy nhập lại (còn " + std::to_string(left) + " lần).";
}
constexpr char kExpiredCodeText[] = "Mã OTP đã hết hiệu lực. Hãy làm lại để nhận mã mới.";
constexpr char kUsedCodeText[] = "Mã OTP đã được sử dụng. Hãy làm lại để nhận mã mới.";

// The settings row's values this file uses.
struct Limits {
  int codeMinutes = 10;                                        // ReSetPassTG
  int perStudentPerDay = 3;                                    // ResetPassSoLanToiDa: codes mailed, and resets
  int perMachinePerHour = 5;                                   // MailSoLanMoiGio
  int minLength = 8;                                           // MatKhauDoDaiToiThieu
  std::string special = "!@#$%^&*()-_=+[]{};:,.<>/?~|\\'\"`";  // KyTuDacBiet
};

Limits limitsOf(store::Connection& c) {
  Limits l;
  ResultSet r = rawQuery(c, R"(SELECT "ReSetPassTG", "ResetPassSoLanToiDa", "MailSoLanMoiGio", "MatKhauDoDaiToiThieu",
                                      "KyTuDacBiet" FROM "HeThong" WHERE "ID" = 1)");
  if (r.rows.empty()) return l;
  const Row& row = r.rows[0];
  if (toInt(row[0]) > 0) l.codeMinutes = static_cast<int>(toInt(row[0]));
  if (toInt(row[1]) > 0) l.perStudentPerDay = static_cast<int>(toInt(row[1]));
  if (toInt(row[2]) > 0) l.perMachinePerHour = static_cast<int>(toInt(row[2]));
  if (toInt(row[3]) > 0) l.minLength = static_cast<int>(toInt(row[3]));
  if (!toText(row[4]).empty()) l.special = toText(row[4]);
  return l;
}

Limits readLimits(ExecContext& ctx) {
  Limits l;
  ctx.db.read([&](store::Connection& c) { l = limitsOf(c); });
  return l;
}

struct Student {
  bool found = false;
  std::string address;                  // EMail1, trimmed
  std::optional<std::string> passHash;  // nullopt: still the initial password
  std::optional<DateTime> birth;
};

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Student studentOf(ExecContext& ctx, const std::string& maSV) {
  Student st;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r =
        typedQuery(c, R"(SELECT "EMail1", "PassHash", "NgaySinh" FROM "SinhVien" WHERE "MaSV" = ?)",
                   {Value::text(maSV)}, {{"EMail1", V::Text}, {"PassHash", V::Text}, {"NgaySinh", V::DateTime}});
    if (r.rows.empty()) return;
    st.found = true;
    st.address = trim(toText(r.rows[0][0]));
    if (!r.rows[0][1].isNull()) st.passHash = toText(r.rows[0][1]);
    if (r.rows[0][2].type() == V::DateTime) st.birth = r.rows[0][2].asDateTime();
  });
  return st;
}

// A usable address: one mailbox, nothing that could reach SMTP as a command.
bool deliverable(const std::string& a) {
  return !a.empty() && a.find('@') != std::string::npos && a.find_first_of(" \t\r\n<>,;\"") == std::string::npos;
}

// The client may name the address as it showed it: in full after sign-in,
// masked before.
bool sameAddress(const std::string& named, const std::string& record) {
  return lower(trim(named)) == lower(trim(record)) || trim(named) == maskedAddress(trim(record));
}

// Codes and resets are tied to the session that asked; the store keeps only
// the token's hash.
std::string sessionKey(const ExecContext& ctx) {
  return ctx.session.tokenHash.empty() ? ctx.session.token : ctx.session.tokenHash;
}

// The label kept beside mail and codes for operators; never a limit's key,
// and bounded like the labels the session keeps.
std::string machineOf(const ExecContext& ctx, const Args& a) {
  if (!ctx.session.machineLabel.empty()) return ctx.session.machineLabel;
  return std::string(firstCharacters(a.text("HostName"), 255));
}

std::string randomText(const std::string& alphabet, size_t n) {
  std::string out;
  // Rejection sampling keeps every character equally likely.
  const unsigned limit = 256 - 256 % alphabet.size();
  while (out.size() < n) {
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random source");
    for (unsigned char c : b)
      if (c < limit && out.size() < n) out += alphabet[c % alphabet.size()];
  }
  return out;
}

// Twelve upper-case hexadecimal digits, as the client's code boxes accept.
std::string newCode() { return randomText("0123456789ABCDEF", 12); }

std::string codeHash(const ExecContext& ctx, const std::string& maSV, const std::string& code) {
  const std::string& key = ctx.session.md5Key;
  const std::string text = "otp|" + maSV + "|" + code;
  unsigned char md[32];
  unsigned int len = 0;
  static const char zero = 0;
  HMAC(EVP_sha256(), key.empty() ? &zero : key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), md, &len);
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += d[md[i] >> 4];
    out += d[md[i] & 15];
  }
  return out;
}

bool equalHashes(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

DateTime startOfDay(DateTime t) {
  t.hour = t.minute = t.second = t.millisecond = 0;
  return t;
}

// Codes mailed to the student today, and from the machine in the last hour.
int64_t codesToday(store::Connection& c, const std::string& maSV, const DateTime& now) {
  return toInt(rawQuery(c, R"(SELECT COUNT(*) FROM "OneTimeCode" WHERE "MaSV" = ? AND "NgayInsert" >= ?)",
                        {Value::text(maSV), Value::dateTime(startOfDay(now))})
                   .rows[0][0]);
}
// Keyed on the transport address the server saw, not on the label the
// client reports. Sessions opened in-process (the operator's tools) have no
// address and no such limit.
int64_t codesFromAddress(store::Connection& c, const std::string& address, const DateTime& now) {
  if (address.empty()) return 0;
  return toInt(rawQuery(c, R"(SELECT COUNT(*) FROM "OneTimeCode" WHERE "DiaChi" = ? AND "NgayInsert" >= ?)",
                        {Value::text(address), Value::dateTime(store::plusSeconds(now, -3600))})
                   .rows[0][0]);
}
int64_t resetsToday(store::Connection& c, const std::string& maSV, const DateTime& now) {
  return toInt(rawQuery(c, R"(SELECT COUNT(*) FROM "Outbox" WHERE "MaSV" = ? AND "Loai" = ? AND "TaoLuc" >= ?)",
                        {Value::text(maSV), Value::integer(static_cast<int>(mail::MailKind::NewPassword)),
                         Value::dateTime(startOfDay(now))})
                   .rows[0][0]);
}

// A new password ends every verified sign-in of the student, here and in any
// other session: whoever knew the old one signs in again.
void endVerifiedSessions(store::Connection& c, const std::string& maSV) {
  execute(c, R"(UPDATE "Session" SET "Verified" = ? WHERE "MaSV" = ?)", {Value::boolean(false), Value::text(maSV)});
}

std::string tooManyToday(int limit) {
  return "Bạn đã yêu cầu khôi phục mật khẩu quá " + std::to_string(limit) +
         " lần trong ngày hôm nay. Vui lòng thử lại vào ngày mai!";
}
std::string tooManyFromMachine(int limit) {
  return "Máy tính này đã gửi quá " + std::to_string(limit) +
         " yêu cầu khôi phục mật khẩu trong một giờ. Vui lòng thử lại sau!";
}

// --- strength ------------------------------------------------------------

bool hasAny(const std::string& s, const std::string& chars) { return s.find_first_of(chars) != std::string::npos; }

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Empty when acceptable, otherwise the reason.
std::string weakness(const std::string& maSV, const std::string& pass, const Limits& l,
                     const std::optional<DateTime>& birth) {
  if (sql::characterCount(pass) < static_cast<size_t>(l.minLength))
    return "Mật khẩu phải có ít nhất " + std::to_string(l.minLength) + " ký tự.";
  if (pass.front() == ' ' || pass.back() == ' ') return "Mật khẩu không được bắt đầu hoặc kết thúc bằng khoảng trắng.";
  if (!maSV.empty() && pass.find(maSV) != std::string::npos) return "Mật khẩu không được chứa mã sinh viên.";
  if (birth) {
    const std::string d = twoDigits(birth->day), m = twoDigits(birth->month), y = std::to_string(birth->year);
    for (const std::string& form : {d + m + y, y + m + d, d + m + y.substr(y.size() - 2)})
      if (pass.find(form) != std::string::npos) return "Mật khẩu không được chứa ngày sinh.";
  }
  const std::string low = lower(pass);
  for (const char* guess : {"123456", "654321", "abcdef", "qwerty", "password", "matkhau", "111111", "000000"})
    if (low.find(guess) != std::string::npos)
      return std::string("Mật khẩu không được chứa chuỗi dễ đoán (") + guess + ").";
  if (!hasAny(pass, "abcdefghijklmnopqrstuvwxyz")) return "Mật khẩu phải có chữ thường (a-z).";
  if (!hasAny(pass, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")) return "Mật khẩu phải có chữ hoa (A-Z).";
  if (!hasAny(pass, "0123456789")) return "Mật khẩu phải có chữ số (0-9).";
  if (!hasAny(pass, l.special)) return "Mật khẩu phải có ký tự đặc biệt (" + l.special + ").";
  return {};
}

// Mode 1 at sign-in, mode 2 for a new password: one rule, so a password the
// change accepts is never called weak at the next sign-in.
Value checkPass(ExecContext& ctx, const std::vector<Value>& args) {
  const std::string maSV = args.size() > 0 ? toText(args[0]) : std::string();
  const std::string pass = args.size() > 1 ? toText(args[1]) : std::string();
  Limits l = readLimits(ctx);
  std::string why = weakness(maSV, pass, l, maSV.empty() ? std::nullopt : studentOf(ctx, maSV).birth);
  return Value::text(why.empty() ? "99: Mật khẩu đạt yêu cầu." : why);
}

// A fresh password that passes the rule, without characters that are easy
// to misread or that a mail transport might encode.
std::string newPassword(const std::string& maSV, const Limits& l, const std::optional<DateTime>& birth) {
  std::string special;
  for (char c : std::string("@#$%&*!?"))
    if (l.special.find(c) != std::string::npos) special += c;
  if (special.empty())
    for (char c : l.special)
      if (c != '=' && c != ' ' && c != '\'' && c != '"' && static_cast<unsigned char>(c) < 0x80) special += c;
  const std::string upper = "ABCDEFGHJKLMNPQRSTUVWXYZ", lowerCase = "abcdefghijkmnpqrstuvwxyz", digits = "23456789";
  const size_t n = static_cast<size_t>(std::max(12, l.minLength));
  for (;;) {
    std::string p = randomText(upper, 2) + randomText(lowerCase, n - 6) + randomText(digits, 2) +
                    (special.empty() ? randomText(digits, 2) : randomText(special, 2));
    // Shuffle (Fisher-Yates on random bytes).
    for (size_t i = p.size() - 1; i > 0; --i) {
      unsigned char b[2];
      if (RAND_bytes(b, 2) != 1) throw std::runtime_error("no random source");
      std::swap(p[i], p[((b[0] << 8) | b[1]) % (i + 1)]);
    }
    if (weakness(maSV, p, l, birth).empty()) return p;
  }
}

// --- refusals ------------------------------------------------------------

struct Refuse {
  int64_t code;
  std::string text;
};

// Audits and answers one refusal row.
ResultSet refused(const ExecContext& ctx, std::string_view kind, const std::string& detail, const Refuse& r) {
  ctx.refuse(kind, detail);
  return outcome("Err", r.code, r.text);
}

// --- the one-time code ---------------------------------------------------

// "Mã số OTP để thay đổi mật khẩu  = <12 hex>\r\n(Mã OTP có hiệu lực trong <n> phút)"
bool isCodeMessage(const std::string& body) {
  const std::string open = kCodeLine;
  if (body.compare(0, open.size(), open) != 0) return false;
  size_t p = open.size();
  if (body.size() < p + 12) return false;
  for (size_t i = p; i < p + 12; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(body[i])) || std::islower(static_cast<unsigned char>(body[i])))
      return false;
  p += 12;
  const std::string mid = std::string("\r\n") + kLifetimeOpen;
  if (body.compare(p, mid.size(), mid) != 0) return false;
  p += mid.size();
  size_t digits = 0;
  while (p + digits < body.size() && std::isdigit(static_cast<unsigned char>(body[p + digits]))) ++digits;
  if (digits == 0 || digits > 4) return false;
  return body.substr(p + digits) == kLifetimeClose;
}

std::string codeMessage(const std::string& code, int minutes) {
  return std::string(kCodeLine) + code + "\r\n" + kLifetimeOpen + std::to_string(minutes) + kLifetimeClose;
}

ResultSet mailSend(ExecContext& ctx, const Args& a) {
  constexpr std::string_view kind = "USP_Mail_Send";
  const std::string maSV = a.text("NguoiNhan"), named = trim(a.text("MailNhan"));
  const int64_t loai = a.integer("Loai");
  if (loai != 1)
    return refused(ctx, kind, "mail of kind " + std::to_string(loai) + " refused: only recovery codes are mailed",
                   {kOnlyRecovery, kOnlyRecoveryText});
  if (a.text("ChuDe") != kCodeSubject || !isCodeMessage(a.text("NoiDung")))
    return refused(ctx, kind, "free text refused for " + maSV, {kOnlyRecovery, kOnlyRecoveryText});
  if (maSV.empty() || maSV != ctx.session.studentCode)
    return refused(ctx, kind, "recovery code for " + maSV + ", session is " + ctx.session.studentCode,
                   {kNotYours, kNotYoursText});
  Student st = studentOf(ctx, maSV);
  if (!st.found || !deliverable(st.address))
    return refused(ctx, kind, "student " + maSV + " has no address on record", {kNoAddress, kNoAddressText});
  if (!named.empty() && !sameAddress(named, st.address))
    return refused(ctx, kind, "student " + maSV + ": address " + named + " is not the one on record",
                   {kOtherAddress, kOtherAddressText});

  const DateTime now = ctx.now();
  const std::string machine = machineOf(ctx, a), code = newCode(), hash = codeHash(ctx, maSV, code);
  std::optional<Refuse> refusal;
  std::string detail;
  ctx.db.write([&](store::Connection& c) {
    refusal.reset();
    Limits l = limitsOf(c);
    if (codesToday(c, maSV, now) >= l.perStudentPerDay) {
      refusal = Refuse{kTooMany, tooManyToday(l.perStudentPerDay)};
      detail = "student " + maSV + " over " + std::to_string(l.perStudentPerDay) + " recovery codes today";
      return;
    }
    if (codesFromAddress(c, ctx.session.address, now) >= l.perMachinePerHour) {
      refusal = Refuse{kTooMany, tooManyFromMachine(l.perMachinePerHour)};
      detail = "address " + ctx.session.address + " over " + std::to_string(l.perMachinePerHour) +
               " recovery codes an hour";
      return;
    }
    // A new code replaces the session's earlier ones.
    execute(c, R"(UPDATE "OneTimeCode" SET "DaDung" = ? WHERE "SessionTokenHash" = ? AND "MaSV" = ? AND "DaDung" = ?)",
            {Value::boolean(true), Value::text(sessionKey(ctx)), Value::text(maSV), Value::boolean(false)});
    execute(c,
            R"(INSERT INTO "OneTimeCode" ("SessionTokenHash", "MaSV", "HostName", "CodeHash", "HetHan", "DaDung",
                                          "NgayInsert", "DiaChi") VALUES (?, ?, ?, ?, ?, ?, ?, ?))",
            {Value::text(sessionKey(ctx)), Value::text(maSV), Value::text(machine), Value::text(hash),
             Value::dateTime(store::plusSeconds(now, int64_t{60} * l.codeMinutes)), Value::boolean(false),
             Value::dateTime(now), Value::text(ctx.session.address)});
    mail::enqueue(
        c, {mail::MailKind::RecoveryCode, maSV, machine, st.address, kCodeSubject, codeMessage(code, l.codeMinutes)},
        now);
  });
  if (refusal) return refused(ctx, kind, detail, *refusal);
  return outcome("Err", 0, "Mã OTP đã được gửi đến email " + maskedAddress(st.address) + ".");
}

// "OK" when the student may start a recovery now, otherwise the reason.
Value recoveryAllowed(ExecContext& ctx, const std::vector<Value>& args) {
  const std::string maSV = args.empty() ? std::string() : toText(args[0]);
  if (maSV.empty() || maSV != ctx.session.studentCode) return Value::text(kNotYoursText);
  Student st = studentOf(ctx, maSV);
  if (!st.found) return Value::text("Mã sinh viên " + maSV + " không tồn tại!");
  if (!deliverable(st.address)) return Value::text(kNoAddressText);
  const DateTime now = ctx.now();
  std::string answer = "OK";
  ctx.db.read([&](store::Connection& c) {
    Limits l = limitsOf(c);
    if (codesToday(c, maSV, now) >= l.perStudentPerDay || resetsToday(c, maSV, now) >= l.perStudentPerDay)
      answer = tooManyToday(l.perStudentPerDay);
    else if (codesFromAddress(c, ctx.session.address, now) >= l.perMachinePerHour)
      answer = tooManyFromMachine(l.perMachinePerHour);
  });
  return Value::text(answer);
}

// --- proofs ----------------------------------------------------------------

enum class CodeOutcome { None, Used, Expired, Wrong, Right };

// The latest code mailed to this session for the student, against `typed`.
struct CodeCheck {
  CodeOutcome outcome = CodeOutcome::None;
  int64_t id = 0;         // the code's row
  int64_t triesLeft = 0;  // after a wrong try; 0: that try burnt it
};

// Compares and counts in one write, so parallel guesses compare no more
// often than the code has tries. A right code stays live: it is burnt in
// the write that stores the password (burnMailedCode), so a busy password
// pool does not cost the student the code.
CodeCheck checkMailedCode(ExecContext& ctx, const std::string& maSV, const std::string& typed, const DateTime& now) {
  const std::string typedHash = codeHash(ctx, maSV, typed);
  CodeCheck out;
  ctx.db.write([&](store::Connection& c) {
    out = CodeCheck{};
    ResultSet r = typedQuery(c,
                             R"(SELECT "ID", "CodeHash", "HetHan", "DaDung", "SoLanSai" FROM "OneTimeCode"
                                  WHERE "SessionTokenHash" = ? AND "MaSV" = ? ORDER BY "ID" DESC LIMIT 1)",
                             {Value::text(sessionKey(ctx)), Value::text(maSV)},
                             {{"ID", V::Integer}, {"CodeHash", V::Text}, {"HetHan", V::DateTime},
                              {"DaDung", V::Boolean}, {"SoLanSai", V::Integer}});
    if (r.rows.empty()) return;
    const Row& row = r.rows[0];
    out.id = toInt(row[0]);
    if (!row[3].isNull() && row[3].asBoolean()) {
      out.outcome = CodeOutcome::Used;
      return;
    }
    if (now > row[2].asDateTime()) {
      execute(c, R"(UPDATE "OneTimeCode" SET "DaDung" = ? WHERE "ID" = ?)", {Value::boolean(true), row[0]});
      out.outcome = CodeOutcome::Expired;
      return;
    }
    if (equalHashes(typedHash, toText(row[1]))) {
      out.outcome = CodeOutcome::Right;
      return;
    }
    const int64_t wrong = toInt(row[4]) + 1;
    out.outcome = CodeOutcome::Wrong;
    out.triesLeft = std::max<int64_t>(0, kCodeTries - wrong);
    execute(c, R"(UPDATE "OneTimeCode" SET "SoLanSai" = ?, "DaDung" = ? WHERE "ID" = ?)",
            {Value::integer(wrong), Value::boolean(out.triesLeft == 0), row[0]});
  });
  return out;
}

// Burns a code that checked right, inside the write that stores the
// password: false when a parallel use burnt it first.
bool burnMailedCode(store::Connection& c, int64_t id) {
  return execute(c, R"(UPDATE "OneTimeCode" SET "DaDung" = ? WHERE "ID" = ? AND "DaDung" = ?)",
                 {Value::boolean(true), Value::integer(id), Value::boolean(false)}) == 1;
}

// What the latest code mailed to this session for the student is, read
// only: a caller without one pays for no password hashing.
CodeOutcome mailedCodeState(ExecContext& ctx, const std::string& maSV) {
  CodeOutcome out = CodeOutcome::None;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = typedQuery(c,
                             R"(SELECT "DaDung" FROM "OneTimeCode" WHERE "SessionTokenHash" = ? AND "MaSV" = ?
                                  ORDER BY "ID" DESC LIMIT 1)",
                             {Value::text(sessionKey(ctx)), Value::text(maSV)}, {{"DaDung", V::Boolean}});
    if (!r.rows.empty())
      out = !r.rows[0][0].isNull() && r.rows[0][0].asBoolean() ? CodeOutcome::Used : CodeOutcome::Right;
  });
  return out;
}

bool hasLiveActivationCode(ExecContext& ctx, const std::string& maSV, const DateTime& now) {
  int64_t n = 0;
  ctx.db.read([&](store::Connection& c) {
    n = toInt(rawQuery(c,
                       R"(SELECT COUNT(*) FROM "MaKichHoat" WHERE "MaSV" = ? AND "DaDung" = ? AND "HetHan" >= ?
                            AND "SoLanThu" < ?)",
                       {Value::text(maSV), Value::boolean(false), Value::dateTime(now),
                        Value::integer(kActivationTries)})
                  .rows[0][0]);
  });
  return n > 0;
}

// A live activation code of the student that matches `typed`: its row, or 0.
// Each comparison first takes one of the code's tries in a write, so no
// number of parallel guesses compares more often than the code allows.
int64_t matchActivationCode(ExecContext& ctx, const std::string& maSV, const std::string& typed, const DateTime& now) {
  ResultSet live;
  ctx.db.read([&](store::Connection& c) {
    live = typedQuery(c,
                      R"(SELECT "ID", "CodeHash" FROM "MaKichHoat" WHERE "MaSV" = ? AND "DaDung" = ?
                                 AND "HetHan" >= ? AND "SoLanThu" < ? ORDER BY "ID" DESC LIMIT 3)",
                      {Value::text(maSV), Value::boolean(false), Value::dateTime(now), Value::integer(kActivationTries)},
                      {{"ID", V::Integer}, {"CodeHash", V::Text}});
  });
  for (const Row& row : live.rows) {
    bool claimed = false;
    ctx.db.write([&](store::Connection& c) {
      claimed = execute(c,
                        R"(UPDATE "MaKichHoat" SET "SoLanThu" = "SoLanThu" + 1
                             WHERE "ID" = ? AND "DaDung" = ? AND "SoLanThu" < ?)",
                        {row[0], Value::boolean(false), Value::integer(kActivationTries)}) == 1;
    });
    if (claimed && PasswordPool::instance().verify(toText(row[1]), typed)) return toInt(row[0]);
  }
  return 0;
}

// --- the reset -----------------------------------------------------------

constexpr std::string_view kResetKind = "USP_PassSV_Reset";

// Loai 2: the signed-in student sets a new password. Leaving the initial
// password needs a code from the mailbox on record or from the faculty.
ResultSet changePassword(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV"), pass = a.text("PassNew"), typed = trim(a.text("MaOTP"));
  auto& s = ctx.session;
  Student st = studentOf(ctx, maSV);
  const bool initial = st.found && !st.passHash;
  // The initial password allows no logon, so a verified check of it (and
  // the code below) is enough to leave it; otherwise the student must be
  // logged on.
  const bool own = !maSV.empty() && s.studentCode == maSV;
  if (!own || !s.passwordVerified || !st.found || (s.logonId <= 0 && !initial)) {
    ctx.refuse(kResetKind,
               "password change of " + maSV + (own ? ": no verified sign-in" : ", session is " + s.studentCode));
    throw sql::SqlError(sql::ErrorKind::ProcedureFailed, own ? kNotSignedIn : kNotYourRecord);
  }
  auto rule = [&](const std::string& why) {
    return refused(ctx, kResetKind, "password change of " + maSV + " refused: " + why, {kRule, why});
  };
  if (trim(pass).empty()) return rule("Mật khẩu mới phải khác null!");
  if (pass == maSV || trim(pass) == maSV) return rule("Mật khẩu mới không được là mã sinh viên!");
  Limits l = readLimits(ctx);
  if (std::string why = weakness(maSV, pass, l, st.birth); !why.empty()) return rule(why);
  if (st.passHash && PasswordPool::instance().verify(*st.passHash, pass)) return rule("Mật khẩu mới phải khác Mật khẩu cũ!");
  const DateTime now = ctx.now();
  if (initial && (typed.empty() || (mailedCodeState(ctx, maSV) != CodeOutcome::Right &&
                                    !hasLiveActivationCode(ctx, maSV, now))))
    return refused(ctx, kResetKind, "first password of " + maSV + (typed.empty() ? " without a code" : ": no live code"),
                   {typed.empty() ? kNoCode : kWrongCode, typed.empty() ? kFirstNeedsCodeText : kFirstWrongCodeText});

  // The mailed code first (a keyed hash, counted in its write), then the
  // faculty's codes (Argon2id, each compare takes one of their tries).
  CodeCheck mailed;
  int64_t activation = 0;
  if (initial) {
    mailed = checkMailedCode(ctx, maSV, typed, now);
    if (mailed.outcome != CodeOutcome::Right) activation = matchActivationCode(ctx, maSV, typed, now);
    if (mailed.outcome != CodeOutcome::Right && activation == 0) {
      const bool again = mailed.outcome == CodeOutcome::Wrong && mailed.triesLeft > 0;
      return refused(ctx, kResetKind, "first password of " + maSV + ": no live code matches",
                     again ? Refuse{kTryAgain, firstTryAgainText(mailed.triesLeft)}
                           : Refuse{kWrongCode, kFirstWrongCodeText});
    }
  }
  // Hashed before the code is burnt: a busy pool must not cost the student
  // the code.
  const std::string hash = PasswordPool::instance().hash(pass);
  bool stored = false;
  ctx.db.write([&](store::Connection& c) {
    stored = false;
    if (activation > 0 && execute(c, R"(UPDATE "MaKichHoat" SET "DaDung" = ? WHERE "ID" = ? AND "DaDung" = ?)",
                                  {Value::boolean(true), Value::integer(activation), Value::boolean(false)}) != 1)
      return;
    if (activation == 0 && initial && !burnMailedCode(c, mailed.id)) return;
    // Only from the state the checks saw: two first changes in parallel
    // cannot both pass.
    const std::string sql = initial ? R"(UPDATE "SinhVien" SET "PassHash" = ?, "PassDoiLuc" = ?
                                          WHERE "MaSV" = ? AND "PassHash" IS NULL)"
                                    : R"(UPDATE "SinhVien" SET "PassHash" = ?, "PassDoiLuc" = ? WHERE "MaSV" = ?)";
    if (execute(c, sql, {Value::text(hash), Value::dateTime(now), Value::text(maSV)}) != 1) return;
    stored = true;
    // Codes mailed before the change are of no use any more.
    execute(c, R"(UPDATE "OneTimeCode" SET "DaDung" = ? WHERE "MaSV" = ? AND "DaDung" = ?)",
            {Value::boolean(true), Value::text(maSV), Value::boolean(false)});
    endVerifiedSessions(c, maSV);
  });
  if (!stored)
    return refused(ctx, kResetKind, "first password of " + maSV + ": code or initial password already used",
                   {kUsedCode, kUsedCodeText});
  // The student signs in again with the new password.
  s.passwordVerified = false;
  return outcome("Err", 0, "Đổi mật khẩu thành công! Bạn hãy đăng nhập lại bằng mật khẩu mới.");
}

// Loai 1: a fresh password, mailed to the address on record, for the
// one-time code this session mailed.
ResultSet recoverPassword(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV"), named = trim(a.text("EMail")), typed = trim(a.text("MaOTP"));
  auto& s = ctx.session;
  if (maSV.empty() || maSV != s.studentCode)
    return refused(ctx, kResetKind, "recovery of " + maSV + ", session is " + s.studentCode,
                   {kNotYours, kNotYoursText});
  Student st = studentOf(ctx, maSV);
  if (!st.found || !deliverable(st.address))
    return refused(ctx, kResetKind, "recovery of " + maSV + ": no address on record", {kNoAddress, kNoAddressText});
  if (!named.empty() && !sameAddress(named, st.address))
    return refused(ctx, kResetKind, "recovery of " + maSV + ": address " + named + " is not the one on record",
                   {kOtherAddress, kOtherAddressText});
  if (typed.empty())
    return refused(ctx, kResetKind, "recovery of " + maSV + " without a one-time code", {kNoCode, kMissingCodeText});

  const DateTime now = ctx.now();
  Limits l;
  int64_t resets = 0;
  ctx.db.read([&](store::Connection& c) {
    l = limitsOf(c);
    resets = resetsToday(c, maSV, now);
  });
  if (resets >= l.perStudentPerDay)
    return refused(ctx, kResetKind, "recovery of " + maSV + ": over " + std::to_string(l.perStudentPerDay) + " today",
                   {kTooMany, tooManyToday(l.perStudentPerDay)});

  // Why a recovery stops at its code, or nothing when the code was right.
  auto codeRefusal = [&](const CodeCheck& k) -> std::optional<ResultSet> {
    const std::string who = "recovery of " + maSV + ": ";
    switch (k.outcome) {
      case CodeOutcome::None:
        return refused(ctx, kResetKind, who + "no code was mailed to this session", {kNoCode, kNoCodeText});
      case CodeOutcome::Used:
        return refused(ctx, kResetKind, who + "one-time code already used", {kUsedCode, kUsedCodeText});
      case CodeOutcome::Expired:
        return refused(ctx, kResetKind, who + "one-time code expired", {kExpiredCode, kExpiredCodeText});
      case CodeOutcome::Wrong:
        if (k.triesLeft > 0)
          return refused(ctx, kResetKind, who + "wrong one-time code, " + std::to_string(k.triesLeft) + " tries left",
                         {kTryAgain, tryAgainText(k.triesLeft)});
        return refused(ctx, kResetKind, who + "wrong one-time code, its last try", {kWrongCode, kWrongCodeText});
      case CodeOutcome::Right:
        break;
    }
    return std::nullopt;
  };
  // Read only first (a live code reads as Right here): a caller without a
  // live code costs no write.
  if (auto r = codeRefusal({mailedCodeState(ctx, maSV)})) return *r;
  const CodeCheck code = checkMailedCode(ctx, maSV, typed, now);
  if (auto r = codeRefusal(code)) return *r;
  // Hashed before the code is burnt: a busy pool must not cost the code.
  const std::string fresh = newPassword(maSV, l, st.birth);
  const std::string hash = PasswordPool::instance().hash(fresh);
  const std::string machine = machineOf(ctx, a);
  bool burnt = false;
  ctx.db.write([&](store::Connection& c) {
    // A parallel reset with the same code went first.
    burnt = burnMailedCode(c, code.id);
    if (!burnt) return;
    execute(c, R"(UPDATE "SinhVien" SET "PassHash" = ?, "PassDoiLuc" = ? WHERE "MaSV" = ?)",
            {Value::text(hash), Value::dateTime(now), Value::text(maSV)});
    endVerifiedSessions(c, maSV);
    mail::enqueue(c,
                  {mail::MailKind::NewPassword, maSV, machine, st.address, "Mật khẩu mới của sinh viên " + maSV,
                   "Mật khẩu mới của sinh viên " + maSV + " là: " + fresh +
                       "\r\nBạn hãy đăng nhập bằng mật khẩu này rồi đổi sang mật khẩu của riêng mình."},
                  now);
  });
  if (!burnt) return *codeRefusal({CodeOutcome::Used});
  s.passwordVerified = false;
  return outcome("Err", 0,
                 "Mật khẩu mới đã được gửi đến email " + maskedAddress(st.address) +
                     ". Bạn hãy kiểm tra hộp thư và đăng nhập bằng mật khẩu mới.");
}

ResultSet passReset(ExecContext& ctx, const Args& a) {
  switch (a.integer("Loai")) {
    case 1:
      return recoverPassword(ctx, a);
    case 2:
      return changePassword(ctx, a);
    default:
      return refused(ctx, kResetKind, "unknown kind " + std::to_string(a.integer("Loai")),
                     {kRule, "Loại yêu cầu không hợp lệ."});
  }
}

}  // namespace

void registerPasswordObjects(catalog::Catalog& catalog) {
  catalog.addScalarFunction({"FC_CheckPass",
                             {ParameterDef::required("MaSV", V::Text), ParameterDef::required("Pass", V::Text),
                              ParameterDef::required("Mode", V::Integer)},
                             V::Text,
                             std::nullopt,
                             checkPass});
  catalog.addScalarFunction({"FC_ResetPass_QuaSL",
                             {ParameterDef::required("MaSV", V::Text), ParameterDef::required("Loai", V::Integer)},
                             V::Text,
                             std::nullopt,
                             recoveryAllowed});
  catalog.addProcedure({"USP_PassSV_Reset",
                        {ParameterDef::required("Loai", V::Integer), ParameterDef::optional("HostName", V::Text),
                         ParameterDef::required("MaSV", V::Text), ParameterDef::optional("EMail", V::Text),
                         ParameterDef::optional("PassNew", V::Text), ParameterDef::optional("MaOTP", V::Text)},
                        passReset});
  catalog.addProcedure({"USP_Mail_Send",
                        {ParameterDef::required("Loai", V::Integer), ParameterDef::optional("HostName", V::Text),
                         ParameterDef::required("NguoiNhan", V::Text), ParameterDef::optional("MailNhan", V::Text),
                         ParameterDef::optional("ChuDe", V::Text), ParameterDef::optional("NoiDung", V::Text)},
                        mailSend});

  // Before sign-in too: the recovery is for a student who cannot sign in.
  // The procedures check the session, the code and the limits themselves.
  using catalog::Access;
  for (const char* example :
       {"Select dbo.FC_CheckPass('SV0001' ,' mat khau ',1) as KQ ",
        "Exec USP_PassSV_Reset @Loai=2,@HostName='PC-01',@MaSV ='SV0001',@EMail ='an@example.edu.vn',"
        "@PassNew='MatKhau#2024'",
        // Leaving the initial password: with the code from the mail or the faculty.
        "Exec USP_PassSV_Reset @Loai=2,@HostName='PC-01',@MaSV ='SV0001',@EMail ='an@example.edu.vn',"
        "@PassNew='MatKhau#2024',@MaOTP='0A1B2C3D4E5F'",
        "Select dbo.FC_ResetPass_QuaSL('SV0001' ,1) as KQ ", "Select right(newID(),12) as KQ ",
        "Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = 0A1B2C3D4E5F'+char(13)+char(10)"
        "+N'(Mã OTP có hiệu lực trong 5 phút)'Exec USP_Mail_Send @Loai=1,@HostName='PC-01',@NguoiNhan='SV0001',"
        "@MailNhan ='an@example.edu.vn',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND",
        "Exec USP_PassSV_Reset @Loai=1,@HostName='PC-01',@MaSV ='SV0001',@EMail ='an@example.edu.vn',"
        "@MaOTP='0A1B2C3D4E5F'",
        // Without the mailed code: refused by the procedure with its reason.
        "Exec USP_PassSV_Reset @Loai=1,@HostName='PC-01',@MaSV ='SV0001',@EMail ='an@example.edu.vn'"})
    catalog.addShape({example, Access::Anyone, std::string_view(example).find("USP_PassSV_Reset") != std::string_view::npos});
}

}  // namespace qzv::procs
