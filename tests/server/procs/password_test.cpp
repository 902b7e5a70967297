// Password change and recovery through the statements the client sends:
// the strength rule, the change by the signed-in student, and the recovery
// that needs the one-time code the server mailed. Every refusal is audited
// and leaves the password as it was.
#include <gtest/gtest.h>

#include "server/procs/password_pool.h"
#include "server/procs/rights.h"
#include "server/procs/support/registration_fixture.h"
#include "server/procs/address_mask.h"
#include "server/sql/error.h"
#include "server/store/datetime_text.h"
#include "server/store/password_hash.h"
#include "server/tools/commands.h"

#include <map>
#include <thread>

namespace qzv::test {
namespace {

using store::plusSeconds;
using store::testing::dialectName;

// The address on record for kStudent, written in SetUp.
constexpr char kAddress[] = "23000001@st.kelvora.edu.vn";

// The client's mail statement. clientCode and minutes fill the body text; the server sends its own
// code instead, as RecoveryAsTheClientRunsIt checks. varied() swaps pieces of this text to show
// that other bodies, subjects or kinds are refused.
std::string mailBatch(const std::string& maSV, const std::string& address,
                      const std::string& clientCode = "0A1B2C3D4E5F", const std::string& minutes = "10") {
  return "Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = " + clientCode +
         "'+char(13)+char(10)+N'(Mã OTP có hiệu lực trong " + minutes +
         " phút)'Exec USP_Mail_Send @Loai=1,@HostName='PC-01',@NguoiNhan='" + maSV + "',@MailNhan ='" + address +
         "',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND";
}

// The recovery statement, @Loai=1. With an empty code, @MaOTP is left out entirely rather than
// sent empty.
std::string resetBatch(const std::string& maSV, const std::string& address, const std::string& code) {
  return "Exec USP_PassSV_Reset @Loai=1,@HostName='PC-01',@MaSV ='" + maSV + "',@EMail ='" + address + "'" +
         (code.empty() ? "" : ",@MaOTP='" + code + "'");
}

// The change statement, @Loai=2, always naming kAddress. Callers append @MaOTP when a code is
// needed.
std::string changeBatch(const std::string& maSV, const std::string& pass) {
  return "Exec USP_PassSV_Reset @Loai=2,@HostName='PC-01',@MaSV ='" + maSV + "',@EMail ='" + kAddress + "',@PassNew='" +
         pass + "'";
}

class Password : public ::testing::TestWithParam<store::Dialect> {
 protected:
  // A fresh fixture for each test, so codes, tries, limits and audit rows never carry between
  // tests. Both students get an address on record.
  void SetUp() override {
    f_ = std::make_unique<RegistrationFixture>(0, GetParam());
    if (!f_->dbError().empty()) FAIL() << f_->dbError();
    f_->exec(R"(UPDATE "SinhVien" SET "EMail1" = ? WHERE "MaSV" = ?)", {T(kAddress), T(kStudent)});
    f_->exec(R"(UPDATE "SinhVien" SET "EMail1" = ? WHERE "MaSV" = ?)", {T("23000002@st.kelvora.edu.vn"), T(kOther)});
  }
  RegistrationFixture& f() { return *f_; }

