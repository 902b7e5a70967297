#pragma once
// Text that stays readable on whatever background a grid rule paints: the
// text colour follows the background's luminance (as the web's contrast
// rules measure it), so a dark highlight gets white text.

#include <optional>

#include "client/data/cell_state.h"

namespace qzv::client {

// Relative luminance, 0 (black) .. 1 (white), of an sRGB colour.
double relativeLuminance(Rgb c);
// (lighter + 0.05) / (darker + 0.05): 1 .. 21.
double contrastRatio(Rgb a, Rgb b);

// Below this ratio a text colour cannot be read on its background.
inline constexpr double kUnreadableContrast = 2.0;

// The text colour for `background`: the rule's own colour when it has one
// that can still be read there, otherwise black or white, whichever stands
// out more.
Rgb readableTextColour(Rgb background, std::optional<Rgb> wanted = std::nullopt);

}  // namespace qzv::client
