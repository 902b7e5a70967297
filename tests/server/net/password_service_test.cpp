// End to end over gRPC with the demo university, the background mail sender
// and a real SMTP server: the demo student on the initial password changes
// it and signs in with the new one; a student recovers a forgotten password
// with the code the SMTP server received and signs in with the password
// mailed next.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "common/scramble.h"
#include "proto/convert.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"
#include "server/catalog/catalog.h"
#include "server/mail/mail_sender.h"
#include "server/mail/support/smtp_sink.h"
#include "server/net/server.h"
#include "server/net/session_backend.h"
#include "server/seed/seed.h"
#include "server/sql/engine.h"
#include "server/store/dialect.h"
#include "server/store/support/backends.h"
#include "server/tools/commands.h"

namespace w = qzv::wire::v1;
using namespace qzv;

namespace {

class PasswordOverGrpc : public ::testing::TestWithParam<store::Dialect> {
 protected:
  void SetUp() override {
    std::string skip;
    db_ = store::testing::freshDatabase(GetParam(), skip);
    if (!db_) FAIL() << skip;
    store::migrate(*db_);
    seed::SeedOptions o;
    o.students = 20;
    seed::seedDemo(*db_, o);
    catalog::registerServerObjects(catalog_);
    engine_ = std::make_unique<sql::Engine>(catalog_);

    settings_.keyText = "Khoa-bi-mat-cua-may-chu-ung-dung-QZV-2021-0123456789-abcdefghijklmnopqrstuvwxyz";
    settings_.ivText = "VecTo-khoi-tao";
    settings_.connectionUser = "NguoiDungKetNoi-QZV-ABCDEFGHIJKLMNOPQRSTUVWXY";
    settings_.connectionPassword = "MatKhauKetNoi-QZV-0123456789A";
    settings_.listen = "127.0.0.1:0";
    settings_.smtp.host = "127.0.0.1";
    settings_.smtp.port = sink_.port();
    settings_.smtp.tls = mail::SmtpTls::None;
    settings_.smtp.from = "daotao@kelvora.edu.vn";
    settings_.smtp.pollMilliseconds = 50;
    settings_.validate();
    backend_ = std::make_unique<net::SessionBackend>(
        *db_, settings_, [this](const std::string& t, const std::optional<std::string>& p, catalog::ExecContext& c) {
          return engine_->run(t, p, c);
        });
    backend_->passwordStatement = [this](const std::string& t) { return engine_->checksPassword(t); };
    server_ = std::make_unique<net::RunningServer>(*backend_, settings_);
    sender_ = std::make_unique<mail::MailSender>(*db_, settings_.smtp);
    sender_->start();
    stub_ = w::Qzv::NewStub(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->port()), grpc::InsecureChannelCredentials()));
  }
  void TearDown() override {
    if (sender_) sender_->stop();
    server_.reset();
  }

  std::string session(const std::string& hostName) {
    grpc::ClientContext ctx;
    w::OpenSessionRequest req;
    req.set_user(MaHoa_3DES_KhoaK(settings_.connectionUser, settings_.keyText, settings_.ivText, localToday()));
    req.set_password(MaHoa_3DES_KhoaK(settings_.connectionPassword, settings_.keyText, settings_.ivText, localToday()));
    w::OpenSessionReply reply;
    EXPECT_TRUE(stub_->OpenSession(&ctx, req, &reply).ok());
    grpc::ClientContext c2;
    c2.AddMetadata("qzv-session", reply.token());
    w::SendIPHostnameRequest host;
    host.set_ip("MAC:0A1B2C3D4E5F IP:10.0.0.5");
    host.set_host_name(hostName);
    w::Empty none;
    EXPECT_TRUE(stub_->SendIPHostname(&c2, host, &none).ok());
    return reply.token();
  }
  // The first row's column as text; the status message when the call failed.
  std::string ask(const std::string& token, const std::string& text, const std::string& column) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    w::OpenRequest req;
    req.set_command_text(text);
    w::ResultSet reply;
    grpc::Status st = stub_->Open(&ctx, req, &reply);
    if (!st.ok()) return "error: " + st.error_message();
    ResultSet rs = wire::fromWire(reply);
    int i = rs.columnIndex(column);
    if (i < 0 || rs.rows.empty()) return "<none>";
    return displayText(rs.rows[0][static_cast<size_t>(i)]);
  }

  // The sign-in comparisons of the client: right password, initial password.
  struct SignIn {
    bool right = false, initial = false;
  };
  SignIn signIn(const std::string& token, const std::string& maSV, const std::string& typed) {
    std::string pass = ask(token, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + maSV + "')", "Pass");
    std::string md5 =
        ask(token, "Select dbo.FC_MD5('" + typed + "') as Pass,dbo.FC_MD5('" + maSV + "') as PassMaSV  ", "Pass");
    std::string initial = ask(token, "Select dbo.FC_MD5('" + maSV + "') as PassNull ", "PassNull");
    return {md5 == pass, initial == pass};
  }

  test::SmtpSink sink_;
  std::unique_ptr<store::Database> db_;
  catalog::Catalog catalog_;
  std::unique_ptr<sql::Engine> engine_;
  net::ServerSettings settings_;
  std::unique_ptr<net::SessionBackend> backend_;
  std::unique_ptr<net::RunningServer> server_;
  std::unique_ptr<mail::MailSender> sender_;
  std::unique_ptr<w::Qzv::Stub> stub_;
};

