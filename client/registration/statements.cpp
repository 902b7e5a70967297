/*
 * Builds the registration tab's statements as plain text. Each is a procedure call or a select
 * with its arguments after the name, separated by commas. Text values pass through quoted and
 * whole numbers are written bare by QString::number. Nothing is sent here: callers run the
 * returned text.
 */
#include "client/registration/statements.h"

#include "client/app/statements.h"

namespace qzv::client::registration::sql {

using client::sql::quoted;

// The arguments go in the order course, student, major; for example, major 3 ends the text with
// ",3" after the two quoted values.
QString sections(const QString& maHP, const QString& maSV, int major) {
  return QStringLiteral("Exec SP_MaHP_KeHoachDK ") + quoted(maHP) + QLatin1Char(',') + quoted(maSV) +
         QLatin1Char(',') + QString::number(major);
}

QString addCheck(const QString& maSV, const QString& tenLopHP, int major) {
  return QStringLiteral("Exec SP_HocPhanDK ") + quoted(maSV) + QLatin1Char(',') + quoted(tenLopHP) +
         QLatin1Char(',') + QString::number(major);
}

QString insertSection(const QString& maSV, const QString& tenLopHP, const QString& hostName) {
  return QStringLiteral("Exec SP_Insert_LopHP_SV ") + quoted(maSV) + QLatin1Char(',') + quoted(tenLopHP) +
         QLatin1Char(',') + quoted(hostName);
}

QString deleteSection(const QString& maSV, qint64 keHoachID, const QString& hostName) {
  // The plan identifier goes bare: it is read as a number, never as text.
  return QStringLiteral("Exec SP_Del_LopHP_SV ") + quoted(maSV) + QLatin1Char(',') + QString::number(keHoachID) +
         QLatin1Char(',') + quoted(hostName);
}

QString waitCheck(const QString& maSV, const QString& tenLopHP) {
  return QStringLiteral("Exec SP_HocPhanCho ") + quoted(maSV) + QLatin1Char(',') + quoted(tenLopHP);
}

QString joinWait(const QString& maSV, const QString& tenLopHP, const QString& hostName) {
  return QStringLiteral("Exec SP_Insert_Cho_LopHP_SV ") + quoted(maSV) + QLatin1Char(',') + quoted(tenLopHP) +
         QLatin1Char(',') + quoted(hostName);
}

QString leaveWait(const QString& maSV, qint64 keHoachID, const QString& hostName) {
  return QStringLiteral("Exec SP_Del_Cho_LopHP_SV ") + quoted(maSV) + QLatin1Char(',') + QString::number(keHoachID) +
         QLatin1Char(',') + quoted(hostName);
}

// The student goes inside the table function's parentheses, and the rows are numbered as TT in ID
// order, so the list shows places counted from 1.
QString waitingList(const QString& maSV) {
  return QStringLiteral("SELECT Row_number() over (Order by ID) as TT,* FROM FC_DanhSachCho (") + quoted(maSV) +
         QLatin1Char(')');
}

}  // namespace qzv::client::registration::sql
