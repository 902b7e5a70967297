/*
 * Pure rule functions of the research window, each computed only from flags, numbers or strings.
 */
#include "client/research/rules.h"

namespace qzv::client::research {

std::optional<Rgb> researchCellColour(int recNo, CellState state) {
  if (state.selected && !state.focused) return Rgb{0, 0, 128};
  // For a negative recNo the C++ remainder is -1, so such a row gets no colour.
  if (recNo % 2 == 1) return Rgb{192, 220, 192};
  return std::nullopt;
}

bool registrationReadOnly(const RegistrationFlags& f) { return f.HetHan1 || f.TruongDuyet || f.DonViDuyet || f.Xong; }

bool registrationHeaderReadOnly(const RegistrationFlags& f, bool passOK) {
  // Unlike registrationReadOnly, Xong is left out here, and a missing PassOK locks the header.
  return f.TruongDuyet || f.DonViDuyet || f.HetHan1 || !passOK;
}

bool registrationUploadEnabled(const RegistrationFlags& f, bool passOK) {
  return !f.TruongDuyet && !f.DonViDuyet && !f.Xong && passOK;
}

bool newRegistrationEnabled(bool noticeExpired, bool passOK, const QString& pickedLabel) {
  return !noticeExpired && passOK && pickedLabel == kStudentTopic;
}

QString pickedCode(const QString& nodeText, int length) {
  const int blank = nodeText.indexOf(QLatin1Char(' '));
  // The cut keeps the blank, which trimmed then drops. With no blank, the whole text is used. For
  // a node built by catalogueItemText from "KH00000", the text starts "KH00000 ", so the code
  // comes back as "KH00000".
  const QString head = blank < 0 ? nodeText : nodeText.left(blank + 1);
  return head.trimmed().left(length);
}

QString catalogueItemText(const QString& danhMucID, const QString& noiDung, const QString& gioChuan,
                          const QString& dvt) {
  return danhMucID + QLatin1Char(' ') + noiDung + QStringLiteral(" (") + gioChuan + QLatin1Char('/') + dvt +
         QStringLiteral(") ");
}

}  // namespace qzv::client::research
