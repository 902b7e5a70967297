// The student record and the password checks the client makes by comparing
// texts. Stored hashes never leave the server: the record's Pass column is
// a per-session token that FC_MD5 gives back only for the right password.
#include <openssl/hmac.h>

#include <set>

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
constexpr int kMaxFailures = 10;    // consecutive wrong passwords before a pause
constexpr int kPauseMinutes = 15;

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

std::string recordBody() {
  std::string cols;
  for (const auto& c : tableColumns("SinhVien"))
    if (!kHidden.count(c.name)) cols += "sv." + store::quoteIdentifier(c.name) + ", ";
  return "SELECT " + cols +
         "sv.\"HoLot\" || ' ' || sv.\"Ten\" AS \"HoTen\", "
         "@PassToken AS \"Pass\", "
         "(SELECT cb.\"HoLot\" || ' ' || cb.\"Ten\" FROM \"Lop\" l JOIN \"CanBo\" cb ON cb.\"IDCB\" = l.\"IDCBCVHT\" "
         " WHERE l.\"MaLop\" = sv.\"MaLop\") AS \"CVHT\", "
         "(SELECT n.\"TenNganh\" FROM \"SinhVienNganh\" svn JOIN \"Nganh\" n ON n.\"MaNganh\" = svn.\"MaNganh\" "
         " WHERE svn.\"MaSV\" = sv.\"MaSV\" AND svn.\"STT\" = 1) AS \"NganhHoc\", "
         "(SELECT COALESCE(SUM(hp.\"SoTC\"), 0) FROM \"DangKy\" dk JOIN \"HocPhan\" hp ON hp.\"MaHP\" = dk.\"MaHP\" "
         " JOIN \"HeThong\" ht ON ht.\"ID\" = 1 WHERE dk.\"MaSV\" = sv.\"MaSV\" AND dk.\"NgayDelete\" IS NULL "
         " AND dk.\"NamHoc\" = ht.\"NamHocDangKy\" AND dk.\"HocKy\" = ht.\"HocKyDangKy\") AS \"TCDK\", "
         // Units digit: a photo is stored; tens digit: a profile PDF is stored.
         "(SELECT COALESCE(SUM(CASE WHEN f.\"Loai\" = 1 THEN 1 WHEN f.\"Loai\" = 2 THEN 10 ELSE 0 END), 0) "
         " FROM \"StoredFile\" f WHERE f.\"Nhom\" = 'SV' AND f.\"Khoa\" = sv.\"MaSV\") AS \"Hinh\" "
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
// another student's password does not carry over.
void openRecord(ExecContext& ctx, const std::vector<Value>& args) {
  std::string maSV = args.empty() ? std::string() : toText(args[0]);
  auto& s = ctx.session;
  if (s.studentCode != maSV) {
    s.studentCode = maSV;
    s.passwordVerified = false;
    s.logonId = 0;
  }
  ctx.bodyValues["PassToken"] = Value::text(passToken(ctx, maSV));
}

struct Credential {
  bool found = false;
  std::optional<std::string> hash;  // nullopt: the initial password, the student code
  int failures = 0;
  std::optional<DateTime> pausedUntil;
};

Credential credentialOf(ExecContext& ctx, const std::string& maSV) {
  Credential cr;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, "SELECT \"PassHash\", \"PassSaiLienTiep\", \"PassKhoaDen\" FROM \"SinhVien\" "
                                    "WHERE \"MaSV\" = ?",
                          {Value::text(maSV)});
    if (r.rows.empty()) return;
    cr.found = true;
    if (!r.rows[0][0].isNull()) cr.hash = toText(r.rows[0][0]);
    cr.failures = static_cast<int>(toInt(r.rows[0][1]));
    if (!r.rows[0][2].isNull()) {
      const Value& v = r.rows[0][2];
      if (v.type() == V::DateTime) cr.pausedUntil = v.asDateTime();
      else if (auto d = sql::parseStoreDateTime(toText(v))) cr.pausedUntil = *d;
    }
  });
  return cr;
}

DateTime plusMinutes(DateTime t, int minutes) {
  int total = t.hour * 60 + t.minute + minutes;
  // A pause never crosses more than a day; past midnight it ends at 23:59.
  if (total >= 24 * 60) {
    t.hour = 23;
    t.minute = 59;
  } else {
    t.hour = total / 60;
    t.minute = total % 60;
  }
  return t;
}

// The typed text against the password of the student whose record this
// session opened. Equal texts give equal answers within a session.
Value md5(ExecContext& ctx, const std::vector<Value>& args) {
  const std::string text = args.empty() ? std::string() : toText(args[0]);
  const std::string maSV = ctx.session.studentCode;
  const std::string other = hmacHex(ctx.session.md5Key, "text|" + text);
  if (maSV.empty()) return Value::text(other);
  Credential cr = credentialOf(ctx, maSV);
  if (!cr.found) return Value::text(other);
  const DateTime now = ctx.now();
  if (cr.pausedUntil && now < *cr.pausedUntil) {
    ctx.refuse("FC_MD5", "password checks of " + maSV + " paused after repeated failures");
    return Value::text(other);
  }
  bool right = cr.hash ? store::verifyPassword(*cr.hash, text) : text == maSV;
  if (right) {
    ctx.session.passwordVerified = true;
    if (cr.failures > 0)
      ctx.db.write([&](store::Connection& c) {
        execute(c, "UPDATE \"SinhVien\" SET \"PassSaiLienTiep\" = 0, \"PassKhoaDen\" = NULL "
                            "WHERE \"MaSV\" = ?",
                  {Value::text(maSV)});
      });
    return Value::text(passToken(ctx, maSV));
  }
  // The client also asks for the token of the student code itself; that
  // probe is not a guess.
  if (text != maSV) {
    int failures = cr.failures + 1;
    ctx.db.write([&](store::Connection& c) {
      execute(c, "UPDATE \"SinhVien\" SET \"PassSaiLienTiep\" = ?, \"PassKhoaDen\" = ? WHERE \"MaSV\" = ?",
                {Value::integer(failures >= kMaxFailures ? 0 : failures),
                 failures >= kMaxFailures ? Value::dateTime(plusMinutes(now, kPauseMinutes)) : Value::null(),
                 Value::text(maSV)});
    });
    if (failures >= kMaxFailures) ctx.refuse("FC_MD5", "too many wrong passwords for " + maSV);
  }
  return Value::text(other);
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
}

}  // namespace qzv::procs
