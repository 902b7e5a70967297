// The server over gRPC on an ephemeral loopback port, with a seeded SQLite
// database: what the client's start-up and sign-in send, and the rights.
#include <gtest/gtest.h>
#include <grpcpp/grpcpp.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>

#include "common/scramble.h"
#include "proto/convert.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"
#include "server/catalog/catalog.h"
#include "server/net/server.h"
#include "server/net/session_backend.h"
#include "server/procs/result.h"
#include "server/seed/seed.h"
#include "server/sql/engine.h"
#include "server/store/connection.h"
#include "server/store/support/backends.h"
#include "support/server_fixture.h"

namespace w = qzv::wire::v1;
using namespace qzv;

namespace {

class Server : public test::ServerFixture {
 protected:
  void SetUp() override {
    if (!useDatabase()) FAIL() << skip_;
    start();
  }
};

Date yesterday() {
  std::time_t t = std::time(nullptr) - 86400;
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

TEST_P(Server, SessionsNeedTodaysCredentials) {
  std::string token;
  grpc::Status st = openSession(token, yesterday());
  EXPECT_EQ(st.error_code(), grpc::StatusCode::UNAUTHENTICATED);
  EXPECT_FALSE(st.error_message().empty());
  EXPECT_EQ(open("not-a-token", "select * from GetDateSrv  ").status.error_code(), grpc::StatusCode::UNAUTHENTICATED);
  ASSERT_TRUE(openSession(token).ok());
  EXPECT_EQ(token.size(), 64u);
  EXPECT_GT(connect(token), 0);
  // The token itself is never stored.
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"Session\" WHERE \"TokenHash\" = '" + token + "'"), 0);
}

TEST_P(Server, StartUpStatements) {
  std::string token;
  ASSERT_TRUE(openSession(token).ok());
  auto he = open(token, "select * from FC_HeThong()");
  for (const char* c : {"HocKy", "NamHoc1", "ThoiGianToiDa", "BatDauDangKy", "KetThucDangKy", "BatDauDKThiLai",
                        "KetThucDKThiLai", "ReSetPassTG", "ResetPassHD", "HocKyDangKy", "NamHocDangKy"})
    EXPECT_GE(he.rs.columnIndex(c), 0) << c;
  EXPECT_NE(cell(open(token, "select * from GetDateSrv  "), "GetDateSrv"), "<none>");
  EXPECT_GT(open(token, "Select * From HocKy_Namhoc").rs.rows.size(), 2u);
  EXPECT_EQ(cell(open(token, "Exec NewVersion_Client_SVDK N'V1.0.1.5 @ Đăng ký thi điểm D (04/01/2023)'"), "DK"), "1");
  EXPECT_EQ(cell(open(token, "Exec NewVersion_Client_SVDK N'V1.0.1.4 @ Đăng ký thi điểm D (04/01/2023)'"), "DK"), "2");
  EXPECT_EQ(cell(open(token, "Exec NewVersion_Client_SVDK N'V1.0.0.9 @ Đăng ký thi điểm D (04/01/2023)'"), "DK"), "0");
  EXPECT_EQ(cell(open(token, "Exec SP_SVDK_Connect_CSDL "), "ID"), "1");
  EXPECT_NE(cell(open(token, "Select * from ThongBao where ID=0 "), "ThongBao"), "<none>");
  EXPECT_NE(cell(open(token, "Select * from ThongBao where ID=1 "), "ThongBao"), "<none>");
  auto bad = open(token, "Exec SP_Khong_Co ");
  EXPECT_EQ(bad.status.error_message(), "Could not find stored procedure 'SP_Khong_Co'.");
}

// What the client compares at sign-in: the record's Pass against FC_MD5 of
// the typed password, and against FC_MD5 of the student code.
struct SignIn {
  bool right = false;
  bool initial = false;
  std::string pass;
};

class SignInFlow : public Server {
 protected:
  SignIn signIn(const std::string& token, const std::string& maSV, const std::string& typed) {
    auto rec = open(token, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + maSV + "')");
    EXPECT_EQ(rec.rs.rows.size(), 1u);
    for (const char* c : {"MaSV", "NgaySinh", "Pass", "NLTA", "HoTen", "TenLop", "CVHT", "TBCTL", "EMail1", "TCDK",
                          "SVLoai", "SVXN", "Hinh"})
      EXPECT_GE(rec.rs.columnIndex(c), 0) << c;
    EXPECT_LT(rec.rs.columnIndex("PassHash"), 0);
    SignIn s;
    s.pass = cell(rec, "Pass");
    auto md5 = open(token, "Select dbo.FC_MD5('" + typed + "') as Pass,dbo.FC_MD5('" + maSV + "') as PassMaSV  ");
    s.right = cell(md5, "Pass") == s.pass;
    s.initial = cell(md5, "PassMaSV") == s.pass;
    return s;
  }
  // Signs in for real (verified password, logon) and answers the token.
  std::string signedIn(const std::string& maSV, const std::string& password) {
    std::string token;
    EXPECT_TRUE(openSession(token).ok());
    EXPECT_TRUE(signIn(token, maSV, password).right);
    EXPECT_TRUE(open(token, "Exec SP_SVDK_LogOn '" + maSV + "'").status.ok());
    return token;
  }
  grpc::Status post(const std::string& token, const std::string& maSV, const std::string& column,
                    const std::string& value) {
    return ServerFixture::post(token, maSV, column, Value::text(value));
  }
};

