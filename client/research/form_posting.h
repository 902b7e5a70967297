#pragma once
// When a research form posts what was typed, and with which statement.
//
// The registration, proposal and project forms edit the current row of
// their work list. What was typed is posted (the row's update statement)
// before the row moves and before the list is reloaded, so that nothing
// typed is lost; a refused post leaves the typing on screen. No widgets.
#include <optional>
#include <vector>

#include <QString>

#include "client/data/remote_dataset.h"

namespace qzv::client::research {

enum class WorkKind { Registration, Proposal, Project };

// The update statement that saves the current row of `row` (its edit
// buffer while it is being edited). `maSV`: the student whose list it is.
QString postStatement(WorkKind kind, RemoteDataset& row, const QString& maSV);

// The text a save writes for a box: blank clears the field, a memo keeps
// its first `maxLength` characters (0: all).
QString savedText(const QString& typed, int maxLength = 0);

// One box as the row filled it and as it reads now.
struct BoxText {
  QString shown;
  QString now;
  int maxLength = 0;
};
// Something typed would change the row.
bool formDirty(const std::vector<BoxText>& boxes);

enum class PostStep {
  Nothing,       // nothing typed, or no row: nothing to send
  Send,          // send the row's update
  Locked,        // typed into a row that has since been locked: refused
  OtherStudent,  // the list belongs to a student no longer signed in: dropped
};
// `force`: the form's own save button, which sends even an unchanged row.
PostStep postStep(bool dirty, bool force, bool hasRow, bool readOnly, bool sameStudent);

// Why a typed text cannot go into a field of `type`, in the student's
// words; nothing when it can.
std::optional<QString> typedValueProblem(ValueType type, const QString& typed);

inline const QString kLockedNotSaved =
    QStringLiteral("Đề tài đã khóa (đã Xong, đã duyệt hoặc hết hạn): nội dung vừa nhập chưa được lưu. "
                   "Nhấn Esc trong ô đã nhập để bỏ nội dung này.");

}  // namespace qzv::client::research
