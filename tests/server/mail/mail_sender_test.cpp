// The outbox and its SMTP sender against a real SMTP server (aiosmtpd on a
// loopback port): delivery, retries while the server is away, the final
// state of every message, and bodies that do not outlive delivery.
#include <gtest/gtest.h>

#include <sstream>

#include "server/mail/mail_sender.h"
#include "server/mail/outbox.h"
#include "server/mail/support/smtp_sink.h"
#include "server/store/datetime_text.h"
#include "server/store/support/backends.h"
#include "server/tools/commands.h"

namespace qzv::mail {
namespace {

using store::testing::dialectName;

// Every due time in the retry test is counted from this instant with plusSeconds.
const DateTime kT0{2026, 12, 12, 10, 0, 0, 0};

class Sender : public ::testing::TestWithParam<store::Dialect> {
 protected:
  // Each test gets a running sink, a fresh migrated database for the parameter's dialect, and
  // plain SMTP to the sink's port; maxAttempts 3 and retrySeconds 60 fix the retry schedule
  // checked below.
  void SetUp() override {
    ASSERT_TRUE(sink_.error().empty()) << sink_.error();
    std::string skip;
    db_ = store::testing::freshDatabase(GetParam(), skip);
    // freshDatabase puts the reason into skip when the backend cannot be made; the test then fails
    // instead of being skipped.
    if (!db_) FAIL() << skip;
    store::migrate(*db_);
    settings_.host = "127.0.0.1";
    settings_.port = sink_.port();
    settings_.tls = SmtpTls::None;
    settings_.from = "daotao@kelvora.edu.vn";
    settings_.fromName = "Phòng Đào tạo";
    settings_.timeoutSeconds = 5;
    settings_.maxAttempts = 3;
    settings_.retrySeconds = 60;
    settings_.pollMilliseconds = 50;
  }
  // The message is queued in one write transaction, stamped kT0, and its outbox id is returned.
  int64_t put(const std::string& body, const std::string& to = "21000001@st.kelvora.edu.vn") {
    int64_t id = 0;
    db_->write([&](store::Connection& c) {
      id = enqueue(c, {MailKind::NewPassword, "21000001", "PC-01", to, "Mật khẩu mới của sinh viên 21000001", body},
                   kT0);
    });
    return id;
  }
  // Only the first 100 entries of the listing are searched; a missing id records a failure and
  // returns a default entry.
  OutboxEntry entry(int64_t id) {
    for (const auto& e : listOutbox(*db_, 100))
      if (e.id == id) return e;
    ADD_FAILURE() << "no message " << id;
    return {};
  }
  // The sender's clock reads clock_ through this, so a test moves time between runOnce calls
  // instead of sleeping.
  std::unique_ptr<MailSender> sender(DateTime at) {
    auto s = std::make_unique<MailSender>(*db_, settings_);
    clock_ = at;
    s->now = [this] { return clock_; };
    return s;
  }

