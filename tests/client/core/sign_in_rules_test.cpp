/*
 * Checks the pure sign-in and session helpers against fixed examples: the date-of-birth and
 * password-answer rules, the exact statement texts sent to the server, the choice of host for the
 * server connection, the inclusive registration window, and the notice, caption and expiry texts
 * the windows show. Each test builds its inputs in place and compares results with EXPECT_EQ, so
 * no server, window or clock is involved. Table-driven cases stream their inputs into the failure
 * message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "client/account/sign_in_rules.h"
#include "client/app/session_rules.h"
#include "client/app/statements.h"
#include "client/build_settings.h"
#include "qt_print.h"

using namespace qzv::client;

namespace {

// One comparison: the text as typed into the field, the text held on the server, and whether the
// helper must call them equal.
struct DateCase {
  const char* typed;
  const char* stored;
  bool matches;
};

// The cases show that the helper compares day, month and year as fixed-position substrings after
// trimming. "5/9/2004" shifts every position, so it fails. A dash where the slash stands passes,
// because separator positions are not read. An empty mask of spaces and slashes never equals a
// real date.
TEST(DateOfBirth, ComparesDayMonthAndYearAsTexts) {
  const DateCase cases[] = {
      {"05/09/2004", "05/09/2004", true},
      {" 05/09/2004 ", "05/09/2004", true},  // both sides trimmed
      {"05/09/2004", "5/9/2004", false},     // no date arithmetic
      {"05/09/2004", "05/09/2005", false},
      {"05/09/2004", "06/09/2004", false},
      {"05/09/2004", "05/10/2004", false},
      {"05/09/2004", "05-09-2004", true},    // separators are not compared
      {"05/09/2004", "05/09/2004 00:00:00", true},  // only characters 7-10 of the year
      {"05/09/04", "05/09/2004", false},
      {"  /  /    ", "05/09/2004", false},   // an empty masked edit
  };
  // Streaming both texts into the message makes a failing row identifiable among the ten.
  for (const DateCase& c : cases)
    EXPECT_EQ(signin::dateOfBirthMatches(QString::fromUtf8(c.typed), QString::fromUtf8(c.stored)), c.matches)
        << c.typed << " vs " << c.stored;
}

// Only the first two characters decide. "99" alone passes, while a single "9", an empty answer or
// any other start fails.
TEST(PasswordStrength, OnlyAnAnswerBeginningWith99IsAcceptable) {
  EXPECT_TRUE(signin::strongEnough("99"));
  EXPECT_TRUE(signin::strongEnough("99 Mật khẩu tốt"));
  EXPECT_FALSE(signin::strongEnough("9"));
  // Unlike the date rule, nothing is trimmed here, so a leading space makes the first character a
  // space.
  EXPECT_FALSE(signin::strongEnough(" 99"));
  EXPECT_FALSE(signin::strongEnough("1 Mật khẩu quá ngắn"));
  EXPECT_FALSE(signin::strongEnough(""));
}

// Each helper must return the server's text exactly, including spaces and trailing blanks, so a
// single changed space in a helper fails here.
TEST(SignInStatements, AreTheServersTextsWithQuotesDoubled) {
  EXPECT_EQ(signin::studentRecord("21001234"), "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21001234')");
  EXPECT_EQ(signin::logOff(501), "Exec SP_SVDK_LogOff 501");
  EXPECT_EQ(signin::passNull("21001234"), "Select dbo.FC_MD5('21001234') as PassNull ");
  // The quote inside the password becomes two quotes within its literal; the code is passed
  // through as it is.
  EXPECT_EQ(signin::passwordHashes("a'b", "21001234"),
            "Select dbo.FC_MD5('a''b') as Pass,dbo.FC_MD5('21001234') as PassMaSV  ");
  // Text with a quote, a parenthesis and a further statement stays inside one literal because its
  // quote is doubled. The leading space is kept, so this helper does not trim.
  EXPECT_EQ(signin::checkPass("21001234", " x'); drop table SinhVien--"),
            "Select dbo.FC_CheckPass('21001234' ,' x''); drop table SinhVien--',1) as KQ ");
  EXPECT_EQ(signin::sessionRowInsert(12, "21001234"), "Exec SP_SnapClient_Connect_SVDK_Insert 12,'21001234'");
  EXPECT_EQ(signin::logOn("21001234"), "Exec SP_SVDK_LogOn '21001234'");
  EXPECT_EQ(signin::unknownCode("2100"), "Mã sinh viên 2100 không tồn tại!");
  // Notice lines are joined with carriage returns; screenLines below turns them into newlines for
  // display.
  EXPECT_EQ(signin::weakPasswordNotice("KQ"),
            "KQ\rMật khẩu yếu, không đảm bảo an toàn.\rBạn cần nên đổi mật khẩu trước khi sử dụng!");
}

// These also compare exactly. programme appends its optional second argument after a comma, and
// the version check wraps the version and fixed build text in an N'…' literal.
TEST(ListStatements, AreTheServersTexts) {
  EXPECT_EQ(sql::majors("21001234"), "Select * From dbo.FC_NganhSinhVien('21001234') ");
  EXPECT_EQ(sql::programme("21001234"), "Exec SP_MaSV_CTDT '21001234'");
  EXPECT_EQ(sql::programme("21001234", 1), "Exec SP_MaSV_CTDT '21001234',1");
  EXPECT_EQ(sql::registeredList("21001234"),
            "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' "
            "when TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK ('21001234')");
  EXPECT_EQ(sql::results("21001234", "1", "2023"), "Select * From FC_SVDK_KetQua('21001234',1,2023)");
  EXPECT_EQ(sql::reExaminations("21001234", "2", "2022"), "Select * From FC_DangKyThiLai('21001234',2,2022)");
  EXPECT_EQ(sql::newVersionCheck("V1.0.1.5"),
            "Exec NewVersion_Client_SVDK N'V1.0.1.5 @ Đăng ký thi điểm D (04/01/2023)'");
  EXPECT_EQ(sql::connectLogOut(77), "Exec SP_SnapClient_Connect_SVDK_LogOut 77");
}

// Only an exact match with the build's server machine name gives loopback. Any other name,
// including one that differs only in case or by a trailing character, gets the configured address.
// The port is the build's port either way.
TEST(ServerConnection, TheServersOwnMachineUsesLoopbackOthersTheFixedAddress) {
  const QString server = QString::fromUtf8(qzv::build::kServerMachine);
  EXPECT_EQ(serverConnection(server).host, "127.0.0.1");
  EXPECT_EQ(serverConnection(server).port, qzv::build::kServerPort);
  // Exact, case-sensitive.
  EXPECT_EQ(serverConnection(server.toUpper()).host, QString::fromUtf8(qzv::build::kServerAddress));
  EXPECT_EQ(serverConnection(server + "x").host, QString::fromUtf8(qzv::build::kServerAddress));
  EXPECT_EQ(serverConnection("pc-01").port, qzv::build::kServerPort);
}

// Both ends count as open: a time equal to start or end passes, and one second outside either end
// fails. An invalid start or an invalid current time closes the window.
TEST(RegistrationWindow, IncludesBothEndsAndIsClosedWithoutDates) {
  const QDateTime start(QDate(2023, 8, 1), QTime(7, 0));
  const QDateTime end(QDate(2023, 8, 15), QTime(17, 0));
  EXPECT_TRUE(windowOpen(start, end, start));
  EXPECT_TRUE(windowOpen(start, end, end));
  EXPECT_FALSE(windowOpen(start, end, start.addSecs(-1)));
  EXPECT_FALSE(windowOpen(start, end, end.addSecs(1)));
  EXPECT_FALSE(windowOpen(QDateTime(), end, start));
  EXPECT_FALSE(windowOpen(start, end, QDateTime()));
}

// The notice built at creation carries a contact line with a number. The one built at show time
// leaves that spot blank, which is why the double space appears in the endsWith text.
TEST(SessionTexts, NoticesCaptionAndExpiry) {
  EXPECT_EQ(connectNoticeAtCreate(),
            "1. PC sai thời gian: Cập nhật lại ngày tháng\r2. Server không chạy: Báo quản trị mạng\r"
            "3. Đã thay đổi phiên bản: Cập nhật phiên bản mới\rLiên hệ tác giả: 0900.11.22.33 để được tư vấn!!!");
  EXPECT_TRUE(connectNoticeAtShow().endsWith("\rLiên hệ tác giả  để được tư vấn!!!"));
  EXPECT_EQ(mainWindowCaption("0A1B"),
            "Phần mềm Đăng ký học phần của Sinh viên Trường Đại học Kelvora (15/07/2023)MAC:0A1B");
  EXPECT_EQ(expiryText(30),
            "Mỗi lần chạy chương trình chỉ cho phép tối đa 30 phút.\rThời gian lần này đã hết, vui lòng chạy lại "
            "(nếu cần)!");
  // Each of \r, \r\n and \n becomes a single \n, so a \r\n pair does not leave an empty line.
  EXPECT_EQ(screenLines("a\rb\r\nc\nd"), "a\nb\nc\nd");
}

}  // namespace
