// The student record and the password checks the client makes by comparing
// texts. Stored hashes never leave the server: the record's Pass column is
// a per-session token that FC_MD5 gives back only for the right password.
#include <openssl/crypto.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <set>

#include "server/procs/address_mask.h"
#include "server/procs/password_pool.h"
#include "server/procs/procs.h"
#include "server/procs/result.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/store/dialect.h"
#include "server/store/password_hash.h"

namespace qzv::procs {
namespace {

using catalog::ExecContext;
using catalog::ParameterDef;
using V = ValueType;

// Columns of the student table the client never sees.
const std::set<std::string> kHidden = {"PassHash", "PassDoiLuc", "PassSaiLienTiep", "PassKhoaDen"};
constexpr int kMaxFailures = 10;  // wrong passwords in a row before a pause
constexpr int kPauseMinutes = 15;
// Enough for a shared computer where a few students sign in in turn.
constexpr int kMaxStudentsPerSession = 5;
constexpr char kTooManyStudents[] =
    "Phiên làm việc đã tra cứu quá nhiều sinh viên: hãy chạy lại chương trình và thử lại sau.";

std::string hmacHex(const std::string& key, const std::string& text) {
  unsigned char md[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), md, &len);
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += d[md[i] >> 4];
    out += d[md[i] & 15];
  }
  return out;
}

// What the record's Pass column holds in this session for this student.
std::string passToken(const ExecContext& ctx, const std::string& maSV) {
  return hmacHex(ctx.session.md5Key, "pass|" + maSV);
}

// Columns sign-in compares; the others wait for a verified logon (@Full).
const std::set<std::string> kSignInColumns = {"MaSV", "NgaySinh"};

std::string recordBody() {
  auto full = [](const std::string& expr) { return "CASE WHEN @Full = 1 THEN " + expr + " END"; };
  std::string cols;
  for (const auto& c : tableColumns("SinhVien")) {
    if (kHidden.count(c.name)) continue;
    const std::string q = store::quoteIdentifier(c.name);
    if (c.name == "EMail1")
      cols += "CASE WHEN @Full = 1 THEN sv." + q + " ELSE @EMail1Mask END AS " + q;  // where recovery mails go
    else
      cols += kSignInColumns.count(c.name) ? "sv." + q : full("sv." + q) + " AS " + q;
    cols += ", ";
  }
  return "SELECT " + cols +
         "sv.\"HoLot\" || ' ' || sv.\"Ten\" AS \"HoTen\", "
         "@PassToken AS \"Pass\", " +
         full("(SELECT cb.\"HoLot\" || ' ' || cb.\"Ten\" FROM \"Lop\" l JOIN \"CanBo\" cb ON cb.\"IDCB\" = l.\"IDCBCVHT\" "
         " WHERE l.\"MaLop\" = sv.\"MaLop\")") + " AS \"CVHT\", " +
         full("(SELECT n.\"TenNganh\" FROM \"SinhVienNganh\" svn JOIN \"Nganh\" n ON n.\"MaNganh\" = svn.\"MaNganh\" "
         " WHERE svn.\"MaSV\" = sv.\"MaSV\" AND svn.\"STT\" = 1)") + " AS \"NganhHoc\", " +
         full("(SELECT COALESCE(SUM(hp.\"SoTC\"), 0) FROM \"DangKy\" dk JOIN \"HocPhan\" hp ON hp.\"MaHP\" = dk.\"MaHP\" "
         " JOIN \"HeThong\" ht ON ht.\"ID\" = 1 WHERE dk.\"MaSV\" = sv.\"MaSV\" AND dk.\"NgayDelete\" IS NULL "
         " AND dk.\"NamHoc\" = ht.\"NamHocDangKy\" AND dk.\"HocKy\" = ht.\"HocKyDangKy\")") + " AS \"TCDK\", " +
         // Units digit: a photo is stored; tens digit: a profile PDF is stored.
         full("(SELECT COALESCE(SUM(CASE WHEN f.\"Loai\" = 1 THEN 1 WHEN f.\"Loai\" = 2 THEN 10 ELSE 0 END), 0) "
         " FROM \"StoredFile\" f WHERE f.\"Nhom\" = 'SV' AND f.\"Khoa\" = sv.\"MaSV\")") + " AS \"Hinh\" "
         "FROM \"SinhVien\" sv WHERE sv.\"MaSV\" = @MaSV";
}

std::vector<catalog::ColumnDef> recordColumns() {
  std::vector<catalog::ColumnDef> cols;
  for (const auto& c : tableColumns("SinhVien"))
    if (!kHidden.count(c.name)) cols.push_back(c);
  for (auto c : std::initializer_list<catalog::ColumnDef>{{"HoTen", V::Text},
                                                          {"Pass", V::Text},
                                                          {"CVHT", V::Text},
                                                          {"NganhHoc", V::Text},
                                                          {"TCDK", V::Integer},
                                                          {"Hinh", V::Integer}})
    cols.push_back(c);
  return cols;
}

