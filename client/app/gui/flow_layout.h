#pragma once
// A row of controls that wraps onto further rows when the window is
// narrower than the row, so a long row of buttons never makes the window
// wider than a laptop screen.
#include <QLayout>
#include <QList>

namespace qzv::client {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items within `rect` (or only measures); returns the height used.
  int arrange(const QRect& rect, bool place) const;
  QList<QLayoutItem*> items_;
};

}  // namespace qzv::client
