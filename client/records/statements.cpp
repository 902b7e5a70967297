/*
 * Builds each records statement as one string by concatenation: text values go through quoted, IDs
 * as decimals, and the term and year strings are inserted exactly as given.
 */
#include "client/records/statements.h"

#include "client/app/statements.h"

namespace qzv::client::records::sql {

using client::sql::quoted;

QString weeks(const QString& hocKys, const QString& namHocs) {
  return QStringLiteral("Select * from TKBTuan_Nam (") + hocKys + QLatin1Char(',') + namHocs +
         QStringLiteral(") order by TuanID");
}

QString weekTimetable(const QString& maSV, const QString& hocKys, const QString& namHocs, qint64 tuanID) {
  return QStringLiteral("Select * From FC_TKB_SV(") + quoted(maSV) + QLatin1Char(',') + hocKys + QLatin1Char(',') +
         namHocs + QLatin1Char(',') + QString::number(tuanID) + QLatin1Char(')');
}

QString sectionTimetable(const QString& namHocs, const QString& hocKys, const QString& idcb, qint64 keHoachID) {
  // ROW_NUMBER numbers the rows as TT in week, day and session order; the where clause keeps only
  // the one section's rows.
  return QStringLiteral("Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(") + namHocs +
         QLatin1Char(',') + hocKys + QLatin1Char(',') + quoted(idcb) + QLatin1Char(')') +
         QStringLiteral(" where KeHoachID=") + QString::number(keHoachID);
}

QString graduation(const QString& codeText) {
  return QStringLiteral("Select * From FC_XetTotNghiep_SV (") + quoted(codeText) + QLatin1Char(')');
}

QString graduationElectives(const QString& codeText, qint64 ma) {
  // The two blanks after From are part of the text as sent.
  return QStringLiteral("Select * From  FC_XetTotNghiep_SV_TuChon (") + quoted(codeText) + QLatin1Char(',') +
         QString::number(ma) + QLatin1Char(')');
}

}  // namespace qzv::client::records::sql
