/*
 * Converts timetable and exam rows into ClassMeeting and ExamSitting values, then writes them with
 * libical as iCalendar bytes. A meeting's hours come from the period numbers first, then the
 * period text, then the part of the day, and otherwise it becomes an all-day event. Timed events
 * carry wall-clock times tagged with the single fixed-offset zone defined in the file, while
 * DTSTAMP is written in UTC. UIDs are built from KeHoachID and the start, so exporting the same
 * rows again gives the same UIDs.
 */
#include "client/records/calendar_export.h"

#include <libical/ical.h>

#include <memory>
#include <stdexcept>

#include <QRegularExpression>

#include "client/records/rules.h"

namespace qzv::client::records {
namespace {

QString text(const RecordView& row, const char* name) {
  const QString n = QString::fromLatin1(name);
  // Values are trimmed, and a missing column gives empty text.
  return row.hasField(n) ? row.FieldByName(n).AsString().trimmed() : QString();
}

std::optional<qint64> integer(const RecordView& row, const char* name) {
  const QString n = QString::fromLatin1(name);
  // A missing column or NULL gives nullopt, so the callers can fall back to other sources.
  if (!row.hasField(n) || row.FieldByName(n).IsNull()) return std::nullopt;
  return row.FieldByName(n).AsInteger();
}

QDateTime dateTime(const RecordView& row, const char* name) {
  const QString n = QString::fromLatin1(name);
  return row.hasField(n) ? row.FieldByName(n).AsDateTime() : QDateTime();
}

// When a row says only the time of day.
std::optional<QTime> startOfPart(const QString& buoi) {
  if (buoi == QStringLiteral("Sáng")) return QTime(7, 0);
  if (buoi == QStringLiteral("Chiều")) return QTime(13, 0);
  if (buoi == QStringLiteral("Tối")) return QTime(18, 0);
  return std::nullopt;
}

// The week timetable names a course with its enrolment: "Giải tích (45)".
QString courseName(const QString& tenHPS) {
  // The regex is anchored at the end with optional leading spaces, so "Giải tích (45)" becomes
  // "Giải tích", while a number in brackets earlier in the name stays.
  static const QRegularExpression count(QStringLiteral("\\s*\\(\\d+\\)$"));
  QString name = tenHPS;
  name.remove(count);
  return name;
}

// When the calendar is freed, libical also frees every component and property added to it, so only
// the top-level calendar needs this deleter.
struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Only the field values are copied and the QDateTime's own zone is ignored; the TZID added by
// zoned() says which zone the values belong to.
icaltimetype localTime(const QDateTime& t) {
  icaltimetype v = icaltime_null_time();
  v.year = t.date().year();
  v.month = t.date().month();
  v.day = t.date().day();
  v.hour = t.time().hour();
  v.minute = t.time().minute();
  v.second = t.time().second();
  v.is_date = 0;
  return v;
}

// Local wall-clock times name the zone the file defines.
icalproperty* zoned(icalproperty* p) {
  icalproperty_add_parameter(p, icalparameter_new_tzid(kTimeZone));
  return p;
}

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

icalcomponent* timeZone() {
  // Vietnam keeps UTC+7 all year.
  icalcomponent* tz = icalcomponent_new(ICAL_VTIMEZONE_COMPONENT);
  icalcomponent_add_property(tz, icalproperty_new_tzid(kTimeZone));
  // libical's STANDARD sub-component. Offset-from and offset-to are equal, so no change of offset
  // is ever applied.
  icalcomponent* standard = icalcomponent_new(ICAL_XSTANDARD_COMPONENT);
  icalcomponent_add_property(standard, icalproperty_new_dtstart(icaltime_from_string("19700101T000000")));
  icalcomponent_add_property(standard, icalproperty_new_tzoffsetfrom(7 * 3600));
  icalcomponent_add_property(standard, icalproperty_new_tzoffsetto(7 * 3600));
  icalcomponent_add_property(standard, icalproperty_new_tzname("+07"));
  icalcomponent_add_component(tz, standard);
  return tz;
}

// A date value, with no TZID, used for all-day events whose DTEND is the following day.
icaltimetype dateOnly(const QDateTime& t) {
  icaltimetype v = icaltime_null_date();
  v.year = t.date().year();
  v.month = t.date().month();
  v.day = t.date().day();
  return v;
}

icalcomponent* event(const std::string& uid, const icaltimetype& stamp, const QDateTime& start, const QDateTime& end,
                     const QString& summary, const QString& location, const QString& description, bool allDay = false) {
  // Location and description are added only when they are non-empty; TRANSP OPAQUE marks the time
  // as busy.
  icalcomponent* e = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(e, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(e, icalproperty_new_dtstamp(stamp));
  if (allDay) {
    icalcomponent_add_property(e, icalproperty_new_dtstart(dateOnly(start)));
    icalcomponent_add_property(e, icalproperty_new_dtend(dateOnly(end)));
  } else {
    icalcomponent_add_property(e, zoned(icalproperty_new_dtstart(localTime(start))));
    icalcomponent_add_property(e, zoned(icalproperty_new_dtend(localTime(end))));
  }
  icalcomponent_add_property(e, icalproperty_new_summary(utf8(summary).c_str()));
  if (!location.isEmpty()) icalcomponent_add_property(e, icalproperty_new_location(utf8(location).c_str()));
  if (!description.isEmpty()) icalcomponent_add_property(e, icalproperty_new_description(utf8(description).c_str()));
  icalcomponent_add_property(e, icalproperty_new_transp(ICAL_TRANSP_OPAQUE));
  return e;
}

}  // namespace

std::optional<ClassMeeting> meetingOf(const RecordView& row) {
  const QDateTime day = dateTime(row, "Ngays");
  // A row without a valid Ngays date yields no meeting.
  if (!day.isValid()) return std::nullopt;
  std::optional<std::pair<QTime, QTime>> span;
  const auto first = integer(row, "TietBD");
  const auto count = integer(row, "SoTiet");
  // periodSpan is tried only when both TietBD and SoTiet are present and not NULL.
  if (first && count) span = periodSpan(static_cast<int>(*first), static_cast<int>(*count));
  if (!span)
    if (auto p = parsePeriods(text(row, "Tiet"))) span = periodSpan(p->first, p->second);
  if (!span)
    if (auto s = startOfPart(text(row, "Buois"))) span = std::pair{*s, s->addSecs(3 * 50 * 60)};
  ClassMeeting m;
  if (!span) {
    m.allDay = true;
    span = std::pair{QTime(0, 0), QTime(0, 0)};
  }
  m.course = courseName(text(row, "TenHPS"));
  m.section = text(row, "TenLopHP");
  m.keHoachID = integer(row, "KeHoachID").value_or(0);
  m.start = QDateTime(day.date(), span->first);
  // An all-day meeting runs from midnight to the next midnight.
  m.end = m.allDay ? m.start.addDays(1) : QDateTime(day.date(), span->second);
  m.room = text(row, "Phongs");
  m.lecturer = text(row, "TenGV");
  return m;
}

std::vector<ExamSitting> examsOf(const RecordView& row) {
  std::vector<ExamSitting> out;
  // Sittings 1 and 2 are read from the numbered columns Ngay, Buoi and PhongThi; a sitting without
  // a valid date is skipped.
  for (int n : {1, 2}) {
    const QByteArray ngay = "Ngay" + QByteArray::number(n);
    const QByteArray buoi = "Buoi" + QByteArray::number(n);
    const QByteArray phong = "PhongThi" + QByteArray::number(n);
    QDateTime start = dateTime(row, ngay.constData());
    if (!start.isValid()) continue;
    // A date without its hour starts with its part of the day.
    if (start.time() == QTime(0, 0))
      if (auto s = startOfPart(text(row, buoi.constData()))) start.setTime(*s);
    ExamSitting e;
    e.course = text(row, "TenHPs");
    e.section = text(row, "TenLopHP");
    e.keHoachID = integer(row, "KeHoachID").value_or(0);
    e.sitting = n;
    e.start = start;
    // Every sitting lasts kExamMinutes.
    e.end = start.addSecs(kExamMinutes * 60);
    e.room = text(row, phong.constData());
    out.push_back(e);
  }
  return out;
}

QByteArray icsText(const TermCalendar& c) {
  Component cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  // The exceptions thrown below free the calendar through the unique_ptr.
  if (!cal) throw std::runtime_error("libical: no calendar");
  icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//QZV//Thoi khoa bieu sinh vien//VI"));
  icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
  icalcomponent_add_property(cal.get(), icalproperty_new_method(ICAL_METHOD_PUBLISH));
  if (!c.title.isEmpty()) {
    icalproperty* name = icalproperty_new_x(utf8(c.title).c_str());
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(cal.get(), name);
  }
  icalcomponent_add_component(cal.get(), timeZone());

  // Without a stamp in the calendar data, the export time is used; the value is converted to UTC
  // and the zone is set so that DTSTAMP is written as UTC.
  const QDateTime utc = (c.stamp.isValid() ? c.stamp : QDateTime::currentDateTimeUtc()).toUTC();
  icaltimetype stamp = localTime(utc);
  stamp.zone = icaltimezone_get_utc_timezone();

  for (const ClassMeeting& m : c.meetings) {
    // For example, KeHoachID 12 starting at 07:00 gives "tkb-12-<yyyyMMdd>T0700@qzv".
    const std::string uid = "tkb-" + std::to_string(m.keHoachID) + "-" +
                            m.start.toString(QStringLiteral("yyyyMMdd'T'HHmm")).toStdString() + "@qzv";
    QString description;
    if (!m.lecturer.isEmpty()) description = QStringLiteral("Giảng viên: ") + m.lecturer;
    // The section goes on its own line only when a lecturer line comes before it.
    if (!m.section.isEmpty())
      description +=
          (description.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Lớp HP: ") + m.section;
    icalcomponent_add_component(cal.get(), event(uid, stamp, m.start, m.end, m.course, m.room, description, m.allDay));
  }
  for (const ExamSitting& e : c.exams) {
    // The sitting number is part of the UID, so the two sittings of one course stay distinct even
    // when their starts match.
    const std::string uid = "thi-" + std::to_string(e.keHoachID) + "-" + std::to_string(e.sitting) + "-" +
                            e.start.toString(QStringLiteral("yyyyMMdd'T'HHmm")).toStdString() + "@qzv";
    const QString summary = QStringLiteral("Thi lần %1: ").arg(e.sitting) + e.course;
    const QString description = e.section.isEmpty() ? QString() : QStringLiteral("Lớp HP: ") + e.section;
    icalcomponent_add_component(cal.get(), event(uid, stamp, e.start, e.end, summary, e.room, description));
  }
  // The returned buffer belongs to the caller and is released with icalmemory_free_buffer once it
  // has been copied into the QByteArray.
  char* out = icalcomponent_as_ical_string_r(cal.get());
  if (!out) throw std::runtime_error("libical: the calendar could not be written");
  QByteArray bytes(out);
  icalmemory_free_buffer(out);
  return bytes;
}

QString suggestedFileName(const QString& maSV, const QString& hocKys, const QString& namHocs) {
  // For example, ("A12", "2", "X") gives TKB_A12_HK2_X.ics.
  return QStringLiteral("TKB_%1_HK%2_%3.ics").arg(maSV, hocKys, namHocs);
}

}  // namespace qzv::client::records
