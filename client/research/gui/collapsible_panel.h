#pragma once
// The window's collapsible panels: one panel alone in its group, with a
// clickable header. Collapsing either shrinks the group to the header
// (vertical: the "ĐỀ TÀI" groups) or to a 20-pixel strip (sideways: the side
// panel and the pick lists); expanding restores the remembered size.
#include <functional>

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qzv::client::research {

class CollapsiblePanel : public QFrame {
  Q_OBJECT
 public:
  enum class Rule {
    Vertical,   // "ĐỀ TÀI": group height := header on collapse, remembered height on expand
    Sideways,   // pick lists: group width 20 on collapse, `expandedWidth` on expand
    SidePanel,  // " Dữ liệu": sideways, the width remembered in `rememberedSize`
  };
  // `rememberedSize`: the int that keeps the expanded height (Vertical) or
  // width (SidePanel) across collapses, usually a field of ResearchState.
  CollapsiblePanel(const QString& caption, Rule rule, int* rememberedSize, QWidget* parent = nullptr);

  QString caption() const;
  void setCaption(const QString& text);
  // The panel's own content goes here.
  QVBoxLayout* body() const { return body_; }

  bool collapsed() const { return collapsed_; }
  void setCollapsed(bool on);
  void collapse() { setCollapsed(true); }
  void expand() { setCollapsed(false); }

  int expandedWidth = 200;  // Sideways
  static constexpr int kStrip = 20;

 signals:
  void collapsedChanged(bool collapsed);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void apply();

  Rule rule_;
  int* remembered_;
  bool collapsed_ = false;
  QToolButton* header_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* body_ = nullptr;
};

}  // namespace qzv::client::research