TEST_P(SignInFlow, PasswordOutcomesForTheDemoAccounts) {
  struct Case {
    std::string maSV, typed;
    bool right, initial;
  } cases[] = {
      {"21000001", "HocTap@2026", true, false},   {"21000001", "sai", false, false},
      {"21000002", "21000002", true, true},       {"21000002", "khac", false, true},
      {"21000003", "abc123", true, false},        {"21000004", "HaiNganh#2026", true, false},
      {"21000005", "TiengAnh#2026", true, false}, {"21000006", "KhoaHoSo#2026", true, false},
      {"21000007", "DaDuyet#2026", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maSV + " " + c.typed);
    std::string token;
    ASSERT_TRUE(openSession(token).ok());
    SignIn s = signIn(token, c.maSV, c.typed);
    EXPECT_EQ(s.right, c.right);
    EXPECT_EQ(s.initial, c.initial);
  }
  // Tokens differ from one session to the next: nothing to replay.
  std::string t1, t2;
  ASSERT_TRUE(openSession(t1).ok());
  ASSERT_TRUE(openSession(t2).ok());
  EXPECT_NE(signIn(t1, "21000001", "HocTap@2026").pass, signIn(t2, "21000001", "HocTap@2026").pass);
}

TEST_P(SignInFlow, StrengthAnswers) {
  std::string token;
  ASSERT_TRUE(openSession(token).ok());
  EXPECT_EQ(cell(open(token, "Select dbo.FC_CheckPass('21000001' ,'HocTap@2026',1) as KQ "), "KQ").substr(0, 2), "99");
  EXPECT_NE(cell(open(token, "Select dbo.FC_CheckPass('21000003' ,'abc123',1) as KQ "), "KQ").substr(0, 2), "99");
}

TEST_P(SignInFlow, VerifiedSignInRegistersSessionRowAndLogon) {
  std::string token;
  ASSERT_TRUE(openSession(token).ok());
  int64_t run = connect(token);
  ASSERT_TRUE(signIn(token, "21000001", "HocTap@2026").right);
  std::string rowId = cell(open(token, "Exec SP_SnapClient_Connect_SVDK_Insert " + std::to_string(run) + ",'21000001'"), "ID");
  std::string logon = cell(open(token, "Exec SP_SVDK_LogOn '21000001'"), "ID");
  EXPECT_GT(std::stoll(logon), 0);
  // The next sign-in closes both.
  EXPECT_TRUE(open(token, "Exec SP_SVDK_LogOff " + logon).status.ok());
  EXPECT_TRUE(open(token, "Exec SP_SnapClient_Connect_SVDK_LogOut " + rowId).status.ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"SVDK_LogOn\" WHERE \"ID\" = " + logon + " AND \"KetThuc\" IS NOT NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"SnapClient_Connect_SVDK\" WHERE \"ID\" = " + rowId +
                  " AND \"KetThuc\" IS NOT NULL"),
            1);
}

