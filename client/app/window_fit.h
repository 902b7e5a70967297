#pragma once
// Where a window opens: its preferred size, but never larger than the
// screen's free area (the desktop less its panels) less the window's
// frame, and placed inside that area. A desktop without a window manager
// to maximise a window shows it at exactly this size, and a maximised one
// goes back to it when restored.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace qzv::client {

// The frame a window manager adds around a window not yet shown: a title
// bar and thin borders (the real frame is known only once it is shown).
inline constexpr QMargins kFrameAllowance{4, 32, 4, 4};

// The window's geometry (without its frame): `preferred` bounded by
// `available` less `frame`, centred on `available` and inside it.
QRect fittedGeometry(QSize preferred, const QRect& available, const QMargins& frame = kFrameAllowance);

}  // namespace qzv::client
