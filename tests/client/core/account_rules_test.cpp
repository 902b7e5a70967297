// The password windows' statements, checks, key filters and enable rules.
#include <gtest/gtest.h>

#include "client/account/password_change.h"
#include "client/account/password_recovery.h"
#include "qt_print.h"

using namespace qzv::client;

namespace {

// What the student reads, written out here: a changed text fails.
const QString kNewDifferText = QStringLiteral("Mật khẩu mới chưa đúng!");
const QString kNewEmptyText = QStringLiteral("Mật khẩu mới phải khác null!");
const QString kNewSameAsOldText = QStringLiteral("Mật khẩu mới phải khác Mật khẩu cũ!");

TEST(PasswordChangeStatements, AreTheServersTextsWithQuotesDoubled) {
  EXPECT_EQ(passchange::oldPassHash(" Cu'1 "), "Select dbo.FC_MD5('Cu''1') as Pass ");
  EXPECT_EQ(passchange::checkNewPass("21001234", " Moi'2026"),
            "Select dbo.FC_CheckPass('21001234' ,' Moi''2026',2) as KQ ");
  EXPECT_EQ(passchange::storeNewPass("AA:BB", "21001234", "o'an@x.vn", " Moi'2026"),
            "Exec USP_PassSV_Reset @Loai=2,@HostName='AA:BB',@MaSV ='21001234',@EMail ='o''an@x.vn',"
            "@PassNew=' Moi''2026'");
}

// The rules run in a fixed order on trimmed entries: the two new entries must match, then they
// must not be empty, then they must differ from the old one. The first rule that fails gives its
// text. Comparisons are case-sensitive, so old "cu@2026" and new "Cu@2026" pass.
TEST(PasswordChangeChecks, RefuseInOrderOnTrimmedEntries) {
  struct Case {
    const char *oldPass, *new1, *new2;
    // nullopt means the entries are accepted and no refusal is shown.
    std::optional<QString> refusal;
  } cases[] = {
      {"Cu@2026", "Moi@2026", "Moi@2027", kNewDifferText},
      {"Cu@2026", " Moi@2026", "Moi@2026 ", std::nullopt},  // equal once trimmed
      {"Cu@2026", "  ", "", kNewEmptyText},
      {"Cu@2026", "", "x", kNewDifferText},  // differing comes first
      {" Cu@2026", "Cu@2026 ", "Cu@2026", kNewSameAsOldText},
      {"cu@2026", "Cu@2026", "Cu@2026", std::nullopt},  // case counts
  };
  for (const Case& c : cases) {
    // The three entries are joined with '|' so that a failing case names its inputs.
    SCOPED_TRACE(std::string(c.oldPass) + "|" + c.new1 + "|" + c.new2);
    EXPECT_EQ(passchange::newPassRefusal(c.oldPass, c.new1, c.new2), c.refusal);
  }
  // The notice starts with the entered text and joins its lines with carriage returns (\r), not
  // newlines.
  EXPECT_EQ(passchange::weakNewPassNotice("1 Ngắn"),
            "1 Ngắn\rMật khẩu yếu, không đảm bảo an toàn.\rBạn cần có mật khẩu >7 ký tự, không có ký tự dễ đoán!");
}

TEST(RecoveryStatements, AreTheServersTextsWithTheTypedCodeAdded) {
  EXPECT_EQ(recovery::quotaCheck("21001234"), "Select dbo.FC_ResetPass_QuaSL('21001234' ,1) as KQ ");
  EXPECT_EQ(recovery::kNewCode, "Select right(newID(),12) as KQ ");
  // The code and the 10 validity minutes go into the message as given, with no quoting. The tab
  // and the char(13)+char(10) join must appear exactly as written.
  EXPECT_EQ(recovery::mailOneTimeCode("0A1B2C3D4E5F", 10, "AA:BB", "21001234", "an@x.vn"),
            QStringLiteral("Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP để thay đổi mật khẩu  = 0A1B2C3D4E5F'"
                           "+char(13)+char(10)+N'(Mã OTP có hiệu lực trong 10 phút)'Exec USP_Mail_Send @Loai=1,"
                           "@HostName='AA:BB',@NguoiNhan='21001234',@MailNhan ='an@x.vn',"
                           "@ChuDe =N'Mã số thay đổi mật khẩu',@NoiDung = @ND"));
  // The e-mail and the typed one-time code both have their quotes doubled. The code 0A1B'
  // therefore ends as '0A1B''' once the closing quote follows.
  EXPECT_EQ(recovery::resetPass("AA:BB", "21001234", "o'an@x.vn", "0A1B'"),
            "Exec USP_PassSV_Reset @Loai=1,@HostName='AA:BB',@MaSV ='21001234',@EMail ='o''an@x.vn',"
            "@MaOTP='0A1B'''");
  EXPECT_EQ(recovery::sendQuestion("an@x.vn"), "Gửi mã OTP đến Email an@x.vn");
  EXPECT_EQ(recovery::resetQuestion("an@x.vn"), "Cập nhật Mật khẩu và gửi đến an@x.vn");
  // The seconds are spelled out as given, with no conversion to minutes.
  EXPECT_EQ(recovery::remaining(600), "Còn 600 giây");
}

// codeCharAccepted takes 0-9, A-F and backspace. otpCharAccepted also takes 'V' and control code
// 17. Lower-case hex, other letters, space, '-', code 22 and 0x0110 are refused by both.
TEST(RecoveryKeys, TakeUpperCaseHexOnlyAndTheOneTimeBoxAlsoV) {
  struct Case {
    char32_t c;
    bool code, otp;
  } cases[] = {{'0', true, true},   {'9', true, true},   {'A', true, true},     {'F', true, true},
               {'a', false, false}, {'f', false, false}, {'G', false, false},   {'V', false, true},
               {'v', false, false}, {'\b', true, true},  {17, false, true},     {22, false, false},
               {' ', false, false}, {'-', false, false}, {0x0110, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    // Every case value fits in 16 bits, so narrowing it to char16_t keeps it unchanged.
    const QChar ch(static_cast<char16_t>(c.c));
    EXPECT_EQ(recovery::codeCharAccepted(ch), c.code);
    EXPECT_EQ(recovery::otpCharAccepted(ch), c.otp);
  }
}

// A button is offered once the typed text reaches the trimmed code's length minus one. For a
// 12-character code, 11 characters are enough and 10 are not.
TEST(RecoveryButtons, AreOfferedOneCharacterShort) {
  EXPECT_FALSE(recovery::longEnough("0A1B2C3D4E", "0A1B2C3D4E5F"));
  EXPECT_TRUE(recovery::longEnough("0A1B2C3D4E5", "0A1B2C3D4E5F"));
  EXPECT_TRUE(recovery::longEnough("0A1B2C3D4E5", " 0A1B2C3D4E5F "));  // the code trimmed
  // An empty entry against an empty code already counts as long enough.
  EXPECT_TRUE(recovery::longEnough("", ""));
}

}  // namespace
