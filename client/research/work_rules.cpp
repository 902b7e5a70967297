/*
 * Lock and enabling decisions for the proposal and project tabs and for their drops. Each is a
 * boolean formula of the row's flags, the drag state and PassOK.
 */
#include "client/research/work_rules.h"

namespace qzv::client::research {

bool proposalLocked(const WorkFlags& f) { return f.TruongDuyet || f.DonViDuyet || f.Xong; }
bool proposalHeaderReadOnly(const WorkFlags& f) { return f.TruongDuyet || f.DonViDuyet; }
bool workUploadEnabled(const WorkFlags& f, bool passOK) {
  return !f.TruongDuyet && !f.DonViDuyet && !f.Xong && passOK;
}
bool projectLocked(const WorkFlags& f) { return f.HetHan3 || f.TruongDuyet || f.DonViDuyet || f.Xong; }
bool projectHeaderReadOnly(const WorkFlags& f) { return f.HetHan3 || f.TruongDuyet || f.DonViDuyet; }
bool createEnabled(bool pickedExpired, bool passOK) { return !pickedExpired && passOK; }

bool budgetFileEnabled(const QString& xls) {
  bool ok = false;
  // The text is trimmed first, so " 12 " gives 12 and enables the button. "1.5" and an empty text
  // do not parse, and "0" and "-3" are not above zero, so all of these disable it.
  const qlonglong n = xls.trimmed().toLongLong(&ok);
  return ok && n > 0;
}

// nullopt, as for a drag from outside the window, compares unequal to Grid and is refused.
bool participantsAccept(std::optional<DragSource> source) { return source == DragSource::Grid; }
bool participantsDropAdds(std::optional<DragSource> source, bool workReadOnly) {
  return participantsAccept(source) && !workReadOnly;
}
// A drag kind other than kDragCSThamGia, including an empty BeginDrags, never triggers a rebuild.
bool memberTextDropRebuilds(const QString& beginDrags, bool projectReadOnly) {
  return !projectReadOnly && beginDrags == kDragCSThamGia;
}
bool fieldDropSets(const QString& beginDrags, bool rowReadOnly) { return !rowReadOnly && beginDrags == kDragLinhVucID; }

}  // namespace qzv::client::research
