#pragma once
// The research window's rules that need no widget: grid painting, the
// registration's lock rules, the codes picked in the side panel, and the
// enabling of "Đăng ký mới".
#include <optional>

#include <QString>

#include "client/data/cell_state.h"

namespace qzv::client::research {

// Grid painting: a cell drawn exactly selected (not focused) is navy;
// otherwise an odd row is money green; otherwise the grid's colour.
std::optional<Rgb> researchCellColour(int recNo, CellState state);

// The registration's flags as the row gives them.
struct RegistrationFlags {
  bool HetHan1 = false;
  bool TruongDuyet = false;
  bool DonViDuyet = false;
  bool Xong = false;
};

// TDangKy (the details) is read-only once expired, approved or done.
bool registrationReadOnly(const RegistrationFlags& f);
// TDangKy3 (the header's "Xong" box): "Xong" does not lock it.
bool registrationHeaderReadOnly(const RegistrationFlags& f, bool passOK);
// "Upfile Đăng ký": an expired registration may still get its document.
bool registrationUploadEnabled(const RegistrationFlags& f, bool passOK);

// "Đăng ký mới": the current notice open, PassOK and "KH00000" picked.
inline const QString kStudentTopic = QStringLiteral("KH00000");
bool newRegistrationEnabled(bool noticeExpired, bool passOK, const QString& pickedLabel);

// The code of a tree node's text: up to and including its first blank,
// blanks trimmed, cut to `length` characters (8 catalogue, 3 field).
QString pickedCode(const QString& nodeText, int length);

// Catalogue and field tree node texts.
QString catalogueItemText(const QString& danhMucID, const QString& noiDung, const QString& gioChuan,
                          const QString& dvt);

}  // namespace qzv::client::research
