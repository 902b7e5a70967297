#pragma once
// Small pieces the research tabs share: the grid painting, the pointer
// guard of the file buttons, and starting a drag.
#include <QLineEdit>
#include <QStringList>

#include "client/research/research_state.h"

class QPushButton;
class QWidget;

namespace qzv::client {
class DataGrid;
}

namespace qzv::client::research {

// Navy for a cell drawn just selected, money green for odd rows, the named
// yes/no columns as check boxes.
void paintResearchGrid(DataGrid* grid, const QStringList& checkBoxFields);

// `button` sets state.Mouse while the pointer is over it.
void guardButton(QPushButton* button, ResearchState& state);

// Starts a drag of `kind` from `source` (blocks until it is dropped).
void startResearchDrag(QWidget* source, DragSource kind);

// A code box that accepts any drag; what a drop does is the tab's
// business (it reads BeginDrags and the picked codes).
class FieldCodeBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit FieldCodeBox(QWidget* parent = nullptr);

 signals:
  void dropped();

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};

}  // namespace qzv::client::research
