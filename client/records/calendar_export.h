#pragma once
// The student's term as an iCalendar file (RFC 5545): one event per class
// meeting (room as the location, lecturer in the description) and one per
// exam sitting, all in Vietnam's time zone, which the file defines itself so
// that any calendar program imports it as is.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "client/data/field.h"

namespace qzv::client::records {

inline constexpr char kTimeZone[] = "Asia/Ho_Chi_Minh";

struct ClassMeeting {
  QString course;   // course name
  QString section;  // class-section code
  qint64 keHoachID = 0;
  QDateTime start, end;  // local time in Vietnam
  QString room, lecturer;
  bool allDay = false;  // the row gave a date but no time: the whole day
};

struct ExamSitting {
  QString course;
  QString section;
  qint64 keHoachID = 0;
  int sitting = 1;  // 1 or 2
  QDateTime start, end;
  QString room;
};

struct TermCalendar {
  QString title;  // the calendar's name
  std::vector<ClassMeeting> meetings;
  std::vector<ExamSitting> exams;
  QDateTime stamp;  // when the file is made (any zone; written in UTC)
};

// An exam sitting lasts this long when nothing else is known.
inline constexpr int kExamMinutes = 90;

// One row of the week timetable (FC_TKB_SV) as a meeting; a row without
// usable periods or time of day is a whole-day meeting, one without a date
// nothing.
std::optional<ClassMeeting> meetingOf(const RecordView& row);
// The sittings of one results row (FC_SVDK_KetQua) that have a date.
std::vector<ExamSitting> examsOf(const RecordView& row);

// The file's text, CRLF lines, folded at 75 octets.
QByteArray icsText(const TermCalendar& calendar);

// "TKB_<code>_HK<term>_<year>.ics", the name the save dialog suggests.
QString suggestedFileName(const QString& maSV, const QString& hocKys, const QString& namHocs);

}  // namespace qzv::client::records
