#pragma once
// The lock and enabling rules of the proposal and acceptance tabs and of
// the drops on their participants lists; no widgets.
#include <optional>

#include <QString>

#include "client/research/research_state.h"

namespace qzv::client::research {

// A proposal's or project's flags as its row gives them.
struct WorkFlags {
  bool Xong = false;
  bool DonViDuyet = false;
  bool TruongDuyet = false;
  bool HetHan1 = false;  // the registration's notice expired (does not lock a proposal)
  bool HetHan3 = false;  // a project past its deadline
};

// Proposal: details and participants locked once done or approved.
bool proposalLocked(const WorkFlags& f);
// The header's "Xong" box stays editable until approved.
bool proposalHeaderReadOnly(const WorkFlags& f);
// "UpFile Thuyết minh", "UpFile Kinh phí"; project: "UpFile Báo cáo".
bool workUploadEnabled(const WorkFlags& f, bool passOK);
// Project: locked once past its deadline, approved or done.
bool projectLocked(const WorkFlags& f);
bool projectHeaderReadOnly(const WorkFlags& f);
// Create buttons: the picked row not expired (HetHan1 of a registration,
// HetHan3 of a proposal) and PassOK.
bool createEnabled(bool pickedExpired, bool passOK);
// "LoadFile Kinh phí" on the acceptance tab: XLs read as a whole number > 0.
bool budgetFileEnabled(const QString& xls);

// Participants grids accept only drags that start from a grid.
bool participantsAccept(std::optional<DragSource> source);
// What a drop on a participants grid does: add the found person unless
// the work is locked.
bool participantsDropAdds(std::optional<DragSource> source, bool workReadOnly);
// The member text: only after a drag of the project participants grid.
bool memberTextDropRebuilds(const QString& beginDrags, bool projectReadOnly);
// A field-of-science code box: only a field drag, on an editable row.
bool fieldDropSets(const QString& beginDrags, bool rowReadOnly);

}  // namespace qzv::client::research
