#pragma once
// Statements of the records tabs, built whole as the server expects them.
// The results, the weeks and the week timetable take the term number before
// the year; the section timetable takes the year first. Text values are
// quoted with their quotes doubled; the numbers come from the server's own
// rows and go bare.

#include <QString>

namespace qzv::client::records::sql {

// The weeks of a term, ordered by TuanID.
QString weeks(const QString& hocKys, const QString& namHocs);
// The student's timetable of one week.
QString weekTimetable(const QString& maSV, const QString& hocKys, const QString& namHocs, qint64 tuanID);
// The whole term's timetable of one class section, as its lecturer teaches it.
QString sectionTimetable(const QString& namHocs, const QString& hocKys, const QString& idcb, qint64 keHoachID);
// The graduation requirements, for the text of the sign-in code box as it
// stands.
QString graduation(const QString& codeText);
// The courses of one elective requirement (two blanks after "From").
QString graduationElectives(const QString& codeText, qint64 ma);

}  // namespace qzv::client::records::sql
