#include "client/registration/rules.h"

#include "client/data/remote_dataset.h"

namespace qzv::client::registration {

bool passed(double diem) { return diem >= 5.5; }

std::optional<QString> sectionRefusal(double diem, qint64 svLoai, qint64 trangThai, qint64 sl, qint64 slMax) {
  // Category 3 may take a passed course again (and is warned on adding).
  if (passed(diem) && svLoai != 3) return kPassed;
  if (trangThai != 1) return kStateRefused;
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
  if (trangThai < 2) return {true, QStringLiteral(" ")};
  return {false, kLocked};
}

bool creditFloorRefuses(double tbctl, double tcdk) {
  return (tbctl < 2 && tcdk <= 2) || (tbctl >= 2 && tcdk <= 4);
}

bool waitOffered(bool readOnly, bool thoiGian, double diem, qint64 svLoai, qint64 trangThai, qint64 sl,
                 qint64 slMax) {
  if (readOnly || !thoiGian || trangThai != 1 || sl < slMax) return false;
  return !(passed(diem) && svLoai != 3);
}

bool leaveOffered(bool readOnly, bool empty, qint64 trangThai) {
  return !readOnly && !empty && trangThai == kStillWaiting;
}

std::pair<int, int> reasonWidths(int panelWidth) {
  const int drop = panelWidth / 2;
  return {panelWidth - drop, drop};
}

bool listHolds(const RemoteDataset& registered, const QString& tenLopHP) {
  if (!registered.Active()) return false;
  int column = -1;
  for (size_t i = 0; i < registered.columns().size(); ++i)
    if (QString::fromStdString(registered.columns()[i].name).compare(QStringLiteral("TenLopHP"), Qt::CaseInsensitive) == 0)
      column = static_cast<int>(i);
  if (column < 0) return false;
  for (int r = 1; r <= registered.RecordCount(); ++r) {
    const Value& v = registered.valueAt(r, column);
    if (v.type() == ValueType::Text && QString::fromStdString(v.asText()).trimmed() == tenLopHP.trimmed()) return true;
  }
  return false;
}

}  // namespace qzv::client::registration
