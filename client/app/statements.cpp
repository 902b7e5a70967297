/*
 * Builds the server statement texts for start-up and for the per-student lists by joining strings.
 * Each student code goes through quoted so any quote inside is doubled. Record numbers, majors and
 * term arguments are placed as given.
 */
#include "client/app/statements.h"

namespace qzv::client::sql {

// Doubles each quote, then wraps the whole value in quotes. For example, O'Brien becomes
// 'O''Brien', and an empty value becomes ''.
QString quoted(const QString& value) {
  QString v = value;
  v.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString newVersionCheck(const QString& appVersion) {
  QString v = appVersion + QStringLiteral(" @ ") + QStringLiteral("Đăng ký thi điểm D (04/01/2023)");
  // The N before the quoted text makes it a Unicode literal, which the non-ASCII label joined to
  // the version needs.
  return QStringLiteral("Exec NewVersion_Client_SVDK N") + quoted(v);
}

QString connectLogOut(qint64 idConnectSvdk) {
  return QStringLiteral("Exec SP_SnapClient_Connect_SVDK_LogOut ") + QString::number(idConnectSvdk);
}

QString majors(const QString& maSV) {
  return QStringLiteral("Select * From dbo.FC_NganhSinhVien(") + quoted(maSV) + QStringLiteral(") ");
}

QString programme(const QString& maSV) { return QStringLiteral("Exec SP_MaSV_CTDT ") + quoted(maSV); }

QString programme(const QString& maSV, int major) { return programme(maSV) + QLatin1Char(',') + QString::number(major); }

QString registeredList(const QString& maSV) {
  // TT numbers the rows in class-name order. A status other than 0, 1 or 2 gets a null
  // TenTrangThai, because the case has no else branch.
  return QStringLiteral(
             "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' "
             "when TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK (") +
         quoted(maSV) + QLatin1Char(')');
}

QString results(const QString& maSV, const QString& hocKys, const QString& namHocs) {
  return QStringLiteral("Select * From FC_SVDK_KetQua(") + quoted(maSV) + QLatin1Char(',') + hocKys +
         QLatin1Char(',') + namHocs + QLatin1Char(')');
}

QString reExaminations(const QString& maSV, const QString& thiHK, const QString& thiNH) {
  return QStringLiteral("Select * From FC_DangKyThiLai(") + quoted(maSV) + QLatin1Char(',') + thiHK +
         QLatin1Char(',') + thiNH + QLatin1Char(')');
}

}  // namespace qzv::client::sql
