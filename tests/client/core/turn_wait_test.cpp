// The sign-in's waiting display: the waits in words and what it shows when.
#include <gtest/gtest.h>

#include "client/account/turn_wait.h"
#include "qt_print.h"

using namespace qzv::client;
using namespace qzv::client::turnwait;

namespace {

// waited gives bare seconds below a minute and minutes plus seconds above, and a negative count
// reads as zero. expected is empty for zero or less and has its own text below 60 000 ms. It
// rounds to the nearest minute, half up: 89 999 ms is 1.49 min and gives 1, while 90 000 ms gives
// 2. From 60 minutes it switches to hours.
TEST(TurnWaitTexts, WaitsInWords) {
  const std::pair<qint64, const char*> waitedCases[] = {
      {0, "Đã chờ 0 giây"}, {59, "Đã chờ 59 giây"}, {60, "Đã chờ 1 phút 0 giây"}, {125, "Đã chờ 2 phút 5 giây"},
      {-3, "Đã chờ 0 giây"}};
  for (const auto& [s, text] : waitedCases) EXPECT_EQ(waited(s), QString::fromUtf8(text)) << s;

  const std::pair<qint64, const char*> expectedCases[] = {
      {0, ""},  // unknown
      {-5, ""},
      {1, "dưới 1 phút"},
      {59'999, "dưới 1 phút"},
      {60'000, "khoảng 1 phút"},
      {89'999, "khoảng 1 phút"},
      {90'000, "khoảng 2 phút"},  // to the nearest minute
      {125'000, "khoảng 2 phút"},
      {59 * 60'000, "khoảng 59 phút"},
      {60 * 60'000, "khoảng 1 giờ"},
      {65 * 60'000, "khoảng 1 giờ 5 phút"},
      {2'147'483'647, "khoảng 596 giờ 31 phút"},  // the largest the server can send
  };
  for (const auto& [ms, text] : expectedCases) EXPECT_EQ(expected(ms), QString::fromUtf8(text)) << ms;

  // standing joins position and expected wait with a middle dot, leaving out a part whose value is
  // zero; both zero gives empty text.
  EXPECT_EQ(standing({123, 120'000}), QStringLiteral("Vị trí: 123 · Dự kiến: khoảng 2 phút"));
  EXPECT_EQ(standing({123, 0}), QStringLiteral("Vị trí: 123"));
  EXPECT_EQ(standing({0, 30'000}), QStringLiteral("Dự kiến: dưới 1 phút"));
  EXPECT_EQ(standing({0, 0}), QString());
}

// WaitState stays hidden until kShowAfterMs has elapsed or a turn arrives. After that its text is
// a fixed prefix, the elapsed wait in whole seconds (12 400 ms reads 12) and the latest standing.
TEST(TurnWaitState, ShowsOnTheServersWordOrAfterAMomentThenFollowsTheWait) {
  WaitState quiet;
  quiet.elapsed(kShowAfterMs - 1);
  EXPECT_FALSE(quiet.shown()) << "an answer that comes at once shows nothing";
  quiet.elapsed(kShowAfterMs);
  EXPECT_TRUE(quiet.shown());
  EXPECT_EQ(quiet.text(), QStringLiteral("Đang chờ đến lượt kiểm tra mật khẩu… Đã chờ 0 giây"));

  WaitState told;
  told.turn({40, 150'000});
  EXPECT_TRUE(told.shown()) << "the server's first word shows the wait at once";
  told.elapsed(12'400);
  EXPECT_EQ(told.text(),
            QStringLiteral("Đang chờ đến lượt kiểm tra mật khẩu… Đã chờ 12 giây · Vị trí: 40 · Dự kiến: khoảng 3 phút"));
  // The latest word replaces the earlier one, also when it knows less.
  told.turn({1, 0});
  told.elapsed(75'000);
  EXPECT_EQ(told.text(), QStringLiteral("Đang chờ đến lượt kiểm tra mật khẩu… Đã chờ 1 phút 15 giây · Vị trí: 1"));
}

}  // namespace
