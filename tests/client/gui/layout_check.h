#pragma once
// What a student cannot read or reach in a window as laid out: a caption,
// button, check box or tab header narrower than its text, or lying outside
// the window where no scroll area brings it into view; a form that scrolls
// sideways; a character no installed font draws (an empty box).
#include <QAbstractButton>
#include <QGlyphRun>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QWidget>

namespace qzv::client::testing {

inline QString describe(const QWidget* c) {
  QString text;
  if (auto* l = qobject_cast<const QLabel*>(c)) text = l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) text = b->text();
  return QStringLiteral("%1 %2 \"%3\"")
      .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(), text.left(40));
}

// The part of `c` a student can bring into view: clipped by every parent
// up to the window, except that a scroll area's content shows whole.
inline QRect reachable(const QWidget* c, const QWidget* window) {
  QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
  for (const QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget()) {
    const QWidget* viewport = p->parentWidget();
    auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (area && area->widget() == p) {
      // Scrolled into view, in as much of it as the view shows.
      r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
      r = QRect(viewport->mapTo(window, QPoint(0, 0)), r.size().boundedTo(viewport->size()));
      p = area;
    }
    r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
  }
  return r & window->rect();
}

inline bool texty(const QWidget* c) {
  if (auto* l = qobject_cast<const QLabel*>(c))
    return !l->wordWrap() && !l->text().trimmed().isEmpty() && l->pixmap().isNull();
  if (auto* t = qobject_cast<const QToolButton*>(c); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
    return false;  // its text is a tool tip
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) return !b->text().trimmed().isEmpty();
  return false;
}

inline QStringList layoutFaults(QWidget* window) {
  QStringList out;
  for (QWidget* c : window->findChildren<QWidget*>()) {
    if (c->window() != window || !c->isVisibleTo(window) || qobject_cast<QTabBar*>(c->parentWidget())) continue;
    if (auto* bar = qobject_cast<QTabBar*>(c)) {
      for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty()) continue;
        const QRect tab = bar->tabRect(i);
        const int need = bar->fontMetrics().horizontalAdvance(bar->tabText(i).trimmed()) + 8;
        if (tab.width() < need || !bar->rect().contains(tab) || reachable(bar, window).width() < bar->width())
          out << QStringLiteral("tab \"%1\" %2 wide, needs %3").arg(bar->tabText(i)).arg(tab.width()).arg(need);
      }
      continue;
    }
    if (auto* l = qobject_cast<QLabel*>(c); l && l->wordWrap() && !l->text().trimmed().isEmpty()) {
      // A wrapped caption needs its longest word across and all its lines down.
      int word = 0;
      for (const QString& w : l->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = qMax(word, l->fontMetrics().horizontalAdvance(w));
      const int m = 2 * l->margin() + l->contentsMargins().left() + l->contentsMargins().right();
      if (l->width() < word + m || l->height() < l->heightForWidth(l->width()))
        out << QStringLiteral("%1 %2x%3 wrapped, needs %4 across, %5 down")
                   .arg(describe(c))
                   .arg(c->width())
                   .arg(c->height())
                   .arg(word + m)
                   .arg(l->heightForWidth(l->width()));
      else if (reachable(c, window).size() != c->size())
        out << describe(c) + QStringLiteral(" out of reach");
      continue;
    }
    if (!texty(c)) continue;
    const QSize need = c->sizeHint();
    if (c->width() < need.width() || c->height() < c->minimumSizeHint().height())
      out << QStringLiteral("%1 %2x%3 < %4x%5")
                 .arg(describe(c))
                 .arg(c->width())
                 .arg(c->height())
                 .arg(need.width())
                 .arg(c->minimumSizeHint().height());
    else if (const QSize seen = reachable(c, window).size();
             seen.width() < qMin(c->width(), need.width()) || seen.height() < qMin(c->height(), need.height()))
      out << describe(c) + QStringLiteral(" out of reach");
  }
  return out;
}

// Every character of `text` is drawn in `font` or one of the fonts it
// falls back to: none comes out as the empty box of a missing glyph.
inline bool drawsEveryCharacter(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns())
    for (quint32 glyph : run.glyphIndexes())
      if (glyph == 0) return false;
  return true;
}

// Buttons, labels and tab headers with a character no font draws.
inline QStringList missingGlyphs(QWidget* window) {
  QStringList out;
  for (QWidget* c : window->findChildren<QWidget*>()) {
    if (c->window() != window || !c->isVisibleTo(window)) continue;
    QStringList texts;
    if (auto* l = qobject_cast<QLabel*>(c); l && l->textFormat() != Qt::RichText) texts << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c)) texts << b->text();
    if (auto* bar = qobject_cast<QTabBar*>(c))
      for (int i = 0; i < bar->count(); ++i) texts << bar->tabText(i);
    for (const QString& t : texts)
      if (!t.isEmpty() && !drawsEveryCharacter(t, c->font()))
        out << describe(c) + QStringLiteral(" draws an empty box for a character of \"") + t + QLatin1Char('"');
  }
  return out;
}

// Scroll areas (forms, not data grids) whose content is wider than they
// are: the student would scroll sideways to read a line.
inline QStringList sidewaysScrolling(QWidget* window) {
  QStringList out;
  for (QScrollArea* a : window->findChildren<QScrollArea*>()) {
    if (a->window() != window || !a->isVisibleTo(window) || !a->widget()) continue;
    if (const int by = a->horizontalScrollBar()->maximum(); by > 0)
      out << QStringLiteral("%1 scrolls sideways by %2 (content %3 wide, view %4)")
                 .arg(describe(a))
                 .arg(by)
                 .arg(a->widget()->width())
                 .arg(a->viewport()->width());
  }
  return out;
}

// Calls `check` with every page of every tab control shown in turn, nested
// ones included.
template <typename Check>
void forEveryTab(QWidget* root, const Check& check, const QString& path = {}) {
  QList<QTabWidget*> top;
  for (QTabWidget* t : root->findChildren<QTabWidget*>()) {
    if (t->window() != root->window() || !t->isVisibleTo(root->window())) continue;
    QWidget* p = t->parentWidget();
    while (p && p != root && !qobject_cast<QTabWidget*>(p)) p = p->parentWidget();
    if (p == root || p == nullptr) top << t;
  }
  if (top.isEmpty()) {
    check(path);
    return;
  }
  for (QTabWidget* t : top) {
    for (int i = 0; i < t->count(); ++i) {
      if (!t->isTabVisible(i)) continue;
      t->setCurrentIndex(i);
      forEveryTab(t->widget(i), check, path + QLatin1Char('/') + t->tabText(i));
    }
  }
}

}  // namespace qzv::client::testing
