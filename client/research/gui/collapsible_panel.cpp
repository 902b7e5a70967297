/*
 * Provides a framed panel whose bold tool-button header toggles a body layout. Rule sets how a
 * collapse is sized. Vertical fixes the height and writes it into a caller-owned int before
 * collapsing. Sideways fixes the width at expandedWidth or kStrip. SidePanel bounds the width and,
 * inside a QSplitter, resizes the splitter's first two panes. The optional rememberedSize pointer
 * is read and written by the panel, so its target must outlive it.
 */
#include "client/research/gui/collapsible_panel.h"

#include <QResizeEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qzv::client::research {

CollapsiblePanel::CollapsiblePanel(const QString& caption, Rule rule, int* rememberedSize, QWidget* parent)
    : QFrame(parent), rule_(rule), remembered_(rememberedSize) {
  setFrameShape(QFrame::StyledPanel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  outer->setSpacing(0);
  header_ = new QToolButton;
  header_->setObjectName(QStringLiteral("header"));
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setArrowType(Qt::DownArrow);
  header_->setAutoRaise(true);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header_->setText(caption);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  outer->addWidget(header_);
  content_ = new QWidget;
  body_ = new QVBoxLayout(content_);
  body_->setContentsMargins(2, 2, 2, 2);
  outer->addWidget(content_, 1);
  connect(header_, &QToolButton::clicked, this, [this] { setCollapsed(!collapsed_); });
  // A Vertical panel with a stored height starts fixed at it; without one its height stays free
  // until the first collapse.
  if (rule_ == Rule::Vertical && remembered_) setFixedHeight(*remembered_);
  if (rule_ == Rule::Sideways) setFixedWidth(expandedWidth);
}

QString CollapsiblePanel::caption() const { return header_->text(); }
void CollapsiblePanel::setCaption(const QString& text) { header_->setText(text); }

void CollapsiblePanel::setCollapsed(bool on) {
  // Repeating the current state is a no-op, so the remembered height is not overwritten and
  // collapsedChanged is not emitted twice.
  if (on == collapsed_) return;
  // The vertical groups remember their height before shrinking to the header.
  if (on && rule_ == Rule::Vertical && remembered_) *remembered_ = height();
  collapsed_ = on;
  apply();
  emit collapsedChanged(on);
}

void CollapsiblePanel::apply() {
  content_->setVisible(!collapsed_);
  switch (rule_) {
    case Rule::Vertical:
      header_->setArrowType(collapsed_ ? Qt::RightArrow : Qt::DownArrow);
      // Collapsed, the panel is the header plus 2 px of frame: a 24 px header hint gives 26.
      // Expanded, it uses the remembered height, or 250 without one.
      setFixedHeight(collapsed_ ? header_->sizeHint().height() + 2 : (remembered_ ? *remembered_ : 250));
      break;
    case Rule::Sideways:
    case Rule::SidePanel: {
      header_->setArrowType(collapsed_ ? Qt::RightArrow : Qt::LeftArrow);
      header_->setToolButtonStyle(collapsed_ ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
      const int width = collapsed_ ? kStrip
                                   : (rule_ == Rule::Sideways ? expandedWidth : (remembered_ ? *remembered_ : 300));
      if (rule_ == Rule::Sideways) {
        setFixedWidth(width);
      } else {
        setMinimumWidth(collapsed_ ? kStrip : 0);
        setMaximumWidth(collapsed_ ? kStrip : QWIDGETSIZE_MAX);
        // In the window's splitter the side panel takes its width from it.
        QWidget* w = this;
        while (w->parentWidget() && !qobject_cast<QSplitter*>(w->parentWidget())) w = w->parentWidget();
        if (auto* splitter = qobject_cast<QSplitter*>(w->parentWidget())) {
          QList<int> sizes = splitter->sizes();
          const int i = splitter->indexOf(w);
          // Only the first two panes are resized; their sum is kept. Example: sizes {20, 780},
          // expanding this first pane to 300 gives {300, 500}.
          if (i >= 0 && sizes.size() > 1) {
            const int total = sizes[0] + sizes[1];
            sizes[i] = width;
            sizes[1 - i] = qMax(0, total - width);
            splitter->setSizes(sizes);
          }
        } else {
          resize(width, height());
        }
      }
      break;
    }
  }
}

void CollapsiblePanel::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  // Only expanded widths above 30 px are remembered, so a collapse to the strip never replaces the
  // width restored on expanding.
  if (rule_ == Rule::SidePanel && !collapsed_ && remembered_ && e->size().width() > 30)
    *remembered_ = e->size().width();
}

}  // namespace qzv::client::research
