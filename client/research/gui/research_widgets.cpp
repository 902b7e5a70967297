/*
 * Implements the small pieces the research tabs share. Grid painting sets the check-box columns
 * and a colour rule that depends only on row number and cell state. The pointer guard is an event
 * filter, parented to its button, that sets state.Mouse on enter and clears it on leave. A drag
 * carries makeDragData(kind) as a copy. FieldCodeBox is a read-only line edit that accepts every
 * drag and only signals the drop.
 */
#include "client/research/gui/research_widgets.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QPushButton>

#include "client/data/gui/data_grid.h"
#include "client/research/rules.h"

namespace qzv::client::research {
namespace {

class PointerGuard : public QObject {
 public:
  PointerGuard(QObject* parent, ResearchState& state) : QObject(parent), state_(state) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Enter) state_.Mouse = true;
    if (e->type() == QEvent::Leave) state_.Mouse = false;
    // The filter only watches: every event is passed on, so the button still receives its enter,
    // leave and click events.
    return QObject::eventFilter(o, e);
  }

 private:
  ResearchState& state_;
};

}  // namespace

void paintResearchGrid(DataGrid* grid, const QStringList& checkBoxFields) {
  grid->setCheckBoxFields(checkBoxFields);
  grid->setColourRule([](const RecordView&, int recNo, int, CellState state) { return researchCellColour(recNo, state); });
}

void guardButton(QPushButton* button, ResearchState& state) {
  // The filter is parented to the button, so it is deleted together with the button.
  button->installEventFilter(new PointerGuard(button, state));
}

void startResearchDrag(QWidget* source, DragSource kind) {
  auto* drag = new QDrag(source);
  drag->setMimeData(makeDragData(kind));
  drag->exec(Qt::CopyAction);
}

FieldCodeBox::FieldCodeBox(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setAcceptDrops(true);
}

void FieldCodeBox::dragEnterEvent(QDragEnterEvent* e) { e->acceptProposedAction(); }
void FieldCodeBox::dragMoveEvent(QDragMoveEvent* e) { e->acceptProposedAction(); }
void FieldCodeBox::dropEvent(QDropEvent* e) {
  e->acceptProposedAction();
  // No check on the drag is made here; the receiving tab decides from state.BeginDrags.
  emit dropped();
}

}  // namespace qzv::client::research
