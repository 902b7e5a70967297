/*
 * Builds each statement as one finished string. Text values go through client::sql::quoted and
 * numbers through QString::number, so only string arguments carry quotes. Changes call stored
 * procedures with Exec, while lists and checks select from table functions. The caller runs the
 * result on the session and reads its columns; the summer check, for example, is read for Error
 * and NoiDung.
 */
#include "client/extra_registration/statements.h"

#include "client/app/statements.h"

namespace qzv::client::extra::sql {

using client::sql::quoted;

QString summerCourses(const QString& maSV, int major) {
  // major is the index of the major chosen in the form, sent bare.
  return QStringLiteral("Exec SP_MaSV_CTDT_HocHe ") + quoted(maSV) + QLatin1Char(',') + QString::number(major);
}

QString summerRegistrations(const QString& maSV, qint64 namHocHe) {
  return QStringLiteral("Exec SP_DangKyHocHe ") + quoted(maSV) + QStringLiteral(", ") + QString::number(namHocHe);
}

QString summerCancelled(const QString& maSV) {
  return QStringLiteral("Select * From FC_DangKyHocHe_Del( ") + quoted(maSV) + QLatin1Char(')');
}

QString summerCheck(const QString& maSV, const QString& maHP) {
  return QStringLiteral("Select * From FC_DangKyHocHe_KT(") + quoted(maSV) + QLatin1Char(',') + quoted(maHP) +
         QLatin1Char(')');
}

QString summerAdd(const QString& maSV, const QString& maHP, int buoi, const QString& hostName) {
  return QStringLiteral("Exec SP_DangKyHocHe_Insert ") + quoted(maSV) + QLatin1Char(',') + quoted(maHP) +
         QLatin1Char(',') + QString::number(buoi) + QLatin1Char(',') + quoted(hostName);
}

// The cancellation is by the registration row's ID alone.
QString summerCancel(qint64 id) { return QStringLiteral("Exec SP_DangKyHocHe_Del ") + QString::number(id); }

QString retakeRegister(qint64 bangDiemID, const QString& hostName) {
  return QStringLiteral("Exec SP_DangKyThilai_insert ") + QString::number(bangDiemID) + QLatin1Char(',') +
         quoted(hostName);
}

QString retakeCancel(qint64 bangDiemID) {
  return QStringLiteral("Exec SP_DangKyThilai_Del ") + QString::number(bangDiemID);
}

QString englishRegistration(const QString& maSV, qint64 keHoachID) {
  // Besides the stored columns, the query adds the student's name, the course name, a session name
  // derived from BuoiThi (1 Sáng, 2 Chiều, 3 Tối, otherwise empty) and the room name.
  return QStringLiteral(
             "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP,case when BuoiThi=1 then N'Sáng' "
             "when BuoiThi=2 then N'Chiều' when BuoiThi=3 then N'Tối' else '' end as Buoi,dbo.FC_TenPhong(PhongThi) "
             "as Phong From BangDiemNLTA where MaSV=") +
         quoted(maSV) + QStringLiteral(" and KeHoachID=") + QString::number(keHoachID);
}

QString englishRegistrations(const QString& maSV) {
  return QStringLiteral(
             "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP From BangDiemNLTA where MaSV=") +
         quoted(maSV);
}

QString englishResults(const QString& maSV) {
  return QStringLiteral("Select * From FC_BangDiem_NLTA(") + quoted(maSV) + QLatin1Char(')');
}

QString englishCheck(const QString& maSV, qint64 keHoachID) {
  return QStringLiteral("Select * From FC_DangKyNLTA_KT(") + quoted(maSV) + QLatin1Char(',') +
         QString::number(keHoachID) + QLatin1Char(')');
}

QString englishRegister(const QString& maSV, qint64 keHoachID) {
  return QStringLiteral("Exec SP_DangKyNLTA_Insert ") + quoted(maSV) + QLatin1Char(',') + QString::number(keHoachID);
}

// The English test is cancelled by student and plan, while the retake cancel takes only the mark
// row's ID.
QString englishCancel(const QString& maSV, qint64 keHoachID) {
  return QStringLiteral("Exec SP_DangKyNLTA_Delete ") + quoted(maSV) + QLatin1Char(',') + QString::number(keHoachID);
}

}  // namespace qzv::client::extra::sql
