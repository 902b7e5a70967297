// Text colours that stay readable on the colours the grid rules paint.
#include <gtest/gtest.h>

#include "client/data/cell_contrast.h"

using namespace qzv::client;

namespace {

// Pure black, white and red. Black on white gives the largest possible contrast ratio, 21.
constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0};

// A wanted text colour is kept only when it reads well on the background. Otherwise, or when none
// is wanted, the answer is black or white by the background's luminance. Red on money green is
// kept, but red on red becomes black.
TEST(CellContrast, TextFollowsTheBackgroundsLuminance) {
  struct Case {
    const char* what;
    Rgb background;
    std::optional<Rgb> wanted;
    Rgb expected;
  };
  const Case cases[] = {
      {"navy selection", {0, 0, 128}, std::nullopt, kWhite},
      {"black asked on navy is unreadable", {0, 0, 128}, kBlack, kWhite},
      {"money green", {192, 220, 192}, std::nullopt, kBlack},
      {"grey (passed course)", {128, 128, 128}, std::nullopt, kBlack},
      {"red (cancelled)", {255, 0, 0}, std::nullopt, kBlack},
      {"fuchsia (requirement not met)", {255, 0, 255}, std::nullopt, kBlack},
      {"yellow", {255, 255, 0}, std::nullopt, kBlack},
      {"aqua", {0, 255, 255}, std::nullopt, kBlack},
      {"sky blue", {166, 202, 240}, std::nullopt, kBlack},
      {"a dark text colour of its own", {64, 64, 64}, std::nullopt, kWhite},
      {"red textbook text on money green is kept", {192, 220, 192}, kRed, kRed},
      {"red text on red is not", {255, 0, 0}, kRed, kBlack},
      {"white asked on yellow is not", {255, 255, 0}, kWhite, kBlack},
  };
  for (const Case& c : cases) EXPECT_EQ(readableTextColour(c.background, c.wanted), c.expected) << c.what;
}

// The ratio does not depend on argument order: it is 21 for black against white and 1 for a colour
// against itself. Navy's luminance of about 0.0156 is why white text is chosen on it.
TEST(CellContrast, RatioIsSymmetricAndSpansOneToTwentyOne) {
  EXPECT_DOUBLE_EQ(contrastRatio(kBlack, kWhite), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatio(kWhite, kBlack), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatio(kRed, kRed), 1.0);
  EXPECT_NEAR(relativeLuminance({0, 0, 128}), 0.0156, 0.0005);
}

}  // namespace
