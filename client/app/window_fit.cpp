/*
 * Places a window by bounding its size to the area less the frame, centring it, then clamping it
 * inside. For example, 2000x1200 on a 1920x1080 area with the default frame gives 1912x1044 at
 * (4,32).
 */
#include "client/app/window_fit.h"

#include <algorithm>

namespace qzv::client {

QRect fittedGeometry(QSize preferred, const QRect& available, const QMargins& frame) {
  const QRect inner = available.marginsRemoved(frame);
  const QSize size = preferred.boundedTo(inner.size()).expandedTo(QSize(1, 1));
  QRect r(QPoint(0, 0), size);
  r.moveCenter(inner.center());
  // Inside the area, the title bar first.
  r.moveLeft(std::max(inner.left(), std::min(r.left(), inner.right() - size.width() + 1)));
  r.moveTop(std::max(inner.top(), std::min(r.top(), inner.bottom() - size.height() + 1)));
  return r;
}

}  // namespace qzv::client
