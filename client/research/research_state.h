#pragma once
// What the research window shares across its tabs and keeps from one
// opening of the window to the next (the picked codes, the drag kind, the
// panels' sizes), and how a drag inside the window says where it started.
//
// A drag carries no data of its own: the drop reads the picked codes here
// and the current rows of the window's lists. It only tells the target its
// source kind (a grid, a code box, a tree), through the MIME type below.
#include <optional>

#include <QString>

class QMimeData;

namespace qzv::client::research {

struct ResearchState {
  // Yes once the window's show handler ran; the tab loaders and every
  // button-enabling rule of the window require it.
  bool PassOK = false;
  // The pointer is over one of the guarded file buttons: their click acts
  // only then, so that the Enter key does nothing.
  bool Mouse = false;
  // Kind of the drag last started ("DanhMucID", "LinhVucID", "CSThamGia").
  QString BeginDrags;
  // Codes picked last in the side panel's catalogue (at most 8 characters)
  // and fields of science (at most 3).
  QString DanhMucID;
  QString LinhVucID;
  // Heights of the three "ĐỀ TÀI" groups before their panel collapsed
  // (acceptance, proposal and registration tab), and the side panel's last
  // width over 30 pixels.
  int CategoryPanel3Height = 231;
  int CategoryPanel4Height = 273;
  int CategoryPanel5Height = 249;
  int CategoryPanelGroup2Width = 330;
};

// The drag kinds BeginDrags holds.
inline const QString kDragDanhMucID = QStringLiteral("DanhMucID");
inline const QString kDragLinhVucID = QStringLiteral("LinhVucID");
inline const QString kDragCSThamGia = QStringLiteral("CSThamGia");

// Where a drag started: participants grids accept only drags from a grid.
enum class DragSource { Grid, CodeBox, Tree };

inline const QString kDragMimeType = QStringLiteral("application/x-qzv-research-drag");

// The payload of a research drag: its source kind only. The caller owns the
// answer until it hands it to a QDrag.
QMimeData* makeDragData(DragSource source);
// The source kind of a research drag; nullopt for anything else (a drag
// from outside the window, a file, a text).
std::optional<DragSource> dragSourceOf(const QMimeData* data);

}  // namespace qzv::client::research
