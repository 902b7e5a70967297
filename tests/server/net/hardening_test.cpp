// The server against a hostile caller: every attack as an outside client
// would make it, over gRPC where the wire matters. The server stays up,
// answers a clear error, bounds what it spends and stores nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "server/net/rate_limit.h"
#include "server/procs/password_pool.h"
#include "server/sql/error.h"
#include "server/store/connection.h"
#include "server/store/schema.h"
#include "support/server_fixture.h"

using namespace qzv;
using test::w::Qzv;
namespace w = qzv::wire::v1;

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Statements that once stopped the server, grew its memory without bound,
// or held its connections; each with the text the wide pipeline answers.
struct Attack {
  const char* name;
  std::string text;
  std::string error;  // a part of the error text of the operator's wide pipeline
};

std::vector<Attack> attacks() {
  std::string nested = "'21000001'";
  for (int k = 0; k < 13; ++k) nested = "(SELECT Ten FROM FC_XetTotNghiep_SV_TuChon(" + nested + ", 1))";
  return {
      {"MIN / -1", "Declare @i bigint; Select @i = (-9223372036854775807 - 1) / -1; Select @i AS x",
       "Arithmetic overflow"},
      {"MIN % -1", "Declare @i bigint; Select @i = (-9223372036854775807 - 1) % -1; Select @i AS x",
       "Arithmetic overflow"},
      {"in an argument", "Select dbo.FC_MD5((-9223372036854775807 - 1) / -1) as x", "Arithmetic overflow"},
      {"MAX + 1", "Declare @i bigint; Select @i = 9223372036854775807 + 1; Select @i AS x", "Arithmetic overflow"},
      {"MIN * -1", "Declare @i bigint; Select @i = (-9223372036854775807 - 1) * -1; Select @i AS x",
       "Arithmetic overflow"},
      {"- MIN", "Declare @i bigint; Select @i = -(-9223372036854775807 - 1); Select @i AS x", "Arithmetic overflow"},
      {"huge literal", "Select dbo.FC_MD5(1" + std::string(400, '0') + ") as x", "Arithmetic overflow"},
      {"nested arguments", "Select * From FC_XetTotNghiep_SV_TuChon(" + nested + ", 1)", "computed argument"},
      {"doubling text", "Declare @s nvarchar(max); Select @s=N'ab'; " + repeat("Select @s=@s+@s; ", 40) + "Select @s as x",
       "text value longer than"},
      {"long text", "Select N'" + std::string(70 * 1024, 'a') + "' as x", "too long"},
      {"many tokens", "Select 1 as a" + repeat(",1", 3000), "too long"},
  };
}

