// Start-up and sign-in bookkeeping: the settings row, the server clock, the
// version and database checks, session rows and logons.
#include <algorithm>
#include <sstream>

#include "server/procs/procs.h"
#include "server/procs/result.h"
#include "server/procs/rights.h"
#include "server/sql/error.h"
#include "server/store/dialect.h"

namespace qzv::procs {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using V = ValueType;

// Builds a SELECT that names every column of tableColumns(table), each quoted by
// store::quoteIdentifier, in place of *. The where text is pasted in as it is, so callers must
// pass finished SQL. For example, a table with columns ID and BaoTri gives SELECT "ID", "BaoTri"
// FROM "HeThong" WHERE "ID" = 1.
std::string selectAll(const std::string& table, const std::string& where) {
  std::string cols;
  for (const auto& c : tableColumns(table)) cols += (cols.empty() ? "" : ", ") + store::quoteIdentifier(c.name);
  return "SELECT " + cols + " FROM " + store::quoteIdentifier(table) + " WHERE " + where;
}

// "V1.0.1.5" -> {1,0,1,5}; non-numbers count as 0.
std::vector<int> versionParts(std::string_view v) {
  // Only one leading V or v is dropped. After that, characters other than digits and dots are
  // skipped.
  if (!v.empty() && (v[0] == 'V' || v[0] == 'v')) v.remove_prefix(1);
  std::vector<int> parts;
  std::string cur;
  // The appended dot closes the last part, so "1.5" gives {1,5} and an empty string gives {0}. The
  // parts are compared as vectors, which is lexicographic: {1,0} sorts below {1,0,0}.
  for (char c : std::string(v) + ".") {
    if (c == '.') {
      parts.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
      cur.clear();
    } else if (c >= '0' && c <= '9') {
      cur += c;
    }
  }
  return parts;
}

sql::SqlError failed(const std::string& text) { return sql::SqlError(sql::ErrorKind::ProcedureFailed, text); }

// The client sends its version, " @ " and a note of its build.
ResultSet versionCheck(ExecContext& ctx, const Args& a) {
  std::string text = a.text("PhienBan");
  std::string version = text.substr(0, text.find(" @ "));
  while (!version.empty() && version.back() == ' ') version.pop_back();
  ResultSet known;
  ctx.db.read([&](store::Connection& c) {
    // Row columns by index: 0 PhienBan, 1 DK, 2 KQ, 3 SHA256.
    known = rawQuery(c, "SELECT \"PhienBan\", \"DK\", \"KQ\", \"SHA256\" FROM \"ClientVersion\"");
  });
  // The program file of the newest admitted version: the client starts a
  // downloaded new version only when its SHA-256 is this one.
  std::string sha256;
  // Starts empty, so the first admitted row with a hash always compares greater. sha256 stays
  // empty when no admitted row has one.
  std::vector<int> newest;
  for (const Row& r : known.rows)
    if (toInt(r[1]) != 0 && !r[3].isNull() && versionParts(toText(r[0])) > newest) {
      newest = versionParts(toText(r[0]));
      sha256 = toText(r[3]);
    }
  // Every answer carries the same SHA256, whatever its DK.
  auto answer = [&](int64_t dk, const std::string& kq) {
    return oneRow({{"DK", Value::integer(dk)}, {"KQ", Value::text(kq)}, {"SHA256", Value::text(sha256)}});
  };
  std::vector<int> mine = versionParts(version);
  bool older = false;
  for (const Row& r : known.rows) {
    // A listed version answers with its own DK and KQ as soon as its row is reached, even if an
    // earlier row already marked it older.
    if (toText(r[0]) == version) return answer(toInt(r[1]), toText(r[2]));
    // A version older than one the server admits must update.
    if (toInt(r[1]) != 0 && versionParts(toText(r[0])) > mine) older = true;
  }
  // Reached only for an unlisted version below some admitted one. For example, {1,0,1} is below an
  // admitted {1,0,1,5}.
  if (older)
    return answer(0, "Phiên bản " + version + " đã cũ, chương trình sẽ tải phiên bản mới. Vui lòng chạy lại sau khi cập nhật!");
  // An unlisted version that no admitted one outranks passes. For example, 1.0.2 passes against an
  // admitted 1.0.1.5.
  return answer(1, "");
}

ResultSet databaseCheck(ExecContext& ctx, const Args&) {
  bool maintenance = false;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, "SELECT \"BaoTri\" FROM \"HeThong\" WHERE \"ID\" = 1");
    // A missing settings row counts as maintenance, the same as a non-zero BaoTri.
    maintenance = r.rows.empty() || (toInt(r.rows[0][0]) != 0);
  });
  // Answers the text "0" during maintenance and "1" otherwise.
  return oneRow({{"ID", Value::text(maintenance ? "0" : "1")}});
}