  // Returns "<initial>" while PassHash is NULL, which is the state before the student has set a
  // password.
  std::string passHash(const std::string& maSV) {
    std::string h;
    f_->db().read([&](store::Connection& c) {
      auto r =
          c.query(store::bindMarkers(c.dialect(), R"(SELECT "PassHash" FROM "SinhVien" WHERE "MaSV" = ?)"), {T(maSV)});
      h = r.rows[0][0].isNull() ? "<initial>" : r.rows[0][0].asText();
    });
    return h;
  }
  void setPassword(const std::string& maSV, const std::string& pass) {
    // Stores the hash directly, skipping the procedures and their audit, to start from a known
    // password of the student's own.
    f_->exec(R"(UPDATE "SinhVien" SET "PassHash" = ? WHERE "MaSV" = ?)", {T(store::hashPassword(pass)), T(maSV)});
  }
  int64_t audits(const std::string& kind) {
    return f_->count(R"(SELECT COUNT(*) FROM "Audit" WHERE "LoaiLenh" = ?)", {T(kind)});
  }
  int64_t outbox(int loai) { return f_->count(R"(SELECT COUNT(*) FROM "Outbox" WHERE "Loai" = ?)", {I(loai)}); }
  // Returns the body of the newest Outbox row of that kind, by highest ID, or "" when there is
  // none.
  std::string lastBody(int loai) {
    std::string b;
    f_->db().read([&](store::Connection& c) {
      auto r = c.query(store::bindMarkers(c.dialect(), R"(SELECT "NoiDung", "DenEmail" FROM "Outbox" WHERE "Loai" = ?
                                                          ORDER BY "ID" DESC LIMIT 1)"),
                       {I(loai)});
      b = r.rows.empty() ? "" : r.rows[0][0].asText();
    });
    return b;
  }
  // The code in the last recovery mail.
  std::string mailedCode() {
    std::string b = lastBody(1);
    size_t at = b.find("= ");
    // Takes the 12 characters after the first "= ", which in the template is the code itself. A
    // body "…khẩu  = AB12CD34EF56\r\n…" gives "AB12CD34EF56".
    return at == std::string::npos ? "" : b.substr(at + 2, 12);
  }

  // A session that is neither verified nor logged on. Its md5Key is derived from its token, so
  // each token is a separate session, and a code mailed to one is refused to another.
  static catalog::SessionState recovering(const std::string& maSV, const std::string& token = "recovery") {
    auto s = RegistrationFixture::session(maSV, false, 0);
    s.token = token;
    s.md5Key = "k-" + token;
    return s;
  }

  std::unique_ptr<RegistrationFixture> f_;
};

// "99" means accepted and anything else starts with the reason. rfind(prefix, 0) == 0 is a
// starts-with test, and modes 1 and 2 must both give the same answer.
TEST_P(Password, StrengthRuleAnswers99OrTheReason) {
  struct Case {
    const char* pass;
    const char* answerStart;
  } cases[] = {
      {"SaoMai#2026x", "99"},
      {"Ngan#1a", "Mật khẩu phải có ít nhất 8"},
      {" SaoMai#2026x", "Mật khẩu không được bắt đầu"},
      {"Ab#23000001", "Mật khẩu không được chứa mã sinh viên"},
      {"Ab#04032005", "Mật khẩu không được chứa ngày sinh"},
      {"Xy#Qwerty99", "Mật khẩu không được chứa chuỗi dễ đoán"},
      {"saomai#2026x", "Mật khẩu phải có chữ hoa"},
      {"SaoMai2026x", "Mật khẩu phải có ký tự đặc biệt"},
  };
  auto s = RegistrationFixture::session(kStudent);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pass);
    for (int mode : {1, 2}) {
      ResultSet r = f().run(
          s, std::string("Select dbo.FC_CheckPass('23000001' ,'") + c.pass + "'," + std::to_string(mode) + ") as KQ ");
      EXPECT_EQ(cell(r, 0, "KQ").asText().rfind(c.answerStart, 0), 0u) << cell(r, 0, "KQ").asText();
    }
  }
}

