/*
 * A group box of radio buttons in a grid, filled in column-major order. They sit in an exclusive
 * QButtonGroup whose ids equal their positions, so the checked id doubles as the current index.
 * Adding a button lays the whole grid out again.
 */
#include "client/app/gui/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace qzv::client {

RadioGroup::RadioGroup(const QString& caption, int columns, QWidget* parent)
    : QGroupBox(caption, parent), columns_(std::max(1, columns)) {
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(6, 2, 6, 2);
  grid_->setHorizontalSpacing(16);
  grid_->setVerticalSpacing(0);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

void RadioGroup::clear() {
  // Each button leaves the group before it is deleted; after clear, ids count from 0 again.
  for (QRadioButton* b : buttons_) {
    group_->removeButton(b);
    delete b;
  }
  buttons_.clear();
}

void RadioGroup::addItem(const QString& text) {
  auto* b = new QRadioButton(text, this);
  b->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(buttons_.size()));
  group_->addButton(b, static_cast<int>(buttons_.size()));
  buttons_ << b;
  relayout();
  // Added to a group already on screen: shown now, not at the next event.
  b->show();
}

void RadioGroup::relayout() {
  const int n = count();
  // The rows per column are rounded up. For 5 buttons in 2 columns this gives 3, so buttons 0 to 2
  // fill the first column and 3 to 4 the second.
  const int perColumn = (n + columns_ - 1) / columns_;
  for (int i = 0; i < n; ++i) {
    grid_->removeWidget(buttons_[i]);
    grid_->addWidget(buttons_[i], i % perColumn, i / perColumn);
  }
}

QString RadioGroup::itemText(int index) const {
  return index >= 0 && index < count() ? buttons_[index]->text() : QString();
}

QRadioButton* RadioGroup::item(int index) const { return index >= 0 && index < count() ? buttons_[index] : nullptr; }

// Returns -1 when no button is checked.
int RadioGroup::currentIndex() const { return group_->checkedId(); }

void RadioGroup::setCurrentIndex(int index) {
  if (index >= 0 && index < count()) {
    buttons_[index]->setChecked(true);
    return;
  }
  // An exclusive group will not uncheck its last button by itself.
  group_->setExclusive(false);
  for (QRadioButton* b : buttons_) b->setChecked(false);
  group_->setExclusive(true);
}

}  // namespace qzv::client
