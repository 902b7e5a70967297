// The account against an outside client that knows student codes: the
// initial password is not taken over, mail limits hold whatever machine
// label the client reports, and parallel guesses compare with a code once.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "server/procs/password_pool.h"
#include "support/server_fixture.h"

using namespace qzv;

namespace {

class AccountHardening : public test::ServerFixture {
 protected:
  void SetUp() override {
    if (!useDatabase()) FAIL() << skip_;
    startWithoutRates();
  }
  int64_t audits(const std::string& kind) {
    return count("SELECT COUNT(*) FROM \"Audit\" WHERE \"LoaiLenh\" = '" + kind + "'");
  }
  void reportMachine(const std::string& token, const std::string& label) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    test::w::SendIPHostnameRequest req;
    req.set_ip("MAC:0A1B2C3D4E5F IP:10.0.0.5");
    req.set_host_name(label);
    test::w::Empty none;
    EXPECT_TRUE(stub_->SendIPHostname(&ctx, req, &none).ok());
  }
  static std::string mailBatch(const std::string& maSV) {
    return "Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = 0A1B2C3D4E5F'+char(13)+char(10)"
           "+N'(Mã OTP có hiệu lực trong 10 phút)'Exec USP_Mail_Send @Loai=1,@HostName='PC-01',@NguoiNhan='" +
           maSV + "',@MailNhan ='',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND";
  }
  static std::string change(const std::string& maSV, const std::string& code) {
    return "Exec USP_PassSV_Reset @Loai=2,@HostName='PC-01',@MaSV ='" + maSV + "',@EMail ='',@PassNew='KeXau#2026abc'" +
           (code.empty() ? "" : ",@MaOTP='" + code + "'");
  }
};

TEST_P(AccountHardening, TheInitialPasswordIsNotTakenWithTheStudentCodeAlone) {
  const std::string maSV = "21000031";
  const int64_t before = audits("USP_PassSV_Reset");
  for (const std::string& code : {std::string(), std::string("0A1B2C3D4E5F")}) {
    std::string t = session();
    // The record hands out the code and the date of birth; the initial
    // password is the code.
    ASSERT_TRUE(passwordRight(t, maSV, maSV));
    EXPECT_NE(cell(open(t, change(maSV, code)), "Err"), "0");
  }
  EXPECT_EQ(audits("USP_PassSV_Reset"), before + 2);
  EXPECT_EQ(stored(maSV, "PassHash"), "NULL");
  EXPECT_FALSE(passwordRight(session(), maSV, "KeXau#2026abc"));
}

TEST_P(AccountHardening, TheMailLimitCountsTheAddressNotTheReportedLabel) {
  // Ten students, a new machine label for every call, one address.
  int sent = 0, refused = 0;
  for (int i = 0; i < 10; ++i) {
    const std::string maSV = "2100004" + std::to_string(i);
    for (int k = 0; k < 3; ++k) {
      std::string t = session();
      reportMachine(t, "PC-" + std::to_string(i) + "-" + std::to_string(k));
      open(t, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + maSV + "')");
      const std::string err = cell(open(t, mailBatch(maSV)), "Err");
      (err == "0" ? sent : refused)++;
    }
  }
  EXPECT_LE(sent, 5);
  EXPECT_EQ(sent + refused, 30);
}

TEST_P(AccountHardening, ParallelGuessesCompareWithAMailedCodeAsOftenAsItHasTries) {
  const std::string maSV = "21000051";
  // Hours after any other mail from this address.
  const DateTime later = addSeconds(catalog::systemNow(), 3 * 3600);
  backend_->now = [later] { return later; };
  std::string t = session();
  ASSERT_TRUE(passwordRight(t, maSV, maSV));
  ASSERT_EQ(cell(open(t, mailBatch(maSV)), "Err"), "0");
  // Room for every guess in the password pool, so that all reach the code.
  procs::PasswordPool::instance().configure(16, 64);
  std::vector<std::string> answers(30);
  std::vector<std::thread> threads;
  for (int i = 0; i < 30; ++i)
    threads.emplace_back([&, i] {
      char guess[13];
      std::snprintf(guess, sizeof guess, "%012X", 0xABC000 + i);
      Answer a = open(t, "Exec USP_PassSV_Reset @Loai=1,@HostName='PC-01',@MaSV ='" + maSV + "',@EMail ='',@MaOTP='" +
                             guess + "'");
      answers[static_cast<size_t>(i)] = a.status.ok() ? displayText(a.rs.rows.at(0).at(0)) : a.status.error_message();
    });
  for (auto& th : threads) th.join();
  procs::PasswordPool::instance().configure(procs::PasswordPool::defaultWorkers(), 16);
  // 11: compared and wrong, tries left; 6: compared, the last try; 8: the
  // code was already spent.
  std::map<std::string, int> seen;
  for (const auto& a : answers) ++seen[a];
  EXPECT_EQ(seen, (std::map<std::string, int>{{"11", 4}, {"6", 1}, {"8", 25}}));
  EXPECT_EQ(stored(maSV, "PassHash"), "NULL");
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountHardening,
                         ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