// A session row of the signed-in student on this run.
ResultSet sessionRowInsert(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  const int64_t connect = a.integer("IDConnect");
  const auto& s = ctx.session;
  // The password must have been verified in this session for this very student code. When the code
  // matches but is unverified the caller is told to sign in; otherwise the record is not theirs.
  if (!(s.passwordVerified && s.studentCode == maSV)) {
    ctx.refuse("SP_SnapClient_Connect_SVDK_Insert", "student " + maSV + " not verified in this session");
    throw failed(maSV == s.studentCode ? kNotSignedIn : kNotYourRecord);
  }
  // The run must be this session's own and positive, so a session without a run (ID 0) is always
  // refused.
  if (connect != s.connectionId || connect <= 0) {
    ctx.refuse("SP_SnapClient_Connect_SVDK_Insert", "run " + std::to_string(connect) + " is not this session's");
    throw failed("Kết nối " + std::to_string(connect) + " không thuộc phiên làm việc này.");
  }
  int64_t id = 0;
  ctx.db.write([&](store::Connection& c) {
    execute(c, "INSERT INTO \"SnapClient_Connect_SVDK\" (\"ConnectID\", \"MaSV\", \"BatDau\") VALUES (?, ?, ?)",
              {Value::integer(connect), Value::text(maSV), Value::dateTime(ctx.now())});
    // Read inside the same write callback, so it is the ID of the row just inserted.
    id = c.lastInsertId();
  });
  return oneRow({{"ID", Value::integer(id)}});
}

ResultSet sessionRowLogOut(ExecContext& ctx, const Args& a) {
  const int64_t id = a.integer("ID");
  int64_t changed = 0;
  ctx.db.write([&](store::Connection& c) {
    // Matches only a still-open row of this session's run. A missing row, another run's row and an
    // already closed row all change nothing and get the same refusal, so closing twice fails the
    // second time.
    changed = execute(c, "UPDATE \"SnapClient_Connect_SVDK\" SET \"KetThuc\" = ? WHERE \"ID\" = ? AND "
                                  "\"ConnectID\" = ? AND \"KetThuc\" IS NULL",
                        {Value::dateTime(ctx.now()), Value::integer(id), Value::integer(ctx.session.connectionId)});
  });
  if (changed == 0) {
    ctx.refuse("SP_SnapClient_Connect_SVDK_LogOut", "row " + std::to_string(id) + " is not an open row of this run");
    throw failed("Phiên đăng nhập " + std::to_string(id) + " không thuộc máy này hoặc đã kết thúc.");
  }
  return oneRow({{"ID", Value::integer(id)}});
}

ResultSet logOn(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  auto& s = ctx.session;
  if (!(s.passwordVerified && s.studentCode == maSV)) {
    ctx.refuse("SP_SVDK_LogOn", "student " + maSV + " not verified in this session");
    throw failed(maSV == s.studentCode ? kNotSignedIn : kNotYourRecord);
  }
  bool initial = true;
  ctx.db.read([&](store::Connection& c) {
    ResultSet r = rawQuery(c, "SELECT \"PassHash\" FROM \"SinhVien\" WHERE \"MaSV\" = ?", {Value::text(maSV)});
    // No student row, or a null PassHash, counts as the initial password.
    initial = r.rows.empty() || r.rows[0][0].isNull();
  });
  // The initial password (the student code) must be changed first.
  if (initial) {
    ctx.refuse("SP_SVDK_LogOn", "student " + maSV + " still has the initial password");
    throw failed("Bạn cần phải đổi mật khẩu trước khi sử dụng!");
  }
  int64_t id = 0;
  ctx.db.write([&](store::Connection& c) {
    // The logon records the session's token hash and machine label along with the start time.
    execute(c, "INSERT INTO \"SVDK_LogOn\" (\"MaSV\", \"SessionID\", \"HostName\", \"BatDau\") "
                        "VALUES (?, ?, ?, ?)",
              {Value::text(maSV), Value::text(s.tokenHash), Value::text(s.machineLabel), Value::dateTime(ctx.now())});
    id = c.lastInsertId();
  });
  // Kept in the session so that logOff accepts only this ID.
  s.logonId = id;
  return oneRow({{"ID", Value::integer(id)}});
}

