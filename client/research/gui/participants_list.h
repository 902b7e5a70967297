#pragma once
// The list "6. THAM GIA ĐỀ TÀI" of a proposal or a project: the people who
// take part, edited in place (role number, and periods for a project),
// removed through the context menu, added by dropping a found person on the
// grid; under it the unit of the work. The tab that owns the list decides
// what a save does and when the list is locked.
#include <functional>

#include <QPlainTextEdit>

#include "client/data/gui/data_grid.h"
#include "client/research/gui/research_context.h"

class QLabel;
class QMenu;
class QToolButton;

namespace qzv::client::research {

class FieldCodeBox;

// A participants grid: accepts only drags that start from a grid.
class ParticipantsGrid : public DataGrid {
  Q_OBJECT
 public:
  explicit ParticipantsGrid(QWidget* parent = nullptr);
  // The Down-arrow key neither moves nor appends (the proposal's list);
  // otherwise Down on the last row appends a row.
  bool swallowDownArrow = false;

 signals:
  void dropped(std::optional<DragSource> source);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
};

// The project's member text "TV tham gia:": accepts any drag.
class MemberMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit MemberMemo(QWidget* parent = nullptr);

 signals:
  void dropped();

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};

class ParticipantsList : public QWidget {
  Q_OBJECT
 public:
  // `withPeriods`: the project's list shows "Tiết".
  ParticipantsList(ResearchContext& ctx, const QString& datasetName, const char* gridName, bool withPeriods,
                   QWidget* parent = nullptr);

  RemoteDataset T;  // TTMThamGia or TCSThamGia
  ParticipantsGrid* grid = nullptr;
  QToolButton* BPost = nullptr;  // post-only
  QMenu* Popup = nullptr;
  QAction* MXoaThanhVien = nullptr;  // "Xóa thành viên"
  FieldCodeBox* EMaDV = nullptr;     // "Đơn vị: "
  QLabel* LTenDonVi = nullptr;

  // Reopens the list for a proposal or project code.
  void open(const QString& key);
  // A found person dropped on the grid: added to `key` unless `locked`.
  void drop(std::optional<DragSource> source, bool locked, const QString& key);
  // "Xóa thành viên": without asking, unless the list is read-only.
  void removeCurrent();
  // Statement 2 for the row just posted; answers (Err, NoiDung).
  std::pair<int, QString> saveCurrent();
  void setLocked(bool locked);
  void showUnit(const QString& maDV, const QString& tenDonVi);

 signals:
  // The post of an edited row (post button, leaving the row).
  void posted();

 private:
  ResearchContext& ctx_;
};

}  // namespace qzv::client::research
