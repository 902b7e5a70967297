/*
 * Holds the client-side decisions behind the registration tab's buttons and reason texts: the pass
 * mark, section refusals, the server's add verdict, and the drop and waiting-list offers. It also
 * holds the credit floor for drops, the reason-box widths, and two scans of the registered list
 * that read values by row and column.
 */
#include "client/registration/rules.h"

#include <functional>

#include "client/data/remote_dataset.h"

namespace qzv::client::registration {

bool passed(double diem) { return diem >= 5.5; }

std::optional<QString> sectionRefusal(double diem, qint64 svLoai, qint64 trangThai, qint64 sl, qint64 slMax) {
  // Category 3 may take a passed course again (and is warned on adding).
  if (passed(diem) && svLoai != 3) return kPassed;
  if (trangThai != 1) return kStateRefused;
  // A section in any state but 1, or a full one such as SL 40 with SLMax 40, gets the same state
  // text.
  if (sl >= slMax) return kStateRefused;
  return std::nullopt;
}

AddVerdict addVerdict(qint64 error, const QString& noiDung) {
  if (error == 0) return {true, QString()};
  if (error == 99) return {true, noiDung};
  return {false, noiDung};
}

DropOffer dropOffer(bool readOnly, bool thoiGian, qint64 trangThai) {
  if (readOnly || !thoiGian) return {false, std::nullopt};
  // TrangThai 0 or 1 offers Bớt; the single blank replaces the previous row's reason instead of
  // keeping it.
  if (trangThai < 2) return {true, QStringLiteral(" ")};
  return {false, kLocked};
}

bool creditFloorRefuses(double tbctl, double tcdk) {
  // TBCTL 1.8 with TCDK 2 refuses, TBCTL 2.5 with TCDK 4 refuses, and TBCTL 2.5 with TCDK 5 allows
  // the drop.
  return (tbctl < 2 && tcdk <= 2) || (tbctl >= 2 && tcdk <= 4);
}

bool waitOffered(bool readOnly, bool thoiGian, double diem, qint64 svLoai, qint64 trangThai, qint64 sl,
                 qint64 slMax, bool held) {
  if (readOnly || !thoiGian || trangThai != 1 || sl < slMax || held) return false;
  return !(passed(diem) && svLoai != 3);
}

bool leaveOffered(bool readOnly, bool empty, qint64 trangThai) {
  return !readOnly && !empty && trangThai == kStillWaiting;
}

std::pair<int, int> reasonWidths(int panelWidth) {
  // A width of 101 gives add 51 and drop 50.
  const int drop = panelWidth / 2;
  return {panelWidth - drop, drop};
}

namespace {

// Whether a text value of the column `name` of the open list satisfies `match`.
bool anyText(const RemoteDataset& list, const char* name, const std::function<bool(const QString&)>& match) {
  if (!list.Active()) return false;
  int column = -1;
  // Column names compare without case; if a name appears twice, the last match wins.
  for (size_t i = 0; i < list.columns().size(); ++i)
    if (QString::fromStdString(list.columns()[i].name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      column = static_cast<int>(i);
  if (column < 0) return false;
  // Rows are numbered from 1, and only text values are tested, so a cell of any other type never
  // matches.
  for (int r = 1; r <= list.RecordCount(); ++r) {
    const Value& v = list.valueAt(r, column);
    if (v.type() == ValueType::Text && match(QString::fromStdString(v.asText()))) return true;
  }
  return false;
}

}  // namespace

bool listHolds(const RemoteDataset& registered, const QString& tenLopHP) {
  return anyText(registered, "TenLopHP", [&](const QString& t) { return t.trimmed() == tenLopHP.trimmed(); });
}

bool holdsCourse(const RemoteDataset& registered, const QString& maHP) {
  return anyText(registered, "MaHP", [&](const QString& t) { return t.startsWith(maHP, Qt::CaseSensitive); });
}

}  // namespace qzv::client::registration