class Hardening : public test::ServerFixture {
 protected:
  void SetUp() override {
    if (!useDatabase()) FAIL() << skip_;
    startWithoutRates();
  }
  int64_t audits() { return count("SELECT COUNT(*) FROM \"Audit\""); }
  // The student's rows in every table that names a student, sorted; the
  // audit trail and the sessions record the caller, not the student.
  std::vector<std::string> victimRows(const std::string& maSV) {
    std::vector<std::string> rows;
    db_->read([&](store::Connection& c) {
      for (const store::TableSchema& t : store::universitySchema()) {
        if (t.name == "Audit" || t.name == "Session" || !t.column("MaSV")) continue;
        // As text: a raw read types the columns differently from call to call.
        std::string columns;
        for (const store::ColumnSchema& col : t.columns)
          columns += (columns.empty() ? "CAST(\"" : ", CAST(\"") + col.name + "\" AS TEXT)";
        ResultSet rs = c.query(
            store::bindMarkers(c.dialect(), "SELECT " + columns + " FROM \"" + t.name + "\" WHERE \"MaSV\" = ?"),
            {Value::text(maSV)});
        for (const Row& row : rs.rows) {
          std::string line = t.name;
          for (const Value& v : row) line += "|" + displayText(v);
          rows.push_back(line);
        }
      }
    });
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_P(Hardening, AttacksGetAClearRefusalAndTheServerStaysUp) {
  std::string token = session();
  for (const Attack& a : attacks()) {
    SCOPED_TRACE(a.name);
    int64_t before = audits();
    Answer r = open(token, a.text);
    // Not a statement the client sends: refused before any work is done.
    EXPECT_EQ(r.status.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << r.status.error_message();
    EXPECT_NE(r.status.error_message().find("Statement refused"), std::string::npos) << r.status.error_message();
    EXPECT_EQ(audits(), before + 1);
  }
  // A 5 MB statement is refused before it is read.
  Answer big = open(token, "Select N'" + std::string(5 << 20, 'a') + "' as x");
  EXPECT_EQ(big.status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(big.status.error_message(), net::kTooLargeText);
  // And the server still answers.
  EXPECT_EQ(open(token, "Select * From HocKy_Namhoc").status.error_code(), grpc::StatusCode::OK);
}

TEST_P(Hardening, TheOperatorsWidePipelineBoundsEveryCostToo) {
  catalog::SessionState s;
  catalog::ExecContext ctx(*db_, s);
  ctx.anyStatement = true;
  for (const Attack& a : attacks()) {
    SCOPED_TRACE(a.name);
    try {
      engine().run(a.text, std::nullopt, ctx);
      ADD_FAILURE() << "ran";
    } catch (const sql::SqlError& e) {
      EXPECT_NE(std::string(e.what()).find(a.error), std::string::npos) << e.what();
    }
  }
  // A statement past its time budget stops with a clear error; so does one
  // whose caller gave up.
  // Correlated subqueries over the 30 districts: 30^4 rows to visit.
  const std::string slow =
      "Select count(*) as n From Huyen a where not a.MaTinh in (Select b.MaTinh From Huyen b where not b.MaHuyen in "
      "(Select c.MaHuyen From Huyen c where not c.MaHuyen in (Select d.MaHuyen From Huyen d where d.TenHuyen = "
      "a.TenHuyen and d.MaTinh = b.MaTinh)))";
  for (bool cancelled : {false, true}) {
    store::CallBudget budget;
    if (cancelled) budget.cancelled = [] { return true; };
    else budget.deadline = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
    store::BudgetScope scope(budget);
    try {
      engine().run(slow, std::nullopt, ctx);
      ADD_FAILURE() << "ran past its budget";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.kind(), store::StoreError::Kind::Timeout) << e.what();
    }
  }
}

// Every declared statement, sent with another student's code from a
// session before sign-in and from another student's signed-in session:
// refused, or empty, or (the record) only what sign-in compares; audited.
TEST_P(Hardening, EveryStatementAnswersOnlyForTheSessionsOwnStudent) {
  const std::string victim = "21000001";
  // The victim's own session sees their data.
  {
    std::string own = signedIn(victim, "HocTap@2026");
    Answer rec = open(own, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + victim + "')");
    EXPECT_NE(cell(rec, "EMail1"), "");
    EXPECT_FALSE(open(own, "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 "
                           "then N'Hủy' when TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK "
                           "('" + victim + "')")
                     .rs.rows.empty());
  }
  const std::set<std::string> signInColumns = {"MaSV", "NgaySinh", "HoTen", "Pass"};
  const std::set<std::string> refusals = {"Không được phép thay đổi dữ liệu của sinh viên khác.",
                                          "Chỉ khôi phục được mật khẩu của sinh viên vừa nhập mã."};
  int checked = 0;
  for (const catalog::ShapeDef& shape : serverCatalog().shapes()) {
    std::string text = shape.example;
    bool namesStudent = false;
    for (std::size_t at; (at = text.find(catalog::kStudentMarker)) != std::string::npos; namesStudent = true)
      text.replace(at, std::string(catalog::kStudentMarker).size(), victim);
    if (!namesStudent) continue;
    for (bool signedInAttacker : {false, true}) {
      SCOPED_TRACE(text + (signedInAttacker ? " (signed-in student)" : " (before sign-in)"));
      std::string token = signedInAttacker ? signedIn("21000004", "HaiNganh#2026") : session();
      int64_t before = audits();
      const std::vector<std::string> victimBefore = victimRows(victim);
      Answer r = open(token, text);
      ++checked;
      EXPECT_EQ(victimRows(victim), victimBefore);
      if (!r.status.ok()) {
        EXPECT_EQ(audits(), before + 1) << r.status.error_message();
        continue;
      }
      if (text.find("FC_MD5") != std::string::npos || text.find("FC_CheckPass") != std::string::npos) {
        // Computed from the typed text and the session's own student only.
        continue;
      }
      if (text.find("SP_HocPhanDK") != std::string::npos || text.find("SP_HocPhanCho") != std::string::npos) {
        // The checks answer anyone else only that they may not (the wait
        // check no place in line either).
        EXPECT_EQ(cell(r, "Error"), "13");
        if (r.rs.columnIndex("ViTri") >= 0) {
          EXPECT_EQ(cell(r, "ViTri"), "0");
        }
        continue;
      }
      bool verdict = true;  // a result code and its reason hold no data
      for (const auto& c : r.rs.columns)
        verdict = verdict && (c.name == "KQ" || c.name == "Err" || c.name == "NoiDung" || c.name == "Error" ||
                              c.name == "ErrorMessage");
      if (verdict) {
        // ...but they must say no, and why.
        for (const char* code : {"Err", "Error"})
          if (r.rs.columnIndex(code) >= 0) {
            EXPECT_NE(cell(r, code), "0");
          }
        for (const char* reason : {"KQ", "NoiDung", "ErrorMessage"})
          if (r.rs.columnIndex(reason) >= 0) {
            EXPECT_TRUE(refusals.count(cell(r, reason))) << cell(r, reason);
          }
        continue;
      }
      if (text.find("FC_LLSV") != std::string::npos) {
        ASSERT_EQ(r.rs.rows.size(), 1u);
        for (std::size_t c = 0; c < r.rs.columns.size(); ++c) {
          if (signInColumns.count(r.rs.columns[c].name)) continue;
          if (r.rs.columns[c].name == "EMail1") {
            // Where a recovery would mail to, masked.
            EXPECT_NE(displayText(r.rs.rows[0][c]).find("***@"), std::string::npos);
            continue;
          }
          EXPECT_TRUE(r.rs.rows[0][c].isNull()) << r.rs.columns[c].name;
        }
        continue;
      }
      EXPECT_TRUE(r.rs.rows.empty());
      EXPECT_EQ(audits(), before + 1);
    }
  }
  EXPECT_GE(checked, 30);
}

TEST_P(Hardening, ParallelWrongGuessesCountExactlyTheLimit) {
  const std::string maSV = "21000004", right = "HaiNganh#2026";
  // The student's own computer: a sign-in there earlier.
  signedIn(maSV, right, "BOARD-OWN");
  procs::PasswordPool& pool = procs::PasswordPool::instance();
  pool.configure(1, 300);
  const int64_t verifiedBefore = pool.verifications();
  std::vector<std::string> tokens;
  for (int i = 0; i < 200; ++i) {
    tokens.push_back(session());
    open(tokens.back(), "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + maSV + "')");
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = t; i < 200; i += 8) {
        Answer a = open(tokens[i], "Select dbo.FC_MD5('doan-" + std::to_string(i) + "') as Pass,dbo.FC_MD5('" + maSV +
                                       "') as PassMaSV  ");
        if (!a.status.ok()) ADD_FAILURE() << a.status.error_message();
      }
    });
  for (auto& t : threads) t.join();
  // Exactly the limit was checked; the rest waited for nothing.
  EXPECT_EQ(pool.verifications() - verifiedBefore, 10);
  EXPECT_LE(pool.peakActive(), 1);
  // The right password is refused elsewhere while the pause lasts...
  EXPECT_FALSE(passwordRight(session(), maSV, right));
  // ...but not at the student's own computer.
  {
    std::string token = session();
    connect(token, "BOARD-OWN");
    EXPECT_TRUE(passwordRight(token, maSV, right));
  }
  // The pause ends after its quarter of an hour, also across midnight.
  DateTime start = catalog::systemNow();
  backend_->now = [start] { return addSeconds(start, 16 * 60); };
  EXPECT_TRUE(passwordRight(session(), maSV, right));
  pool.configure(procs::PasswordPool::defaultWorkers(), 16);
}

// Sign-in costs one Argon2id check; the same text asked again in the
// session (the password change asks for it) costs none, and the outcomes
// stay those of a full check, also once the password has changed.
TEST_P(Hardening, OneVerificationPerSignInAndNoneForTheSameTextAgain) {
  procs::PasswordPool& pool = procs::PasswordPool::instance();
  const std::string maSV = "21000004", right = "HaiNganh#2026", next = "HaiNganh#2027x";
  const int64_t v0 = pool.verifications();
  std::string t = signedIn(maSV, right);
  EXPECT_EQ(pool.verifications(), v0 + 1);
  EXPECT_TRUE(passwordRight(t, maSV, right));
  EXPECT_EQ(pool.verifications(), v0 + 1);
  EXPECT_FALSE(passwordRight(t, maSV, "HaiNganh#2025"));
  EXPECT_EQ(pool.verifications(), v0 + 2);
  EXPECT_TRUE(passwordRight(t, maSV, right));
  EXPECT_EQ(pool.verifications(), v0 + 2);
  // The initial password is told without hashing.
  std::string initial = session();
  EXPECT_TRUE(passwordRight(initial, "21000002", "21000002"));
  EXPECT_EQ(pool.verifications(), v0 + 2);

  // Changed in another session: the first one's mark no longer answers.
  // The database is shared with later tests: the password comes back.
  const std::string kept = stored(maSV, "PassHash");
  struct Restore {
    store::Database& db;
    std::string maSV, hash;
    ~Restore() {
      db.write([&](store::Connection& c) {
        c.execute(store::bindMarkers(c.dialect(), "UPDATE \"SinhVien\" SET \"PassHash\" = ? WHERE \"MaSV\" = ?"),
                  {Value::text(hash), Value::text(maSV)});
      });
    }
  } restore{*db_, maSV, kept};
  std::string other = signedIn(maSV, right, "BOARD-2");
  Answer changed = open(other, "Exec USP_PassSV_Reset @Loai=2,@HostName='PC-" + maSV + "UserName:sv',@MaSV ='" + maSV +
                                   "',@EMail ='" + maSV + "@st.kelvora.edu.vn',@PassNew='" + next + "'");
  EXPECT_EQ(cell(changed, "Err"), "0");
  const int64_t v1 = pool.verifications();
  EXPECT_FALSE(passwordRight(t, maSV, right));
  EXPECT_EQ(pool.verifications(), v1 + 1);
  EXPECT_TRUE(passwordRight(t, maSV, next));
}

// A sign-in storm fills the password pool: the next check is told "busy"
// at once, and registration statements keep their answers meanwhile.
TEST_P(Hardening, AFullPasswordPoolAnswersBusyAndNeverHoldsRegistrations) {
  procs::PasswordPool& pool = procs::PasswordPool::instance();
  const std::string maSV = "21000001";
  std::string student = signedIn(maSV, "HocTap@2026");
  pool.configure(1, 0);
  std::mutex m;
  std::condition_variable cv;
  bool occupied = false, release = false;
  std::thread storm([&] {
    pool.run([&](store::Argon2Scratch&) {
      std::unique_lock lock(m);
      occupied = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    });
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return occupied; });
  }
  std::string arriving = session();
  open(arriving, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + maSV + "')");
  // More busy answers than the wrong-password limit: none is a guess.
  for (int i = 0; i < 12; ++i) {
    Answer md5 = open(arriving, "Select dbo.FC_MD5('HocTap@2026') as Pass ");
    EXPECT_EQ(md5.status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << md5.status.error_message();
  }
  Answer check = open(student, "Exec SP_HocPhanDK '" + maSV + "','ENG102.262.01',0", std::chrono::seconds(5));
  EXPECT_TRUE(check.status.ok()) << check.status.error_message();
  EXPECT_FALSE(check.rs.rows.empty());
  Answer list = open(student,
                     "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then "
                     "N'Hủy' when TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK ('" +
                         maSV + "')",
                     std::chrono::seconds(5));
  EXPECT_TRUE(list.status.ok()) << list.status.error_message();
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  storm.join();
  pool.configure(procs::PasswordPool::defaultWorkers(), 16);
  // The storm paused nobody: the right password still signs in.
  EXPECT_TRUE(passwordRight(session(), maSV, "HocTap@2026"));
}

TEST_P(Hardening, PausesCrossMidnight) {
  const std::string maSV = "21000003", right = "abc123";
  DateTime late{2026, 12, 31, 23, 55, 0, 0};
  backend_->now = [&] { return late; };
  for (int i = 0; i < 11; ++i) EXPECT_FALSE(passwordRight(session(), maSV, "sai-" + std::to_string(i)));
  late = DateTime{2027, 1, 1, 0, 5, 0, 0};  // 10 minutes on: still paused
  EXPECT_FALSE(passwordRight(session(), maSV, right));
  late = DateTime{2027, 1, 1, 0, 11, 0, 0};
  EXPECT_TRUE(passwordRight(session(), maSV, right));
}

TEST_P(Hardening, ASessionOpensOnlyAFewStudents) {
  std::string token = session();
  for (int i = 1; i <= 5; ++i)
    EXPECT_TRUE(open(token, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('2100000" + std::to_string(i) + "')")
                    .status.ok());
  Answer sixth = open(token, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000006')");
  EXPECT_EQ(sixth.status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  // Going back to one already opened is fine.
  EXPECT_TRUE(open(token, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000002')").status.ok());
}

TEST_P(Hardening, UnauthenticatedCallsAreBounded) {
  // A refused OpenSession keeps a short trail, however long the text.
  int64_t before = count("SELECT COUNT(*) FROM \"Audit\"");
  {
    grpc::ClientContext ctx;
    w::OpenSessionRequest req;
    req.set_user("sai");
    req.set_password("sai");
    req.set_client_version(std::string(3000, 'v'));  // longer ones are refused at the door
    w::OpenSessionReply reply;
    EXPECT_EQ(stub_->OpenSession(&ctx, req, &reply).error_code(), grpc::StatusCode::UNAUTHENTICATED);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"Audit\""), before + 1);
  EXPECT_LE(count("SELECT MAX(LENGTH(\"NoiDung\")) FROM \"Audit\""), 2048);
  // Diagnostics need a live session.
  for (const std::string& token : {std::string(), std::string("gia-mao"), std::string(64, 'a')}) {
    grpc::ClientContext ctx;
    if (!token.empty()) ctx.AddMetadata("qzv-session", token);
    w::TextValue in, out;
    in.set_value("xin chao");
    EXPECT_EQ(stub_->EchoString(&ctx, in, &out).error_code(), grpc::StatusCode::UNAUTHENTICATED);
  }
  {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", session());
    w::TextValue in, out;
    in.set_value(std::string(5 << 20, 'x'));
    EXPECT_EQ(stub_->ReverseString(&ctx, in, &out).error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  }
  // A second server on the same port fails with a clear message.
  net::ServerSettings again = settings_;
  again.listen = "127.0.0.1:" + std::to_string(server_->port());
  try {
    net::RunningServer second(*backend_, again);
    ADD_FAILURE() << "two servers share a port";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot listen"), std::string::npos);
  }
  // Reachable from other machines only with TLS, or when told so.
  net::ServerSettings open = settings_;
  open.listen = "0.0.0.0:0";
  EXPECT_THROW(net::RunningServer(*backend_, open), std::runtime_error);
  open.insecure = true;
  EXPECT_NO_THROW(net::RunningServer(*backend_, open));
}

TEST_P(Hardening, PerAddressRatesAndExpiredSessions) {
  start([](net::ServerSettings& s) {
    s.sessionsPerMinute = 5;
    s.refusalsPerMinute = 3;
  });
  std::string token, refused;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(openSession(token).ok());
  EXPECT_EQ(openSession(refused).error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
  // Refusals spend the address's allowance; then it is only told to wait.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(open(token, "Select 1 as x").status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  Answer told = open(token, "Select * From HocKy_Namhoc");
  EXPECT_EQ(told.status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
  EXPECT_EQ(told.status.error_message(), net::kTooManyText);
  // Expired sessions go on the timer, not only when reused.
  backend_->now = [] { return addSeconds(catalog::systemNow(), 9 * 3600); };
  EXPECT_GE(backend_->purgeExpired(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"Session\" WHERE \"TokenHash\" = '" + net::tokenHash(token) + "'"), 0);
}

TEST_P(Hardening, InternalFailuresAnswerAnIncidentNumberOnly) {
  backend_ = std::make_unique<net::SessionBackend>(
      *db_, settings_, [](const std::string&, const std::optional<std::string>&, catalog::ExecContext&) -> ResultSet {
        throw std::runtime_error("stod: bí mật bên trong");
      });
  server_ = std::make_unique<net::RunningServer>(*backend_, settings_);
  stub_ = w::Qzv::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->port()), grpc::InsecureChannelCredentials()));
  Answer a = open(session(), "Select * From HocKy_Namhoc");
  EXPECT_EQ(a.status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(a.status.error_message().find("stod"), std::string::npos);
  EXPECT_NE(a.status.error_message().find("mã sự cố"), std::string::npos);
}

TEST_P(Hardening, PostedProfileValuesAreChecked) {
  std::string token = signedIn("21000001", "HocTap@2026");
  auto post = [&](const std::string& column, const Value& v) { return ServerFixture::post(token, "21000001", column, v); };
  int64_t before = count("SELECT COUNT(*) FROM \"SinhVien\" WHERE \"NgayUpdate\" IS NOT NULL");
  EXPECT_EQ(post("DCTamTru", Value::text(std::string(600, 'a'))).error_code(), grpc::StatusCode::PERMISSION_DENIED);
  EXPECT_EQ(post("NgayDKTamTru", Value::dateTime({-44, 13, 1})).error_code(), grpc::StatusCode::PERMISSION_DENIED);
  EXPECT_EQ(post("NgayDKTamTru", Value::text("31/02/2024")).error_code() == grpc::StatusCode::OK, false);
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"SinhVien\" WHERE \"NgayUpdate\" IS NOT NULL"), before);
  EXPECT_TRUE(post("DCTamTru", Value::text("12 Lê Lợi, Huế")).ok());
}

INSTANTIATE_TEST_SUITE_P(Backends, Hardening, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         [](const auto& info) { return info.param == store::Dialect::Sqlite ? "Sqlite" : "Postgres"; });

// Two servers on one database, as behind a balancer: an address that
// spreads its calls over both gets each limit once, not once per server.
TEST_P(Hardening, PerAddressRatesHoldAcrossServersOnOneDatabase) {
  start([](net::ServerSettings& s) {
    s.sessionsPerMinute = 4;
    s.refusalsPerMinute = 3;
    s.studentOpensPerMinute = 2;
  });
  net::SessionBackend second(*db_, settings_, [](const std::string& t, const std::optional<std::string>& p,
                                                 catalog::ExecContext& c) { return engine().run(t, p, c); });
  net::RunningServer secondServer(second, settings_);
  auto other = w::Qzv::NewStub(grpc::CreateChannel("127.0.0.1:" + std::to_string(secondServer.port()),
                                                   grpc::InsecureChannelCredentials()));
  // Every call goes to the other server than the one before.
  auto openOn = [&](std::string& token) {
    std::swap(stub_, other);
    return openSession(token);
  };
  auto runOn = [&](const std::string& token, const std::string& text) {
    std::swap(stub_, other);
    return open(token, text);
  };

  std::string a, b, refused;
  EXPECT_TRUE(openOn(a).ok());
  EXPECT_TRUE(openOn(b).ok());
  // Two different students' records, then a third is one too many.
  EXPECT_TRUE(runOn(a, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000001')").status.ok());
  EXPECT_TRUE(runOn(b, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000002')").status.ok());
  Answer third = runOn(a, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000003')");
  EXPECT_EQ(third.status.error_code(), grpc::StatusCode::FAILED_PRECONDITION) << third.status.error_message();
  EXPECT_TRUE(openOn(refused).ok());
  EXPECT_TRUE(openOn(refused).ok());
  EXPECT_EQ(openOn(refused).error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
  EXPECT_EQ(openOn(refused).error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
  // The third record was the first refusal; two more use the address's
  // refusals up on both servers.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(runOn(a, "Select 1 as x").status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  for (int i = 0; i < 2; ++i) {
    Answer told = runOn(b, "Select * From HocKy_Namhoc");
    EXPECT_EQ(told.status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_EQ(told.status.error_message(), net::kTooManyText);
  }
  // The counts of past minutes go on the purge timer.
  EXPECT_GE(count("SELECT COUNT(*) FROM \"DiaChiDem\""), 3);
  EXPECT_GE(net::purgeAddressCounts(*db_, std::numeric_limits<int>::max()), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"DiaChiDem\""), 0);
}

// Behind a balancer the peer is the balancer: the caller's address is the
// one a configured balancer forwards, and a header from anyone else is
// never believed.
TEST_P(Hardening, ForwardedAddressIsBelievedOnlyFromTheBalancer) {
  auto addressOf = [&](const std::string& forwarded) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("x-real-ip", forwarded);
    w::OpenSessionRequest req;
    req.set_user(scrambled(settings_.connectionUser, localToday()));
    req.set_password(scrambled(settings_.connectionPassword, localToday()));
    w::OpenSessionReply reply;
    EXPECT_TRUE(stub_->OpenSession(&ctx, req, &reply).ok());
    std::string v;
    db_->read([&](store::Connection& c) {
      v = c.query(store::bindMarkers(c.dialect(), "SELECT \"DiaChi\" FROM \"Session\" WHERE \"TokenHash\" = ?"),
                  {Value::text(net::tokenHash(reply.token()))})
              .rows.at(0).at(0).asText();
    });
    return v;
  };
  start();
  EXPECT_EQ(addressOf("10.7.7.7"), "127.0.0.1");
  start([](net::ServerSettings& s) { s.trustedProxies = {"127.0.0.1"}; });
  EXPECT_EQ(addressOf("10.7.7.7"), "10.7.7.7");
  EXPECT_EQ(addressOf("2001:db8::7"), "2001:db8::7");
  EXPECT_EQ(addressOf("10.7.7.7, 10.8.8.8"), "127.0.0.1");
  EXPECT_EQ(addressOf("' OR 1=1 --"), "127.0.0.1");
}

TEST(AddressLimiter, CountsByMinuteInTheStore) {
  std::string skip;
  auto db = store::testing::freshDatabase(store::Dialect::Sqlite, skip);
  store::migrate(*db);
  static std::chrono::system_clock::time_point t{std::chrono::hours(24 * 365 * 56)};
  net::AddressLimiter limiter(*db, net::kSessionsKind, 2), other(*db, net::kRefusalsKind, 2), off(*db, "x", 0);
  limiter.clock = other.clock = [] { return t; };
  EXPECT_TRUE(limiter.take("a"));
  EXPECT_FALSE(limiter.exhausted("a"));
  EXPECT_TRUE(limiter.take("a"));
  EXPECT_TRUE(limiter.exhausted("a"));
  EXPECT_FALSE(limiter.take("a"));
  EXPECT_TRUE(limiter.take("b"));
  EXPECT_TRUE(other.take("a"));  // each kind counts apart
  EXPECT_TRUE(limiter.take(""));  // in-process sessions have no address
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(off.take("a"));
  t += std::chrono::minutes(1);  // a new minute: a new allowance
  EXPECT_TRUE(limiter.take("a"));
  EXPECT_EQ(net::purgeAddressCounts(*db, limiter.minute()), 0);
  t += std::chrono::minutes(1);
  EXPECT_EQ(net::purgeAddressCounts(*db, limiter.minute()), 3);
  EXPECT_EQ(net::clientAddress("ipv4:10.0.0.9:5555", "10.1.1.1", {"10.0.0.1"}), "10.0.0.9");
  EXPECT_EQ(net::clientAddress("ipv4:10.0.0.1:5555", "10.1.1.1", {"10.0.0.1"}), "10.1.1.1");
  EXPECT_EQ(net::clientAddress("ipv4:10.0.0.1:5555", "", {"10.0.0.1"}), "10.0.0.1");
  EXPECT_EQ(net::peerAddress("ipv4:10.1.2.3:5555"), "10.1.2.3");
  EXPECT_EQ(net::peerAddress("ipv6:[::1]:5555"), "::1");
  EXPECT_TRUE(net::isLoopbackListen("127.0.0.1:3042"));
  EXPECT_TRUE(net::isLoopbackListen("[::1]:3042"));
  EXPECT_FALSE(net::isLoopbackListen("0.0.0.0:3042"));
}

}  // namespace