TEST_P(Password, ChangeStoresArgon2idAndEndsTheVerifiedState) {
  // On the initial password there is no logon: the verified check and the
  // code mailed to the address on record are enough.
  auto initial = RegistrationFixture::session(kStudent, true, 0);
  ASSERT_EQ(cell(f().run(initial, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0);
  // The code appended here is the one the server stored in the Outbox, not the client's
  // placeholder.
  ResultSet r = f().run(initial, changeBatch(kStudent, "Sao Mai#2026x") + ",@MaOTP='" + mailedCode() + "'");
  EXPECT_EQ(cell(r, 0, "Err").asInteger(), 0);
  EXPECT_FALSE(cell(r, 0, "NoiDung").asText().empty());
  std::string hash = passHash(kStudent);
  // $argon2id$ is the prefix of the PHC string form of an Argon2id hash.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  // Stored as typed, blanks included.
  EXPECT_TRUE(store::verifyPassword(hash, "Sao Mai#2026x"));
  // The run clears passwordVerified on the caller's own session object.
  EXPECT_FALSE(initial.passwordVerified);
  // A successful change adds no audit row.
  EXPECT_EQ(audits("USP_PassSV_Reset"), 0);

  // With a password of their own, the student must be logged on.
  auto signedIn = RegistrationFixture::session(kStudent);
  r = f().run(signedIn, changeBatch(kStudent, "MoiHon#2027x"));
  EXPECT_EQ(cell(r, 0, "Err").asInteger(), 0);
  EXPECT_TRUE(store::verifyPassword(passHash(kStudent), "MoiHon#2027x"));
  EXPECT_FALSE(signedIn.passwordVerified);
}

TEST_P(Password, ChangeRefusalsAreAuditedAndKeepThePassword) {
  setPassword(kStudent, "HienTai#2026");
  struct Case {
    const char* name;
    catalog::SessionState session;
    std::string pass;
    const char* thrown;  // nullptr: answered with Err > 0
  } cases[] = {
      {"empty", RegistrationFixture::session(kStudent), "   ", nullptr},
      {"the student code", RegistrationFixture::session(kStudent), "23000001", nullptr},
      {"weak", RegistrationFixture::session(kStudent), "abc", nullptr},
      {"the current password", RegistrationFixture::session(kStudent), "HienTai#2026", nullptr},
      {"not verified", RegistrationFixture::session(kStudent, false, 0), "SaoMai#2026x", procs::kNotSignedIn},
      {"verified but not logged on", RegistrationFixture::session(kStudent, true, 0), "SaoMai#2026x",
       procs::kNotSignedIn},
      {"another student", RegistrationFixture::session(kOther), "SaoMai#2026x", procs::kNotYourRecord},
  };
  // Each case adds exactly one audit row and leaves the stored hash untouched.
  const std::string before = passHash(kStudent);
  int64_t audited = audits("USP_PassSV_Reset");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.thrown) {
      try {
        f().run(c.session, changeBatch(kStudent, c.pass));
        ADD_FAILURE() << "not refused";
      } catch (const sql::SqlError& e) {
        EXPECT_STREQ(e.what(), c.thrown);
      }
    } else {
      ResultSet r = f().run(c.session, changeBatch(kStudent, c.pass));
      EXPECT_GT(cell(r, 0, "Err").asInteger(), 0);
      EXPECT_FALSE(cell(r, 0, "NoiDung").asText().empty());
    }
    EXPECT_EQ(audits("USP_PassSV_Reset"), ++audited);
    EXPECT_EQ(passHash(kStudent), before);
  }
}