// Opening a student's record makes that student the session's; a check of
// another student's password does not carry over. Before the password is
// verified and the student logged on, the record answers only what sign-in
// compares; a session may open only a few different students.
void openRecord(ExecContext& ctx, const std::vector<Value>& args) {
  std::string maSV = args.empty() ? std::string() : toText(args[0]);
  auto& s = ctx.session;
  if (s.studentCode != maSV) {
    if (!maSV.empty() && std::find(s.openedCodes.begin(), s.openedCodes.end(), maSV) == s.openedCodes.end()) {
      if (static_cast<int>(s.openedCodes.size()) >= kMaxStudentsPerSession) {
        ctx.refuse("FC_LLSV", "more than " + std::to_string(kMaxStudentsPerSession) + " students in one session");
        throw sql::SqlError(sql::ErrorKind::ProcedureFailed, kTooManyStudents);
      }
      if (ctx.admitStudentOpen && !ctx.admitStudentOpen()) {
        ctx.refuse("FC_LLSV", "student records opened too fast from this address");
        throw sql::SqlError(sql::ErrorKind::ProcedureFailed, kTooManyStudents);
      }
      s.openedCodes.push_back(maSV);
    }
    s.studentCode = maSV;
    s.passwordVerified = false;
    s.logonId = 0;
  }
  ctx.bodyValues["PassToken"] = Value::text(passToken(ctx, maSV));
  ctx.bodyValues["Full"] = Value::integer(s.passwordVerified && s.logonId > 0 ? 1 : 0);
  std::string address;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, "SELECT \"EMail1\" FROM \"SinhVien\" WHERE \"MaSV\" = ?", {Value::text(maSV)});
    if (!r.rows.empty()) address = toText(r.rows[0][0]);
  });
  ctx.bodyValues["EMail1Mask"] = address.empty() ? Value::null() : Value::text(maskedAddress(address));
}

// The machine of this session's run when the student signed in from it
// before (its own wrong-password count), else 0 (the count of all others).
int64_t knownMachine(ExecContext& ctx, const std::string& maSV) {
  if (ctx.session.connectionId <= 0) return 0;
  int64_t machine = 0;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, R"(SELECT r."MachineID" FROM "SnapClient_Connect" r
                                 WHERE r."ID" = ? AND r."MachineID" IS NOT NULL AND EXISTS (
                                   SELECT 1 FROM "SnapClient_Connect_SVDK" v
                                   JOIN "SnapClient_Connect" o ON o."ID" = v."ConnectID"
                                   WHERE v."MaSV" = ? AND o."MachineID" = r."MachineID"))",
                           {Value::integer(ctx.session.connectionId), Value::text(maSV)});
    if (!r.rows.empty()) machine = toInt(r.rows[0][0]);
  });
  return machine;
}

std::optional<DateTime> dateTimeOf(const Value& v) {
  if (v.isNull()) return std::nullopt;
  if (v.type() == V::DateTime) return v.asDateTime();
  return sql::parseStoreDateTime(toText(v));
}

enum class Attempt { Allowed, Paused, PauseStarts };

// Counts one attempt before the password is checked, in one write
// transaction, so no interleaving of parallel guesses passes the limit.
Attempt countAttempt(ExecContext& ctx, const std::string& maSV, int64_t machine) {
  const DateTime now = ctx.now();
  Attempt out = Attempt::Allowed;
  ctx.db.write([&](store::Connection& c) {
    out = Attempt::Allowed;
    ResultSet r = rawQuery(c, "SELECT \"SoLan\", \"KhoaDen\" FROM \"MatKhauSai\" WHERE \"MaSV\" = ? AND \"MayID\" = ?",
                           {Value::text(maSV), Value::integer(machine)});
    int64_t n = 0;
    if (!r.rows.empty()) {
      auto until = dateTimeOf(r.rows[0][1]);
      if (until && now < *until) {
        out = Attempt::Paused;
        return;
      }
      n = until ? 0 : toInt(r.rows[0][0]);
    }
    ++n;
    Value pause = Value::null();
    if (n > kMaxFailures) {
      out = Attempt::PauseStarts;
      pause = Value::dateTime(addSeconds(now, kPauseMinutes * 60));
      n = 0;
    }
    if (r.rows.empty())
      execute(c, "INSERT INTO \"MatKhauSai\" (\"MaSV\", \"MayID\", \"SoLan\", \"KhoaDen\") VALUES (?, ?, ?, ?)",
              {Value::text(maSV), Value::integer(machine), Value::integer(n), pause});
    else
      execute(c, "UPDATE \"MatKhauSai\" SET \"SoLan\" = ?, \"KhoaDen\" = ? WHERE \"MaSV\" = ? AND \"MayID\" = ?",
              {Value::integer(n), pause, Value::text(maSV), Value::integer(machine)});
  });
  return out;
}