TEST_P(PasswordOverGrpc, KnowingTheStudentCodeIsNotEnoughToLeaveTheInitialPassword) {
  // Everything the record hands out before verification is known to the
  // caller: code, date of birth, the masked address. In no order of the
  // sign-in statements does that store a password.
  const std::string change =
      "Exec USP_PassSV_Reset @Loai=2,@HostName='PC-ke-xau',@MaSV ='21000002',@EMail ='2***@st.kelvora.edu.vn',"
      "@PassNew='KeXau#2026abc'";
  const std::string record = "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000002')";
  const std::string md5 = "Select dbo.FC_MD5('21000002') as PassNull ";
  const std::vector<std::vector<std::string>> orders = {
      {change},
      {record, change},
      {record, md5, change},
      {md5, record, "Exec SP_SVDK_LogOn '21000002'", change},
      {record, md5, "Exec SP_SnapClient_Connect_SVDK_Insert 1,'21000002'", change + ",@MaOTP='0A1B2C3D4E5F'"},
      {record, md5, "Exec USP_PassSV_Reset @Loai=1,@HostName='PC-ke-xau',@MaSV ='21000002',@EMail ='',"
                    "@MaOTP='0A1B2C3D4E5F'",
       change + ",@MaOTP='0A1B2C3D4E5F'"},
  };
  for (const auto& order : orders) {
    std::string t = session("PC-ke-xau");
    std::string last;
    for (const auto& statement : order) last = ask(t, statement, "Err");
    SCOPED_TRACE(order.back());
    EXPECT_NE(last, "0");
  }
  std::string check = session("PC-kiem-tra");
  EXPECT_TRUE(signIn(check, "21000002", "21000002").initial);
  EXPECT_FALSE(signIn(check, "21000002", "KeXau#2026abc").right);
}

