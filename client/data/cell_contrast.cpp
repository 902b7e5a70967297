/*
 * Uses the sRGB luminance formula to choose a text colour. The rule's colour is kept when its
 * ratio is at least 2.0; otherwise black or white is used, with black winning a tie.
 */
#include "client/data/cell_contrast.h"

#include <algorithm>
#include <cmath>

namespace qzv::client {

namespace {
double linear(std::uint8_t v) {
  const double s = v / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}
}  // namespace

double relativeLuminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

double contrastRatio(Rgb a, Rgb b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb readableTextColour(Rgb background, std::optional<Rgb> wanted) {
  if (wanted && contrastRatio(*wanted, background) >= kUnreadableContrast) return *wanted;
  constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
  // Mid grey 128 has a luminance of about 0.216. Black then gives a ratio of about 5.3 and white
  // about 3.9, so black is chosen.
  return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

}  // namespace qzv::client
