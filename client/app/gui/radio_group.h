#pragma once
// A captioned group of radio buttons laid out in columns, filled column by
// column (items per column = count / columns, rounded up). ItemIndex is the
// position of the checked item, -1 when none.

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace qzv::client {

class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit RadioGroup(const QString& caption, int columns = 2, QWidget* parent = nullptr);

  void clear();
  void addItem(const QString& text);
  int count() const { return static_cast<int>(buttons_.size()); }
  QString itemText(int index) const;
  QRadioButton* item(int index) const;
  int columns() const { return columns_; }

  int currentIndex() const;
  // Checks an item (or none for -1) without a click.
  void setCurrentIndex(int index);

 signals:
  // The student picked an item.
  void clicked(int index);

 private:
  void relayout();
  int columns_;
  QGridLayout* grid_;
  QButtonGroup* group_;
  QList<QRadioButton*> buttons_;
};

}  // namespace qzv::client