TEST_P(PasswordOverGrpc, InitialPasswordIsChangedWithTheMailedCodeAfterATypo) {
  ASSERT_TRUE(sink_.error().empty()) << sink_.error();
  const std::string host = "PC-21000002UserName:sv";
  std::string t = session(host);
  SignIn first = signIn(t, "21000002", "21000002");
  ASSERT_TRUE(first.right);
  ASSERT_TRUE(first.initial);
  // "Gửi mã": the server mails its own code to the address on record.
  const std::string shown = ask(t, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000002')", "EMail1");
  const std::string clientCode = ask(t, "Select right(newID(),12) as KQ ", "KQ");
  ASSERT_EQ(ask(t,
                "Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = " + clientCode +
                    "'+char(13)+char(10)+N'(Mã OTP có hiệu lực trong 10 phút)'Exec USP_Mail_Send @Loai=1,@HostName='" +
                    host + "',@NguoiNhan='21000002',@MailNhan ='" + shown +
                    "',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND",
                "Err"),
            "0");
  auto got = sink_.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header("X-RcptTo"), "21000002@st.kelvora.edu.vn");
  const std::string line = "Mã số OTP để thay đổi mật khẩu  = ";
  const size_t at = got[0].body.find(line);
  ASSERT_NE(at, std::string::npos) << got[0].body;
  const std::string code = got[0].body.substr(at + line.size(), 12);

  // The change window: old password, strength, store with the code.
  EXPECT_EQ(ask(t, "Select dbo.FC_CheckPass('21000002' ,'SaoMai#2026x',2) as KQ ", "KQ").substr(0, 2), "99");
  const auto change = [&](const std::string& typed) {
    return "Exec USP_PassSV_Reset @Loai=2,@HostName='" + host + "',@MaSV ='21000002',@EMail ='" + shown +
           "',@PassNew='SaoMai#2026x',@MaOTP='" + typed + "'";
  };
  // A typo first: the code allows another try.
  std::string typo = code;
  typo[0] = typo[0] == 'A' ? 'B' : 'A';
  EXPECT_EQ(ask(t, change(typo), "Err"), "11");
  EXPECT_EQ(ask(t, change(code), "Err"), "0");
  // Signed out by the change: no logon until the next sign-in.
  EXPECT_NE(ask(t, "Exec SP_SVDK_LogOn '21000002'", "ID").rfind("error:", 0), std::string::npos);

  SignIn again = signIn(t, "21000002", "SaoMai#2026x");
  EXPECT_TRUE(again.right);
  EXPECT_FALSE(again.initial);
  EXPECT_GT(std::stoll(ask(t, "Exec SP_SVDK_LogOn '21000002'", "ID")), 0);
  // The initial password is gone, also for a new session, and the code
  // served once.
  EXPECT_FALSE(signIn(session("PC-khac"), "21000002", "21000002").right);
  EXPECT_NE(ask(t, "Exec USP_PassSV_Reset @Loai=1,@HostName='" + host + "',@MaSV ='21000002',@EMail ='" + shown +
                       "',@MaOTP='" + code + "'",
                "Err"),
            "0");
}

TEST_P(PasswordOverGrpc, AnActivationCodeFromTheFacultyServesOnce) {
  // A student with no mailbox on record.
  db_->write([](store::Connection& c) {
    c.execute(store::bindMarkers(c.dialect(), R"(UPDATE "SinhVien" SET "EMail1" = NULL WHERE "MaSV" = ?)"),
              {Value::text("21000009")});
  });
  std::vector<std::string> skipped;
  auto codes = tools::issueActivationCodes(*db_, {"21000009", "21000001"}, {}, 14, catalog::systemNow(), &skipped);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(skipped.size(), 1u);  // 21000001 left the initial password long ago
  const std::string code = codes[0].code;
  // Only a hash of it is stored.
  db_->read([&](store::Connection& c) {
    auto r = c.query(R"(SELECT "CodeHash" FROM "MaKichHoat")");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asText().find(code), std::string::npos);
  });

  auto changeWith = [&](const std::string& t, const std::string& typed, const std::string& pass) {
    return ask(t,
               "Exec USP_PassSV_Reset @Loai=2,@HostName='PC-A1',@MaSV ='21000009',@EMail ='',@PassNew='" + pass +
                   "',@MaOTP='" + typed + "'",
               "Err");
  };
  std::string t = session("PC-A1");
  ASSERT_TRUE(signIn(t, "21000009", "21000009").initial);
  EXPECT_NE(changeWith(t, "0123456789AB", "SaoMai#2026x"), "0");
  EXPECT_EQ(changeWith(t, code, "SaoMai#2026x"), "0");
  std::string t2 = session("PC-A2");
  ASSERT_TRUE(signIn(t2, "21000009", "SaoMai#2026x").right);
  // Spent: not even the initial password again would take it.
  EXPECT_NE(changeWith(t2, code, "KhacNua#2027y"), "0");
  EXPECT_TRUE(signIn(session("PC-A3"), "21000009", "SaoMai#2026x").right);
}

