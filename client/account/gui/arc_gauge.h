#pragma once
// A ring gauge: the arc fills clockwise from the top as the position runs
// from the minimum to the maximum; the remaining share shows in its middle.

#include <QWidget>

namespace qzv::client {

class ArcGauge : public QWidget {
  Q_OBJECT
 public:
  explicit ArcGauge(QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Position() const { return pos_; }
  void setMinValue(int v);
  void setMaxValue(int v);
  void setPosition(int v);
  // Share of the way from minimum to maximum, 0..1.
  double fraction() const;

  QSize sizeHint() const override { return {64, 64}; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int min_ = 0, max_ = 100, pos_ = 0;
};

}  // namespace qzv::client
