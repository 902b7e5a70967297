// Money grouped as Vietnamese readers write it, and the size a student's
// photo is sent at.
#include <gtest/gtest.h>

#include <limits>

#include "../core/qt_print.h"
#include "client/data/money_text.h"
#include "client/files/photo_size.h"

using namespace qzv::client;
using qzv::Value;

namespace {

TEST(MoneyText, ThousandsGroupedWithDots) {
  struct Case {
    Value v;
    const char* expected;
  };
  const Case cases[] = {
      {Value::integer(1350000), "1.350.000"},
      {Value::integer(0), "0"},
      {Value::integer(999), "999"},
      {Value::integer(1000), "1.000"},
      {Value::integer(-2500000), "-2.500.000"},
      {Value::integer(std::numeric_limits<int64_t>::min()), "-9.223.372.036.854.775.808"},
      {Value::real(1350000.0), "1.350.000"},
      {Value::real(1234.5), "1.234,5"},
      {Value::real(1234.567), "1.234,57"},
      {Value::real(-0.001), "0"},
      {Value::text("480000"), "480.000"},
      {Value::text("miễn"), "miễn"},
      {Value::null(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(moneyText(c.v), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(PhotoUploadSize, FitsThePrintedSizeKeepingTheAspectNeverEnlarging) {
  using files::photoUploadSize;
  struct Case {
    QSize picture, expected;
  };
  const Case cases[] = {
      {{3000, 4000}, {472, 629}},   // a phone portrait: width bound
      {{4000, 3000}, {472, 354}},   // landscape
      {{1200, 2700}, {315, 709}},   // tall: height bound
      {{944, 1418}, {472, 709}},    // exactly twice the print
      {{472, 709}, {472, 709}},     // already the print
      {{300, 400}, {300, 400}},     // smaller: kept
      {{500, 100}, {472, 94}},      // only one side too large
      {{20000, 10}, {472, 1}},      // a sliver keeps a pixel
      {{0, 0}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(photoUploadSize(c.picture), c.expected) << c.picture.width() << "x" << c.picture.height();
  EXPECT_EQ(files::kPrintedPhotoPixels, QSize(472, 709)) << "4 x 6 cm at 300 dpi";
}

}  // namespace