TEST_P(PasswordOverGrpc, ForgottenPasswordIsRecoveredThroughTheMailedCode) {
  ASSERT_TRUE(sink_.error().empty()) << sink_.error();
  // Signed in elsewhere with the password about to be replaced.
  std::string elsewhere = session("PC-khac");
  ASSERT_TRUE(signIn(elsewhere, "21000003", "abc123").right);
  ASSERT_GT(std::stoll(ask(elsewhere, "Exec SP_SVDK_LogOn '21000003'", "ID")), 0);

  const std::string host = "PC-21000003UserName:sv";
  std::string t = session(host);
  ASSERT_FALSE(signIn(t, "21000003", "quen-mat-roi").right);
  ASSERT_EQ(ask(t, "Select dbo.FC_ResetPass_QuaSL('21000003' ,1) as KQ ", "KQ"), "OK");
  const std::string minutes = ask(t, "select * from FC_HeThong()", "ReSetPassTG");
  // Before sign-in the record shows the address masked; the client names it
  // as shown and the mail goes to the address on record.
  const std::string shown = ask(t, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000003')", "EMail1");
  ASSERT_EQ(shown, "2***@st.kelvora.edu.vn");
  const std::string address = "21000003@st.kelvora.edu.vn";
  // The window's code and the client's own one-time code.
  EXPECT_EQ(ask(t, "Select right(newID(),12) as KQ ", "KQ").size(), 12u);
  const std::string clientCode = ask(t, "Select right(newID(),12) as KQ ", "KQ");
  EXPECT_EQ(ask(t,
                "Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = " + clientCode +
                    "'+char(13)+char(10)+N'(Mã OTP có hiệu lực trong " + minutes +
                    " phút)'Exec USP_Mail_Send @Loai=1,@HostName='" + host + "',@NguoiNhan='21000003',@MailNhan ='" +
                    shown + "',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND",
                "Err"),
            "0");

  // The SMTP server receives the server's code at the address on record.
  auto got = sink_.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header("X-RcptTo"), address);
  const std::string line = "Mã số OTP để thay đổi mật khẩu  = ";
  size_t at = got[0].body.find(line);
  ASSERT_NE(at, std::string::npos) << got[0].body;
  const std::string code = got[0].body.substr(at + line.size(), 12);
  EXPECT_NE(code, clientCode);
  EXPECT_NE(got[0].body.find("(Mã OTP có hiệu lực trong " + minutes + " phút)"), std::string::npos);

  const auto reset = [&](const std::string& typed) {
    return "Exec USP_PassSV_Reset @Loai=1,@HostName='" + host + "',@MaSV ='21000003',@EMail ='" + shown +
           "',@MaOTP='" + typed + "'";
  };
  // One mistyped character costs a try, not the code.
  std::string typo = code;
  typo[5] = typo[5] == 'A' ? 'B' : 'A';
  EXPECT_EQ(ask(t, reset(typo), "Err"), "11");
  std::string answer = ask(t, reset(code), "NoiDung");
  EXPECT_NE(answer.find(shown), std::string::npos) << answer;

  // Then the new password, at the same address.
  got = sink_.waitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].header("X-RcptTo"), address);
  const std::string intro = "Mật khẩu mới của sinh viên 21000003 là: ";
  at = got[1].body.find(intro);
  ASSERT_NE(at, std::string::npos) << got[1].body;
  std::string fresh = got[1].body.substr(at + intro.size());
  fresh = fresh.substr(0, fresh.find_first_of("\r\n"));
  EXPECT_EQ(answer.find(fresh), std::string::npos);

  // The new password ends the other sign-in.
  EXPECT_EQ(ask(elsewhere, "Exec SP_SVDK_LogOn '21000003'", "ID").rfind("error:", 0), 0u);

  std::string t2 = session("PC-khac");
  SignIn s = signIn(t2, "21000003", fresh);
  EXPECT_TRUE(s.right);
  EXPECT_FALSE(s.initial);
  EXPECT_GT(std::stoll(ask(t2, "Exec SP_SVDK_LogOn '21000003'", "ID")), 0);
  EXPECT_FALSE(signIn(session("PC-khac"), "21000003", "abc123").right);

  // Delivered mail keeps no body: neither code nor password stays stored.
  for (int i = 0; i < 100; ++i) {
    auto rows = mail::listOutbox(*db_, 10);
    if (rows.size() == 2 && rows[0].state == mail::MailState::Sent && rows[1].state == mail::MailState::Sent) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const auto& e : mail::listOutbox(*db_, 10)) {
    EXPECT_EQ(e.state, mail::MailState::Sent);
    EXPECT_FALSE(e.bodyKept);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PasswordOverGrpc,
                         ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
