/*
 * Draws a ring gauge whose arc grows clockwise from twelve o'clock as the position moves from
 * minimum to maximum, with the remaining share as a rounded percentage in its middle. Each setter
 * repaints, and painting reads progress only through fraction().
 */
#include "client/account/gui/arc_gauge.h"

#include <algorithm>

#include <QPainter>

namespace qzv::client {

ArcGauge::ArcGauge(QWidget* parent) : QWidget(parent) {
  setMinimumSize(48, 48);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ArcGauge::setMinValue(int v) {
  min_ = v;
  update();
}

void ArcGauge::setMaxValue(int v) {
  max_ = v;
  update();
}

void ArcGauge::setPosition(int v) {
  pos_ = v;
  update();
}

double ArcGauge::fraction() const {
  // A range whose maximum is not above its minimum reads as no progress, so there is never a
  // division by zero or by a negative span.
  if (max_ <= min_) return 0;
  return std::clamp(static_cast<double>(pos_ - min_) / (max_ - min_), 0.0, 1.0);
}

void ArcGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height());
  const int pen = std::max(4, side / 8);
  // The ring is inset by half the pen width so the whole stroke stays inside the centred square;
  // with side 64 the pen is 8 and the ring 56 across.
  const QRectF ring((width() - side) / 2.0 + pen / 2.0, (height() - side) / 2.0 + pen / 2.0, side - pen, side - pen);

  // Track, then the elapsed share over it (Qt angles: 1/16 degree,
  // counter-clockwise from three o'clock; negative spans run clockwise).
  p.setPen(QPen(QColor(0xdd, 0xe3, 0xea), pen, Qt::SolidLine, Qt::FlatCap));
  p.drawArc(ring, 0, 360 * 16);
  const double f = fraction();
  const QColor fill = f < 0.75  ? QColor(0x1e, 0x88, 0xe5)
                      : f < 1.0 ? QColor(0xf5, 0x7c, 0x00)
                                : QColor(0xd3, 0x2f, 0x2f);
  if (f > 0) {
    p.setPen(QPen(fill, pen, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(ring, 90 * 16, -static_cast<int>(f * 360 * 16));
  }

  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(std::max(8, side / 4));
  p.setFont(font);
  p.setPen(palette().color(QPalette::WindowText));
  // Shows the remaining share rounded to nearest: f of 0.333 gives 66.7 plus 0.5, truncated to
  // 67%.
  p.drawText(rect(), Qt::AlignCenter, QString::number(static_cast<int>((1.0 - f) * 100 + 0.5)) + QLatin1Char('%'));
}

}  // namespace qzv::client