ResultSet logOff(ExecContext& ctx, const Args& a) {
  const int64_t id = a.integer("ID");
  auto& s = ctx.session;
  // After a logOff the session holds 0, so the same ID is refused a second time.
  if (id != s.logonId) {
    ctx.refuse("SP_SVDK_LogOff", "logon " + std::to_string(id) + " is not this session's");
    throw failed("Lần đăng nhập " + std::to_string(id) + " không thuộc phiên làm việc này.");
  }
  ctx.db.write([&](store::Connection& c) {
    // The number of changed rows is not checked: an already ended row is left as it is, and the
    // session is still reset.
    execute(c, "UPDATE \"SVDK_LogOn\" SET \"KetThuc\" = ? WHERE \"ID\" = ? AND \"KetThuc\" IS NULL",
              {Value::dateTime(ctx.now()), Value::integer(id)});
  });
  // Signing out also forgets the password check: the next sign-in checks again.
  s.logonId = 0;
  s.passwordVerified = false;
  return oneRow({{"ID", Value::integer(id)}});
}

}  // namespace

void registerSessionObjects(catalog::Catalog& catalog) {
  // FC_HeThong returns the settings row with every column listed by name.
  catalog.addTableFunction({"FC_HeThong", {}, {selectAll("HeThong", "\"ID\" = 1")}, tableColumns("HeThong"), {}});
  // GetDateSrv yields @Now as a single DateTime column.
  catalog.addView({"GetDateSrv", {}, {"SELECT @Now AS \"GetDateSrv\""}, {{"GetDateSrv", V::DateTime}}, {}});
  catalog.addProcedure({"NewVersion_Client_SVDK", {ParameterDef::required("PhienBan", V::Text)}, versionCheck});
  catalog.addProcedure({"SP_SVDK_Connect_CSDL", {}, databaseCheck});
  catalog.addProcedure({"SP_SnapClient_Connect_SVDK_Insert",
                        {ParameterDef::required("IDConnect", V::Integer), ParameterDef::required("MaSV", V::Text)},
                        sessionRowInsert});
  catalog.addProcedure(
      {"SP_SnapClient_Connect_SVDK_LogOut", {ParameterDef::required("ID", V::Integer)}, sessionRowLogOut});
  catalog.addProcedure({"SP_SVDK_LogOn", {ParameterDef::required("MaSV", V::Text)}, logOn});
  catalog.addProcedure({"SP_SVDK_LogOff", {ParameterDef::required("ID", V::Integer)}, logOff});

  // Start-up and the session's rows; the procedures check their own rights.
  using catalog::Access;
  // Each example statement is registered as a shape that anyone may send.
  for (const char* example : {"select * from FC_HeThong()", "Select * From HocKy_Namhoc", "select * from GetDateSrv  ",
                              "Select * from ThongBao where ID=0 ",
                              "Exec NewVersion_Client_SVDK N'1.0.1.5 @ Đăng ký thi điểm D (04/01/2023)'",
                              "Exec SP_SVDK_Connect_CSDL ", "Exec SP_SnapClient_Connect_SVDK_LogOut 17",
                              "Exec SP_SnapClient_Connect_SVDK_Insert 17,'SV0001'", "Exec SP_SVDK_LogOn 'SV0001'",
                              "Exec SP_SVDK_LogOff 42"})
    catalog.addShape({example, Access::Anyone});
}

}  // namespace qzv::procs