TEST_P(SignInFlow, RefusalsAreAudited) {
  std::string token;
  ASSERT_TRUE(openSession(token).ok());
  int64_t run = connect(token);
  // Record opened, wrong password: no logon, no session row.
  signIn(token, "21000001", "doan-mo");
  EXPECT_EQ(open(token, "Exec SP_SVDK_LogOn '21000001'").status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_FALSE(open(token, "Exec SP_SnapClient_Connect_SVDK_Insert " + std::to_string(run) + ",'21000001'").status.ok());
  // Verified as one student, logging on as another.
  signIn(token, "21000004", "HaiNganh#2026");
  EXPECT_FALSE(open(token, "Exec SP_SVDK_LogOn '21000001'").status.ok());
  // The initial password must be changed before a logon.
  signIn(token, "21000002", "21000002");
  EXPECT_FALSE(open(token, "Exec SP_SVDK_LogOn '21000002'").status.ok());
  // Another session's logon cannot be closed.
  EXPECT_FALSE(open(token, "Exec SP_SVDK_LogOff 1").status.ok());
  // A real row of another student's record, posted by a signed-in student.
  std::string poster = signedIn("21000004", "HaiNganh#2026");
  std::string residence = stored("21000001", "DCTamTru");
  EXPECT_EQ(post(poster, "21000001", "DCTamTru", "Nhà người khác").error_code(), grpc::StatusCode::PERMISSION_DENIED);
  EXPECT_EQ(stored("21000001", "DCTamTru"), residence);

  // One audit row for each refusal, of its kind, in order.
  std::vector<std::string> kinds;
  db_->read([&](store::Connection& c) {
    ResultSet r = procs::rawQuery(c,
                                  "SELECT \"LoaiLenh\" FROM \"Audit\" WHERE \"SessionTokenHash\" IN (?, ?) "
                                  "ORDER BY \"ID\"",
                                  {Value::text(net::tokenHash(token)), Value::text(net::tokenHash(poster))});
    for (const Row& row : r.rows) kinds.push_back(displayText(row[0]));
  });
  EXPECT_EQ(kinds, (std::vector<std::string>{"SP_SVDK_LogOn", "SP_SnapClient_Connect_SVDK_Insert", "SP_SVDK_LogOn",
                                             "SP_SVDK_LogOn", "SP_SVDK_LogOff", "ApplyUpdates"}));
}

class Posting : public SignInFlow {};

TEST_P(Posting, OwnEditableColumnsOnly) {
  std::string token = signedIn("21000001", "HocTap@2026");
  EXPECT_TRUE(post(token, "21000001", "DCTamTru", "12 Lê Lợi, Huế").ok());
  EXPECT_EQ(stored("21000001", "DCTamTru"), "12 Lê Lợi, Huế");
  EXPECT_TRUE(post(token, "21000001", "NgayDKTamTru", "03/02/2025").ok());
  DateTime registered;
  db_->read([&](store::Connection& c) {
    registered = procs::typedQuery(c, "SELECT \"NgayDKTamTru\" FROM \"SinhVien\" WHERE \"MaSV\" = '21000001'", {},
                                   {{"NgayDKTamTru", ValueType::DateTime}})
                     .rows[0][0]
                     .asDateTime();
  });
  EXPECT_EQ(registered, (DateTime{2025, 2, 3}));  // day first, as the client writes it
  std::string average = stored("21000001", "TBCTL");
  struct Case {
    std::string maSV, column;
  } refused[] = {{"21000004", "DCTamTru"}, {"21000001", "TBCTL"}, {"21000001", "PassHash"}, {"21000001", "SVXN"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.maSV + " " + c.column);
    EXPECT_EQ(post(token, c.maSV, c.column, "4").error_code(), grpc::StatusCode::PERMISSION_DENIED);
  }
  EXPECT_EQ(stored("21000001", "TBCTL"), average);
  EXPECT_NE(stored("21000004", "DCTamTru"), "4");
}

TEST_P(Posting, LockedProfileKeepsItsColumnsButNotTheResidence) {
  std::string token = signedIn("21000006", "KhoaHoSo#2026");
  std::string name = stored("21000006", "HoLot");
  EXPECT_EQ(post(token, "21000006", "HoLot", "Đổi Tên").error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(stored("21000006", "HoLot"), name);
  EXPECT_TRUE(post(token, "21000006", "DCTamTru", "Ký túc xá B2").ok());
}

// Beyond the bound of calls in flight the answer is a clean busy status at
// once, never a call left queued until its deadline. A small call may wait
// for a worker up to call_queue beyond the bound; one that waited past its
// caller's deadline is answered without being run.
TEST_P(Server, CallsBeyondTheBoundWaitInTheQueueOrAreBusy) {
  const std::string held = "Exec SP_SVDK_Connect_CSDL ";
  const std::string quick = "select * from GetDateSrv  ";
  std::mutex m;
  std::condition_variable cv;
  int waiting = 0, quickRuns = 0;
  bool released = false;
  start(
      [](net::ServerSettings& s) {
        s.maxInFlight = 2;
        s.callQueue = 3;
        s.statementWorkers = 3;
        // Every call through the workers, reads too.
        s.readAtOnceMicros = 0;
      },
      [&](const std::string& t, const std::optional<std::string>& p, catalog::ExecContext& c) {
        std::unique_lock<std::mutex> lock(m);
        if (t == quick) ++quickRuns;
        if (t == held) {
          ++waiting;
          cv.notify_all();
          cv.wait(lock, [&] { return released; });
        }
        lock.unlock();
        return engine().run(t, p, c);
      });
  auto release = [&] {
    std::lock_guard<std::mutex> lock(m);
    released = true;
    cv.notify_all();
  };
  std::string token;
  ASSERT_TRUE(openSession(token).ok());
  // Three held calls: two within the bound, one waiting beyond it that a
  // free worker takes; every worker is then busy.
  std::vector<std::thread> threads;
  std::vector<grpc::Status> heldStatus(3);
  for (int i = 0; i < 3; ++i) threads.emplace_back([&, i] { heldStatus[i] = open(token, held).status; });
  {
    std::unique_lock<std::mutex> lock(m);
    bool all = cv.wait_for(lock, std::chrono::seconds(20), [&] { return waiting == 3; });
    EXPECT_TRUE(all) << waiting << " calls reached the runner";
  }
  EXPECT_EQ(server_->service().inFlight(), 3);

  // Waits for a worker until its caller gives up; never run afterwards.
  Answer late = open(token, quick, std::chrono::seconds(1));
  EXPECT_EQ(late.status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED) << late.status.error_message();

  std::thread queued([&] { EXPECT_TRUE(open(token, quick, std::chrono::seconds(20)).status.ok()); });
  // The late call still holds its place until a worker reaches it.
  for (int i = 0; i < 200 && server_->service().inFlight() < 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server_->service().inFlight(), 5);
  struct Beyond {
    const char* what;
    std::string text;
  };
  for (const Beyond& b : {Beyond{"small, the queue full", quick},
                          Beyond{"larger than a small call", quick + std::string(5000, ' ')}}) {
    grpc::Status extra = open(token, b.text, std::chrono::seconds(2)).status;
    EXPECT_EQ(extra.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << b.what << ": " << extra.error_message();
    EXPECT_EQ(extra.error_message(), net::kBusyText) << b.what;
  }

  release();
  for (auto& t : threads) t.join();
  queued.join();
  for (const auto& st : heldStatus) EXPECT_TRUE(st.ok()) << st.error_message();
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(quickRuns, 1) << "the call whose caller gave up ran anyway";
  }
  Answer after = open(token, quick, std::chrono::seconds(20));
  EXPECT_TRUE(after.status.ok()) << after.status.error_message();
  EXPECT_EQ(server_->service().inFlight(), 0);
}

// A read is answered on gRPC's own thread when it waits for nothing. A
// statement that writes (here the session, the first time a record is
// opened) or a read that runs past its slice gives way and runs again on a
// statement worker, answered once and whole; a large text is never parsed
// on gRPC's thread. On PostgreSQL every statement waits for the database:
// all run on the workers.
TEST_P(Server, ReadsAreAnsweredAtOnceTheRestOnTheWorkers) {
  const std::string record = "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000001')";
  // Made slow by the runner below, on gRPC's thread only.
  const std::string slow = "select * from GetDateSrv  ";
  std::mutex m;
  std::map<std::string, std::vector<std::string>> tries;
  start([](net::ServerSettings& s) { s.readAtOnceMicros = 100000; },
        [&](const std::string& t, const std::optional<std::string>& p, catalog::ExecContext& c) {
          char name[16] = {};
          pthread_getname_np(pthread_self(), name, sizeof name);
          {
            std::lock_guard lock(m);
            tries[t].push_back(store::mustNotWait() ? "at once" : name);
          }
          if (t == slow && store::mustNotWait())
            c.db.read([](store::Connection& k) {
              k.query("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000000) "
                      "SELECT count(*) FROM n");
            });
          return engine().run(t, p, c);
        });
  const bool sqlite = GetParam() == store::Dialect::Sqlite;
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string text;
    Names sqliteTries;
  };
  const std::string token = session();
  for (const Case& k : {Case{"the record, opened the first time", record, {"at once", "qzv-statement"}},
                        Case{"the record again", record, {"at once"}},
                        Case{"a read past its slice", slow, {"at once", "qzv-statement"}},
                        Case{"a quick read", "Select * From HocKy_Namhoc", {"at once"}},
                        Case{"a read of a large text", "Select * From HocKy_Namhoc" + std::string(5000, ' '),
                             {"qzv-statement"}}}) {
    {
      std::lock_guard lock(m);
      tries.erase(k.text);
    }
    Answer a = open(token, k.text);
    ASSERT_TRUE(a.status.ok()) << k.what << ": " << a.status.error_message();
    EXPECT_FALSE(a.rs.rows.empty()) << k.what;
    std::lock_guard lock(m);
    EXPECT_EQ(tries[k.text], sqlite ? k.sqliteTries : Names{"qzv-statement"}) << k.what;
  }
  EXPECT_EQ(cell(open(token, record), "MaSV"), "21000001");
}

INSTANTIATE_TEST_SUITE_P(Backends, Server, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);
INSTANTIATE_TEST_SUITE_P(Backends, SignInFlow, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);
INSTANTIATE_TEST_SUITE_P(Backends, Posting, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
