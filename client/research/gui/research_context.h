#pragma once
// What the research window hands to each of its work tabs ("Đăng ký",
// "Thuyết minh", "Nghiệm thu"), and what a work tab offers the window.
//
// The window owns everything here and outlives its tabs; the state outlives
// the window. Tabs build their own controls and lists, and use these for
// what the window shares: the scratch query, the notices, the people found
// in the side panel, the open registrations, the file operations, the
// collapsible panels and the grid painting.
#include <functional>

#include <QString>
#include <QStringList>

#include "client/app/seams.h"
#include "client/data/data_service.h"
#include "client/data/remote_dataset.h"
#include "client/research/attachments.h"
#include "client/research/research_state.h"

class QPushButton;
class QWidget;

namespace qzv::client {
class DataGrid;
class VideoViewer;
}  // namespace qzv::client

namespace qzv::client::research {

class CollapsiblePanel;
class WorkForm;

struct ResearchContext {
  DataService& data;
  Dialogs& dialogs;
  Shell* shell = nullptr;
  ResearchState& state;

  RemoteDataset& Q;          // scratch query: every Exec and look-up
  RemoteDataset& TThongBao;  // research notices; current row = shown notice
  RemoteDataset& TSinhVien;  // people search results (current row = picked person)
  RemoteDataset& TDangKy2;   // registrations without a proposal (pick list "ĐĂNG KÝ:")

  // Read from the student record each time a statement is built.
  std::function<QString()> MaSV;
  std::function<QString()> HoTen;

  // Upload/download of attachments, templates, regulations, the notice.
  Attachments& files;

  // The pointer guard: the button sets state.Mouse while the pointer is over
  // it. Use with Attachments' `guarded` = true.
  std::function<void(QPushButton*)> guardButton;

  // Guidance videos and the user guide (document number, kind, button).
  std::function<void(int, int, QPushButton*)> video;

  // Stripes, navy selection and the check-box columns of a research grid.
  std::function<void(DataGrid*, const QStringList& checkBoxFields)> paintGrid;

  // Starts a drag from `source` (a grid, a code box, a tree); tests
  // replace it, since a real drag waits for the drop.
  std::function<void(QWidget* source, DragSource kind)> startDrag;

  // Closes the research window (the footers' close buttons).
  std::function<void()> closeWindow;

  // Runs `fn`; an error it raises goes to the program's error display.
  std::function<void(const std::function<void()>&)> guarded;
};

// A work tab as the window sees it. A tab that is a QWidget and its own
// page() is owned by the window's page control; any other is deleted by
// the window.
class WorkTab {
 public:
  virtual ~WorkTab() = default;
  // The tab's page (the window puts it under its tab title).
  virtual QWidget* page() = 0;
  // Reopens the tab's lists: the show handler's step 7 and the research
  // page shown again. The window reloads "Đăng ký" first (it opens
  // TDangKy2), then the others in tab order.
  virtual void reload() = 0;
  // PassOK turned yes (the first show): re-run the enabling rules.
  virtual void passOKChanged() {}
  // TDangKy2 was reopened after a new registration or a withdrawal (not
  // on reload); hasRows tells whether it has any row.
  virtual void openRegistrationsChanged(bool hasRows) { (void)hasRows; }
  // The tab's form, whose typing is dealt with before the window goes
  // away; none when the tab has no form.
  virtual WorkForm* typingForm() { return nullptr; }
};

// Builds a work tab (what the window calls at the marked place).
using WorkTabFactory = std::function<WorkTab*(ResearchContext&, QWidget* parent)>;

}  // namespace qzv::client::research