// Only a code that was mailed to this session, or an activation code, opens the first password.
// Each refused try is audited, and PassHash stays NULL throughout.
TEST_P(Password, TheFirstPasswordNeedsACodeFromTheMailboxOrTheFaculty) {
  // Whoever knows the student code gets this far: the record opened and the
  // initial password checked.
  auto s = RegistrationFixture::session(kStudent, true, 0);
  int64_t audited = audits("USP_PassSV_Reset");
  auto refusedWith = [&](const std::string& name, const std::string& code, int64_t err) {
    SCOPED_TRACE(name);
    ResultSet r = f().run(s, changeBatch(kStudent, "KeXau#2026abc") + (code.empty() ? "" : ",@MaOTP='" + code + "'"));
    EXPECT_EQ(cell(r, 0, "Err").asInteger(), err);
    EXPECT_EQ(audits("USP_PassSV_Reset"), ++audited);
    EXPECT_EQ(passHash(kStudent), "<initial>");
  };
  refusedWith("no code", "", 5);
  // With no code mailed yet, the change answers 6 here, where recovery answers 5 for the same
  // situation.
  refusedWith("a guess, nothing mailed", "0A1B2C3D4E5F", 6);
  ASSERT_EQ(cell(f().run(s, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0);
  const std::string code = mailedCode();
  // Another session (the one that did not ask for the mail) cannot use it.
  auto other = RegistrationFixture::session(kStudent, true, 0);
  other.token = "another-session";
  {
    SCOPED_TRACE("code of another session");
    // The other session's try goes through neither refusedWith nor its counter, so the expected
    // audit count is raised by hand.
    EXPECT_EQ(cell(f().run(other, changeBatch(kStudent, "KeXau#2026abc") + ",@MaOTP='" + code + "'"), 0, "Err")
                  .asInteger(),
              6);
    ++audited;
  }
  // Five wrong tries spend the mailed code; the right one after them is refused.
  for (int i = 0; i < 4; ++i) refusedWith("wrong code, tries left", "FFFFFFFFFF" + std::to_string(10 + i), 11);
  refusedWith("wrong code, its last try", "FFFFFFFFFFFF", 6);
  refusedWith("right code after its last try", code, 6);

  // A mistyped code, then the right one.
  ASSERT_EQ(cell(f().run(s, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0);
  std::string typo = mailedCode();
  // Changes only the last character, giving a near miss. It costs one try (11), and the right code
  // still works right after.
  typo[11] = typo[11] == '0' ? '1' : '0';
  refusedWith("a typo", typo, 11);
  EXPECT_EQ(cell(f().run(s, changeBatch(kStudent, "SaoMai#2026x") + ",@MaOTP='" + mailedCode() + "'"), 0, "Err")
                .asInteger(),
            0);
  EXPECT_TRUE(store::verifyPassword(passHash(kStudent), "SaoMai#2026x"));

  // Activation codes: a few wrong tries, then spent; a right one serves once.
  auto codes = tools::issueActivationCodes(f().db(), {kOther}, {}, 14, kNow);
  ASSERT_EQ(codes.size(), 1u);
  auto b = RegistrationFixture::session(kOther, true, 0);
  auto change = [&](const std::string& typed, DateTime when = kNow) {
    return cell(f().run(b, changeBatch(kOther, "SaoMai#2026x") + ",@MaOTP='" + typed + "'", when), 0, "Err")
        .asInteger();
  };
  // Fifteen days past kNow (15 × 86400 s) the code is refused.
  EXPECT_EQ(change(codes[0].code, plusSeconds(kNow, 15 * 86400)), 6);  // expired
  // Wrong activation codes answer 6 each, never 11. After five of them the right code is refused
  // as well.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(change("0000000000" + std::to_string(10 + i)), 6);
  EXPECT_EQ(change(codes[0].code), 6);  // five wrong tries spent it
  // A freshly issued code replaces the spent one and is accepted once.
  codes = tools::issueActivationCodes(f().db(), {kOther}, {}, 14, kNow);
  EXPECT_EQ(change(codes[0].code), 0);
  EXPECT_TRUE(store::verifyPassword(passHash(kOther), "SaoMai#2026x"));
}

TEST_P(Password, ParallelGuessesCompareNoMoreOftenThanTheCodeAllows) {
  setPassword(kStudent, "HienTai#2026");
  const std::string before = passHash(kStudent);
  // Enough password workers that the guesses reach the code together.
  procs::PasswordPool::instance().configure(16, 64);
  // Guesses at one code, all in parallel: each answer, and how many were
  // compared (11 or 6) rather than turned away as spent (8).
  auto guess = [&](const catalog::SessionState& s, int n) {
    // Filled with -1 so that a thread which never wrote its answer shows up.
    std::vector<int64_t> answers(static_cast<size_t>(n), -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        // Each thread works on its own copy of the session, all with the same token, so every
        // guess is aimed at the same mailed code.
        auto mine = s;
        // Sixteen distinct wrong 12-character codes, "ABCDEF000010" to "ABCDEF000025".
        const std::string typed = "ABCDEF0000" + std::to_string(10 + i);
        answers[static_cast<size_t>(i)] =
            cell(f().run(mine, resetBatch(kStudent, kAddress, typed)), 0, "Err").asInteger();
      });
    for (auto& t : threads) t.join();
    return answers;
  };
  {
    SCOPED_TRACE("sixteen guesses: five compared, the fifth wrong one burns the code");
    auto s = recovering(kStudent, "guesses-16");
    ASSERT_EQ(cell(f().run(s, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0);
    const std::string code = mailedCode();
    std::map<int64_t, int> seen;
    for (int64_t a : guess(s, 16)) ++seen[a];
    // Exactly five guesses were compared: four answered 11 and the fifth answered 6. The other
    // eleven were turned away as spent with 8, and the right code then gets 8 as well.
    EXPECT_EQ(seen, (std::map<int64_t, int>{{6, 1}, {8, 11}, {11, 4}}));
    EXPECT_EQ(cell(f().run(s, resetBatch(kStudent, kAddress, code)), 0, "Err").asInteger(), 8);
  }
  EXPECT_EQ(passHash(kStudent), before);
  {
    SCOPED_TRACE("three guesses: all compared, the code still good");
    auto s = recovering(kStudent, "guesses-3");
    ASSERT_EQ(cell(f().run(s, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0);
    // Three parallel wrong guesses leave tries over, so the right code still resets the password.
    for (int64_t a : guess(s, 3)) EXPECT_EQ(a, 11);
    EXPECT_EQ(cell(f().run(s, resetBatch(kStudent, kAddress, mailedCode())), 0, "Err").asInteger(), 0);
  }
  // The pool is a process-wide instance, so its default size is restored for the tests that
  // follow.
  procs::PasswordPool::instance().configure(procs::PasswordPool::defaultWorkers(), 16);
  // Changed by the successful reset in the second block.
  EXPECT_NE(passHash(kStudent), before);
}

TEST_P(Password, RecoveryAsTheClientRunsIt) {
  auto s = recovering(kStudent);
  // "OK" means this student may still ask for a recovery.
  EXPECT_EQ(cell(f().run(s, "Select dbo.FC_ResetPass_QuaSL('23000001' ,1) as KQ "), 0, "KQ").asText(), "OK");
  ResultSet sent = f().run(s, mailBatch(kStudent, kAddress));
  EXPECT_EQ(cell(sent, 0, "Err").asInteger(), 0);
  // The server mailed its own code, in its own template, to the record's address.
  const std::string code = mailedCode();
  // Twelve characters long and different from the code the client wrote, so the server ignored the
  // client's text.
  ASSERT_EQ(code.size(), 12u);
  EXPECT_NE(code, "0A1B2C3D4E5F");
  EXPECT_EQ(lastBody(1), "Mã số OTP để thay đổi mật khẩu  = " + code + "\r\n(Mã OTP có hiệu lực trong 10 phút)");
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "Outbox" WHERE "DenEmail" = ?)", {T(kAddress)}), 1);
  // Only a keyed hash of the code is kept.
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "OneTimeCode" WHERE "CodeHash" LIKE ?)", {T("%" + code + "%")}), 0);

  // Nine minutes after kNow, inside the ten-minute validity; one second past ten minutes answers 7
  // in the refusal test.
  ResultSet reset = f().run(s, resetBatch(kStudent, kAddress, code), plusSeconds(kNow, 9 * 60));
  EXPECT_EQ(cell(reset, 0, "Err").asInteger(), 0);
  const std::string mail = lastBody(2);
  // The new password sits between the first ": " and the first "\r\n" of the kind-2 mail. For "…:
  // Xy7…Q\r\n…" it is "Xy7…Q".
  const std::string fresh = mail.substr(mail.find(": ") + 2, mail.find("\r\n") - mail.find(": ") - 2);
  EXPECT_GE(fresh.size(), 12u);
  EXPECT_TRUE(store::verifyPassword(passHash(kStudent), fresh));
  // The answer the client shows does not carry the password.
  EXPECT_EQ(cell(reset, 0, "NoiDung").asText().find(fresh), std::string::npos);
  // Nor the whole address: anyone who knows a student code may ask.
  EXPECT_NE(cell(reset, 0, "NoiDung").asText().find(procs::maskedAddress(kAddress)), std::string::npos);
  EXPECT_EQ(cell(reset, 0, "NoiDung").asText().find(kAddress), std::string::npos);
  // Neither the mail nor the reset adds an audit row.
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "Audit")"), 0);
}

TEST_P(Password, RecoveryRefusalsAreAuditedAndKeepThePassword) {
  setPassword(kStudent, "HienTai#2026");
  const std::string before = passHash(kStudent);
  // Beyond Err and the audit row, each refusal must leave the hash as it was and send no kind-2
  // mail carrying a new password.
  auto expectRefused = [&](const std::string& name, const ResultSet& r, int64_t err, const char* kind,
                           int64_t& audited) {
    SCOPED_TRACE(name);
    EXPECT_EQ(cell(r, 0, "Err").asInteger(), err);
    EXPECT_FALSE(cell(r, 0, "NoiDung").asText().empty());
    EXPECT_EQ(audits(kind), ++audited);
    EXPECT_EQ(passHash(kStudent), before);
    EXPECT_EQ(outbox(2), 0);
  };
  int64_t resets = 0, mails = 0;
  auto s = recovering(kStudent);

  // Without any code, then with none mailed to this session.
  expectRefused("reset without the code", f().run(s, resetBatch(kStudent, kAddress, "")), 5, "USP_PassSV_Reset",
                resets);
  // The same 5 as with no code at all, because nothing was mailed to this session yet.
  expectRefused("no code mailed", f().run(s, resetBatch(kStudent, kAddress, "0A1B2C3D4E5F")), 5, "USP_PassSV_Reset",
                resets);

  // Wrong codes cost tries; the fifth burns the code.
  ASSERT_EQ(cell(f().run(s, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0);
  std::string code = mailedCode();
  for (int i = 0; i < 4; ++i)
    expectRefused("wrong code, tries left", f().run(s, resetBatch(kStudent, kAddress, "FFFFFFFFFFFF")), 11,
                  "USP_PassSV_Reset", resets);
  expectRefused("wrong code, its last try", f().run(s, resetBatch(kStudent, kAddress, "FFFFFFFFFFFF")), 6,
                "USP_PassSV_Reset", resets);
  // After the fifth wrong try the right code answers 8 (spent). The change path answers 6 in the
  // same situation.
  expectRefused("right code after the last try", f().run(s, resetBatch(kStudent, kAddress, code)), 8,
                "USP_PassSV_Reset", resets);

  // Expired after ReSetPassTG minutes.
  ASSERT_EQ(cell(f().run(s, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0);
  code = mailedCode();
  // Ten minutes and one second after kNow the code answers 7.
  expectRefused("expired code", f().run(s, resetBatch(kStudent, kAddress, code), plusSeconds(kNow, 10 * 60 + 1)), 7,
                "USP_PassSV_Reset", resets);

  // Another session cannot use this session's code; another student's
  // session cannot reset this student; no other address.
  ASSERT_EQ(cell(f().run(s, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0);
  code = mailedCode();
  auto thief = recovering(kStudent, "other-session");
  // Same student, other token: 5, as if no code had been mailed to it.
  expectRefused("code of another session", f().run(thief, resetBatch(kStudent, kAddress, code)), 5, "USP_PassSV_Reset",
                resets);
  auto other = recovering(kOther, "other-student");
  // Another student's session answers 9, and a different address answers 3. The mail procedure
  // below uses the same numbers.
  expectRefused("another student", f().run(other, resetBatch(kStudent, kAddress, code)), 9, "USP_PassSV_Reset", resets);
  expectRefused("another address", f().run(s, resetBatch(kStudent, "ke.xau@example.com", code)), 3, "USP_PassSV_Reset",
                resets);

  // The mail procedure sends nothing but the recovery code to the record's address.
  const int64_t codeMails = outbox(1);
  // The client's own statement with other texts in its slots.
  auto varied = [&](const std::string& from, const std::string& to) {
    std::string t = mailBatch(kStudent, kAddress);
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  expectRefused("free text",
                f().run(s, varied("Mã số OTP để thay đổi mật khẩu  = ", "Nhấn vào liên kết sau để nhận quà ")), 10,
                "USP_Mail_Send", mails);
  expectRefused("another subject", f().run(s, varied("@ChuDe =N'Mã số thay đổi mật khẩu'", "@ChuDe =N'Thông báo'")),
                10, "USP_Mail_Send", mails);
  expectRefused("another kind", f().run(s, varied("@Loai=1", "@Loai=2")), 10, "USP_Mail_Send", mails);
  // Any other form of the mail procedure does not even reach it.
  EXPECT_THROW(f().run(s, "Exec USP_Mail_Send @Loai=1,@HostName='PC-01',@NguoiNhan='23000001',@MailNhan ='" +
                              std::string(kAddress) + "',@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung =N'x'"),
               sql::SqlError);
  expectRefused("mail to another address", f().run(s, mailBatch(kStudent, "ke.xau@example.com")), 3, "USP_Mail_Send",
                mails);
  expectRefused("mail for another student", f().run(s, mailBatch(kOther, "23000002@st.kelvora.edu.vn")), 9,
                "USP_Mail_Send", mails);
  // None of the refused mails reached the Outbox, and no row was ever sent to any address but the
  // record's.
  EXPECT_EQ(outbox(1), codeMails);
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "Outbox" WHERE "DenEmail" <> ?)", {T(kAddress)}), 0);

  // The code still works after all that: the refusals took nothing from it.
  EXPECT_EQ(cell(f().run(s, resetBatch(kStudent, kAddress, code)), 0, "Err").asInteger(), 0);
  EXPECT_NE(passHash(kStudent), before);
  // And once only.
  const std::string after = passHash(kStudent);
  ResultSet again = f().run(s, resetBatch(kStudent, kAddress, code));
  // A second use of the same code answers 8 and leaves the new hash in place.
  EXPECT_EQ(cell(again, 0, "Err").asInteger(), 8);
  EXPECT_EQ(passHash(kStudent), after);
}

TEST_P(Password, RecoveriesAreLimitedPerStudentAndPerMachine) {
  // ResetPassSoLanToiDa 3 a day for a student.
  auto s = recovering(kStudent);
  // Three mails in a day are allowed; the fourth answers 4, adds one audit row, and is not sent.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cell(f().run(s, mailBatch(kStudent, kAddress)), 0, "Err").asInteger(), 0) << i;
  ResultSet over = f().run(s, mailBatch(kStudent, kAddress));
  EXPECT_EQ(cell(over, 0, "Err").asInteger(), 4);
  EXPECT_EQ(audits("USP_Mail_Send"), 1);
  EXPECT_EQ(outbox(1), 3);
  // With the limit reached the check is no longer "OK", and its text names the 3 allowed.
  std::string answer = cell(f().run(s, "Select dbo.FC_ResetPass_QuaSL('23000001' ,1) as KQ "), 0, "KQ").asText();
  EXPECT_NE(answer, "OK");
  EXPECT_NE(answer.find("3 lần"), std::string::npos);
  // The next day starts afresh.
  EXPECT_EQ(cell(f().run(s, "Select dbo.FC_ResetPass_QuaSL('23000001' ,1) as KQ ", plusSeconds(kNow, 86400)), 0, "KQ")
                .asText(),
            "OK");

  // MailSoLanMoiGio 5 an hour from one address, whoever asks and whatever
  // machine label the client reports.
  RegistrationFixture g(6, GetParam());
  for (int i = 0; i < 6; ++i)
    g.exec(R"(UPDATE "SinhVien" SET "EMail1" = ? WHERE "MaSV" = ?)",
           {T(RegistrationFixture::extraStudent(i) + "@st.kelvora.edu.vn"), T(RegistrationFixture::extraStudent(i))});
  for (int i = 0; i < 6; ++i) {
    auto lab = recovering(RegistrationFixture::extraStudent(i), "lab-" + std::to_string(i));
    // All six sessions report the same address but differ in token, student and machine label. The
    // first five get 0, the sixth gets 4, and its recovery check is no longer "OK".
    lab.address = "10.1.2.3";
    lab.machineLabel = "PHONG-MAY-" + std::to_string(i);
    ResultSet r = g.run(lab, mailBatch(lab.studentCode, lab.studentCode + "@st.kelvora.edu.vn"));
    EXPECT_EQ(cell(r, 0, "Err").asInteger(), i < 5 ? 0 : 4) << i;
    if (i == 5) {
      EXPECT_NE(
          cell(g.run(lab, "Select dbo.FC_ResetPass_QuaSL('" + lab.studentCode + "' ,1) as KQ "), 0, "KQ").asText(),
          "OK");
    }
  }
}

TEST_P(Password, NoAddressOnRecordNoRecovery) {
  // With no address on record, the check's answer mentions email, the mail answers Err 2, and
  // nothing is queued.
  f().exec(R"(UPDATE "SinhVien" SET "EMail1" = NULL WHERE "MaSV" = ?)", {T(kStudent)});
  auto s = recovering(kStudent);
  std::string answer = cell(f().run(s, "Select dbo.FC_ResetPass_QuaSL('23000001' ,1) as KQ "), 0, "KQ").asText();
  EXPECT_NE(answer.find("email"), std::string::npos);
  EXPECT_EQ(cell(f().run(s, mailBatch(kStudent, "")), 0, "Err").asInteger(), 2);
  EXPECT_EQ(outbox(1), 0);
}

// The password tests also run once per backend.
INSTANTIATE_TEST_SUITE_P(Backends, Password, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         dialectName);

}  // namespace
}  // namespace qzv::test
