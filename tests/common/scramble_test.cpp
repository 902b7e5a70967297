/*
 * Pins the scrambling helpers with known answers: the date string, the 3DES text for a fixed key,
 * vector and day, how its length and content depend on text and date, and the UTF-8 to UTF-16
 * round trip.
 */
#include <gtest/gtest.h>

#include "common/scramble.h"

namespace {

constexpr char kKey[] = "Khoa-bi-mat-cua-may-chu-ung-dung-QZV-2021-0123456789-abcdefghijklmnopqrstuvwxyz";
constexpr char kIv[] = "VecTo-khoi-tao";

TEST(ThoiGianStr, FormsThirteenDigits) {
  struct Case {
    qzv::Date d;
    const char* want;
  } cases[] = {
      {{2023, 7, 15}, "1202310071015"},
      {{2024, 1, 1}, "1202410011001"},
      {{2023, 12, 31}, "1202310121031"},
  };
  // Each expected string reads as 1, the year, then 10 and the two-digit month, then 10 and the
  // two-digit day.
  for (const auto& c : cases) EXPECT_EQ(qzv::ThoiGianStr(c.d), c.want);
}

TEST(MaHoa3DES, KnownAnswers) {
  const qzv::Date day{2023, 7, 15};
  EXPECT_EQ(qzv::MaHoa_3DES_KhoaK("NguoiDungKetNoi-QZV-ABCDEFGHIJKLMNOPQRSTUVWXY", kKey, kIv, day),
            "DzDFA/p6FZnrLhA6mmdY1A+2lQ9UvBsWAljflzWVULkSiQY9cF66auSpz0dxvqh1SWXQtQHwRA+PJBWmu/V4H5HjyeNopuApboRDpT9N6HCn"
            "clNNp2moOmPt");
  EXPECT_EQ(qzv::MaHoa_3DES_KhoaK("MatKhauKetNoi-QZV-0123456789A", kKey, kIv, day),
            "DOhAQ0QdeoA3mRa/W/QsgzsZvL88Yj+wzJzsezlVj5JpJ/yATd9QgA+1/XIcTG/KJYBRY9w0Ji4HUg==");
}

TEST(MaHoa3DES, LengthFollowsTextAndChangesDaily) {
  const std::string user = "NguoiDungKetNoi-QZV-ABCDEFGHIJKLMNOPQRSTUVWXY";
  std::string today = qzv::MaHoa_3DES_KhoaK(user, kKey, kIv, {2024, 2, 28});
  std::string tomorrow = qzv::MaHoa_3DES_KhoaK(user, kKey, kIv, {2024, 2, 29});
  // The size follows the text alone: both days give 120 characters while the content differs, and
  // empty input gives empty output.
  EXPECT_EQ(today.size(), 120u);
  EXPECT_EQ(tomorrow.size(), 120u);
  EXPECT_NE(today, tomorrow);
  EXPECT_EQ(qzv::MaHoa_3DES_KhoaK("", kKey, kIv, {2024, 2, 28}), "");
}

TEST(Utf16, RoundTripsVietnameseAndAstral) {
  const std::string s = "Đại học Kelvora: Thông báo \xF0\x9F\x98\x80";
  std::u16string u = qzv::utf8ToUtf16(s);
  // The text before the emoji takes twenty-seven code units, and the emoji adds two.
  EXPECT_EQ(u.size(), 29u);  // the emoji is a surrogate pair
  EXPECT_EQ(qzv::utf16ToUtf8(u), s);
}

}  // namespace