std::optional<std::string> storedHash(ExecContext& ctx, const std::string& maSV, bool& found) {
  std::optional<std::string> hash;
  found = false;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, "SELECT \"PassHash\" FROM \"SinhVien\" WHERE \"MaSV\" = ?", {Value::text(maSV)});
    if (r.rows.empty()) return;
    found = true;
    if (!r.rows[0][0].isNull()) hash = toText(r.rows[0][0]);
  });
  return hash;
}

// The typed text against the password of the student whose record this
// session opened. Equal texts give equal answers within a session.
Value md5(ExecContext& ctx, const std::vector<Value>& args) {
  const std::string text = args.empty() ? std::string() : toText(args[0]);
  const std::string maSV = ctx.session.studentCode;
  const std::string other = hmacHex(ctx.session.md5Key, "text|" + text);
  if (maSV.empty()) return Value::text(other);
  bool found = false;
  const std::optional<std::string> hash = storedHash(ctx, maSV, found);
  if (!found) return Value::text(other);
  // The client also asks for the token of the student code itself, to tell
  // the initial password; that probe is not a guess and needs no hashing:
  // a chosen password never equals the code.
  if (text == maSV) {
    if (hash) return Value::text(other);
    ctx.session.passwordVerified = true;
    return Value::text(passToken(ctx, maSV));
  }
  if (!hash) return Value::text(other);
  // The same text checked right before in this session (the password
  // change asks again for the password just signed in with) is answered
  // from the session. The mark names the stored hash, so it is worth
  // nothing once the password changes.
  const std::string mark = hmacHex(ctx.session.md5Key, "verified|" + maSV + "|" + *hash + "|" + text);
  const std::string& known = ctx.session.verifiedMark;
  if (known.size() == mark.size() && CRYPTO_memcmp(known.data(), mark.data(), mark.size()) == 0) {
    ctx.session.passwordVerified = true;
    return Value::text(passToken(ctx, maSV));
  }
  const int64_t machine = knownMachine(ctx, maSV);
  // The attempt is counted only once the pool has taken the check: a
  // "busy" answer in a sign-in storm is no guess, and the client's retries
  // must not pause the student's checks.
  Attempt attempt = Attempt::Allowed;
  bool right = false;
  PasswordPool& pool = PasswordPool::instance();
  pool.run([&](store::Argon2Scratch& scratch) { right = pool.verifyWith(scratch, *hash, text); },
           [&] {
             attempt = countAttempt(ctx, maSV, machine);
             return attempt == Attempt::Allowed;
           });
  switch (attempt) {
    case Attempt::Paused:
      ctx.refuse("FC_MD5", "password checks of " + maSV + " paused after repeated failures");
      return Value::text(other);
    case Attempt::PauseStarts:
      ctx.refuse("FC_MD5", "too many wrong passwords for " + maSV + "; checks paused");
      return Value::text(other);
    case Attempt::Allowed:
      break;
  }
  if (!right) return Value::text(other);
  ctx.session.passwordVerified = true;
  ctx.session.verifiedMark = mark;
  // A pause begun meanwhile stands.
  ctx.db.write([&](store::Connection& c) {
    execute(c, "UPDATE \"MatKhauSai\" SET \"SoLan\" = 0 WHERE \"MaSV\" = ? AND \"MayID\" = ? AND \"KhoaDen\" IS NULL",
            {Value::text(maSV), Value::integer(machine)});
  });
  return Value::text(passToken(ctx, maSV));
}

}  // namespace

void registerAccountObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(
      {"FC_LLSV", {ParameterDef::required("MaSV", V::Text)}, {recordBody()}, recordColumns(), openRecord});
  catalog.addScalarFunction({"FC_TenLop",
                             {ParameterDef::required("MaLop", V::Text)},
                             V::Text,
                             catalog::SqlBody{"SELECT \"TenLop\" FROM \"Lop\" WHERE \"MaLop\" = @MaLop"},
                             {}});
  catalog.addScalarFunction({"FC_MD5", {ParameterDef::required("Text", V::Text)}, V::Text, std::nullopt, md5});
  // The record answers before sign-in, but only what sign-in compares
  // (openRecord); the password functions act on the session's student.
  using catalog::Access;
  catalog.addShape({"Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('SV0001')", Access::Anyone});
  for (const char* example : {"Select dbo.FC_MD5('SV0001') as PassNull ",
                              "Select dbo.FC_MD5('mat khau') as Pass,dbo.FC_MD5('SV0001') as PassMaSV  ",
                              "Select dbo.FC_MD5('mat khau') as Pass "})
    catalog.addShape({example, Access::Anyone, true});
}

}  // namespace qzv::procs