  test::SmtpSink sink_;
  std::unique_ptr<store::Database> db_;
  SmtpSettings settings_;
  DateTime clock_ = kT0;
};

TEST_P(Sender, DeliversToTheSmtpServerAndKeepsNoBody) {
  const std::string body =
      "Mật khẩu mới của sinh viên 21000001 là: Xy7@kLmn#2Pq\r\nDòng thứ hai có dấu = và  hai khoảng.";
  int64_t id = put(body);
  auto s = sender(kT0);
  // runOnce returns how many due messages it handled in this pass, whether delivered or not.
  EXPECT_EQ(s->runOnce(), 1);
  auto got = sink_.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  // X-RcptTo and X-MailFrom are added by the sink and record the SMTP envelope, not the message
  // headers.
  EXPECT_EQ(got[0].header("X-RcptTo"), "21000001@st.kelvora.edu.vn");
  EXPECT_EQ(got[0].header("X-MailFrom"), "daotao@kelvora.edu.vn");
  EXPECT_EQ(got[0].header("To"), "<21000001@st.kelvora.edu.vn>");
  // A non-ASCII subject has to arrive as an RFC 2047 base64 encoded-word.
  EXPECT_NE(got[0].header("Subject").find("=?UTF-8?B?"), std::string::npos);
  std::string received = got[0].body;
  // Line endings are normalised to LF so the check does not depend on how the transport stored
  // them; delivery adds a final newline.
  for (size_t p; (p = received.find("\r\n")) != std::string::npos;) received.replace(p, 2, "\n");
  EXPECT_EQ(received, "Mật khẩu mới của sinh viên 21000001 là: Xy7@kLmn#2Pq\nDòng thứ hai có dấu = và  hai khoảng.\n");

  OutboxEntry e = entry(id);
  EXPECT_EQ(e.state, MailState::Sent);
  EXPECT_EQ(e.attempts, 1);
  ASSERT_TRUE(e.sentAt.has_value());
  // Once the message is sent, its body is no longer kept in the outbox.
  EXPECT_FALSE(e.bodyKept);
  // Nothing more to do.
  EXPECT_EQ(s->runOnce(), 0);
}

// With the server down, the first failure at kT0 sets the next try 60 seconds on; nothing is due
// at +59; the try at +60 fails again and doubles the wait to 120.
TEST_P(Sender, RetriesWhileTheServerIsAwayAndGivesUpAfterTheLastAttempt) {
  sink_.stop();
  int64_t late = put("Thư thứ nhất");
  auto s = sender(kT0);
  EXPECT_EQ(s->runOnce(), 1);
  OutboxEntry e = entry(late);
  EXPECT_EQ(e.state, MailState::Waiting);
  EXPECT_EQ(e.attempts, 1);
  EXPECT_FALSE(e.error.empty());
  // The body stays while the message waits, since a later attempt still has to send it.
  EXPECT_TRUE(e.bodyKept);
  EXPECT_EQ(e.nextTry, store::plusSeconds(kT0, 60));
  // Not due yet.
  clock_ = store::plusSeconds(kT0, 59);
  EXPECT_EQ(s->runOnce(), 0);
  // The second wait is twice as long.
  clock_ = store::plusSeconds(kT0, 60);
  EXPECT_EQ(s->runOnce(), 1);
  EXPECT_EQ(entry(late).nextTry, store::plusSeconds(clock_, 120));

  // Back up: the next try delivers.
  sink_.start();
  clock_ = store::plusSeconds(clock_, 120);
  EXPECT_EQ(s->runOnce(), 1);
  EXPECT_EQ(entry(late).state, MailState::Sent);
  // Three attempts: two failures, then the delivery.
  EXPECT_EQ(entry(late).attempts, 3);
  EXPECT_EQ(sink_.waitFor(1).size(), 1u);

  // Away for good: after maxAttempts the message is given up, body gone.
  sink_.stop();
  int64_t lost = put("Thư thứ hai");
  // Each step is an hour on, past any wait the schedule can give with three attempts (60 then
  // 120), so every pass tries again and the third failure gives the message up.
  for (int i = 0; i < 3; ++i) {
    clock_ = store::plusSeconds(clock_, 3600);
    EXPECT_EQ(s->runOnce(), 1);
  }
  e = entry(lost);
  EXPECT_EQ(e.state, MailState::GivenUp);
  EXPECT_EQ(e.attempts, 3);
  EXPECT_FALSE(e.bodyKept);
  EXPECT_FALSE(e.error.empty());
  // A day later nothing is due, so a given-up message is not picked up again.
  clock_ = store::plusSeconds(clock_, 86400);
  EXPECT_EQ(s->runOnce(), 0);
}

TEST_P(Sender, RunsInTheBackground) {
  // A one-second retry keeps the background loop's schedule well inside waitFor's default
  // 20-second limit.
  settings_.retrySeconds = 1;
  MailSender s(*db_, settings_);
  s.start();
  put("Thư gửi nền");
  EXPECT_EQ(sink_.waitFor(1).size(), 1u);
  s.stop();
}

TEST_P(Sender, OperatorListingShowsStatesButNoBody) {
  // The server is stopped and no sender runs, so the message stays in the waiting state for the
  // listing.
  put("Mật khẩu mới: BiMat#Khong4Lo");
  sink_.stop();
  std::ostringstream out;
  tools::printOutbox(*db_, 10, out);
  EXPECT_NE(out.str().find("21000001@st.kelvora.edu.vn"), std::string::npos);
  EXPECT_NE(out.str().find("waiting"), std::string::npos);
  EXPECT_EQ(out.str().find("BiMat#Khong4Lo"), std::string::npos);
}

// Each Sender test runs once per backend, named by dialectName.
INSTANTIATE_TEST_SUITE_P(Backends, Sender, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         dialectName);

TEST(SmtpMessage, HeadersTakeNoLineBreaksFromValues) {
  SmtpSettings s;
  s.from = "daotao@kelvora.edu.vn";
  // A CR LF inside the subject must not start a header line of its own.
  std::string text = formatMessage(s, {"a@b.vn", "Chủ đề\r\nBcc: x@y.vn", "Nội dung"}, "id1");
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
  // Default settings carry no host, and sending with them throws SmtpError.
  EXPECT_THROW(sendSmtp(SmtpSettings{}, {"a@b.vn", "s", "b"}), SmtpError);
  s.host = "127.0.0.1";
  // A recipient carrying CR LF and a second RCPT command is refused with SmtpError.
  EXPECT_THROW(sendSmtp(s, {"a@b.vn>\r\nRCPT TO:<x@y.vn", "s", "b"}), SmtpError);
}

}  // namespace
}  // namespace qzv::mail

namespace qzv::mail {
namespace {

// The production form: STARTTLS required, then AUTH with the account.
TEST(SmtpAccount, DeliversOverStartTlsWithTheAccountAndNeverShowsThePassword) {
  const std::string secret = "Mat-Khau-SMTP-7c1e";
  // With an account, the sink demands STARTTLS and AUTH; caFile points at its self-signed
  // certificate so verification can succeed.
  test::SmtpSink sink(test::SmtpAccount{"relay-user", secret});
  ASSERT_TRUE(sink.error().empty()) << sink.error();
  SmtpSettings s;
  s.host = "127.0.0.1";
  s.port = sink.port();
  s.tls = SmtpTls::StartTls;
  s.caFile = sink.certificate();
  s.user = "relay-user";
  s.password = secret;
  s.from = "daotao@kelvora.edu.vn";
  s.timeoutSeconds = 10;
  sendSmtp(s, {"21000001@st.kelvora.edu.vn", "Thử", "Qua STARTTLS"});
  auto got = sink.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header("X-RcptTo"), "21000001@st.kelvora.edu.vn");

  // A wrong password, or a certificate nobody trusts, fails; the error
  // carries no password.
  for (auto bad : {std::pair<std::string, std::string>{"wrong password", ""}, {"untrusted", "untrusted"}}) {
    SCOPED_TRACE(bad.first);
    SmtpSettings b = s;
    if (bad.second.empty())
      b.password = "khong-dung-" + secret;
    else
      b.caFile.clear();
    try {
      sendSmtp(b, {"21000001@st.kelvora.edu.vn", "Thử", "x"});
      ADD_FAILURE() << "delivered";
    } catch (const SmtpError& e) {
      EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << e.what();
    }
  }
  // Only the first, valid message reached the sink.
  EXPECT_EQ(sink.messages().size(), 1u);
}

}  // namespace
}  // namespace qzv::mail
