// Records tabs: the week the timetable opens on, the grid colours, the
// statements' argument orders, and the calendar export read back by libical
// and by Python's standard library.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdio>
#include <fstream>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "client/data/result_table.h"
#include "client/records/calendar_export.h"
#include "client/records/rules.h"
#include "client/records/statements.h"
#include "qt_print.h"

using namespace qzv::client;
using namespace qzv::client::records;
using qzv::ResultSet;
using qzv::Value;

namespace {

// weekToOpen takes a weekday numbered 1 to 7 and a list of week marks, and answers the zero-based
// index of the week to open. In these cases the week marked 0 opens from Monday to Friday, and the
// week after it opens on Saturday and Sunday. With no 0 mark, or nothing after it at a weekend, no
// week is given, and an empty list gives none on any day.
TEST(RecordsRules, TheWeekInProgressOnWeekdaysTheComingOneAtWeekends) {
  // The 0 sits at index 2, so the weekday cases expect 2 and the weekend cases expect 3.
  const std::vector<qint64> marks = {-1, -1, 0, 1, 2};
  struct Case {
    int weekday;
    std::vector<qint64> marks;
    std::optional<int> at;
  } cases[] = {
      {1, marks, 2},
      {3, marks, 2},
      {5, marks, 2},  // Monday, Wednesday, Friday: in progress
      {6, marks, 3},
      {7, marks, 3},                   // Saturday, Sunday: the coming week
      {3, {2, 2, 1}, std::nullopt},    // before the term: no week in progress
      {6, {-1, -1, 0}, std::nullopt},  // the last week: nothing comes
      {6, {0, 1, 1}, 1},               // the first week marked 1
      {2, {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(weekToOpen(c.weekday, c.marks), c.at) << "weekday " << c.weekday;
}

TEST(RecordsRules, GridColours) {
  // CellState takes selected first and focused second. just is selected without focus, and the
  // colour functions treat it apart from a cell that is both selected and focused.
  const CellState none{}, just{true, false}, focused{true, true};
  // Striped grids keep the colour on a selected and focused cell.
  EXPECT_EQ(stripedColour(1, none), kMoneyGreen);
  EXPECT_EQ(stripedColour(1, focused), kMoneyGreen);
  // Selected without focus is the one state that hides the stripe. Row 2 has no stripe to hide.
  EXPECT_EQ(stripedColour(1, just), std::nullopt);
  EXPECT_EQ(stripedColour(2, none), std::nullopt);
  // The section timetable drops it for any selection.
  EXPECT_EQ(sectionColour(1, none), kMoneyGreen);
  // Unlike the striped grids, a focused selection removes the colour here as well.
  EXPECT_EQ(sectionColour(1, focused), std::nullopt);
  // Graduation: unmet requirements fuchsia, then sky-blue stripes; never
  // while selected.
  EXPECT_EQ(graduationColour(0, 2, none), kFuchsia);
  // Selection removes even the fuchsia of an unmet requirement.
  EXPECT_EQ(graduationColour(0, 1, focused), std::nullopt);
  EXPECT_EQ(graduationColour(1, 1, none), kSkyBlue);
  // With a first argument of 0 the row is fuchsia even on row 2, which takes no stripe, so that
  // colour wins over striping. With 1, only row 1 gets sky blue.
  EXPECT_EQ(graduationColour(1, 2, none), std::nullopt);
  // listsElectives is pinned only at these values: false for 1, true for 2 and 3.
  EXPECT_FALSE(listsElectives(1));
  EXPECT_TRUE(listsElectives(2));
  EXPECT_TRUE(listsElectives(3));
}

// Each built statement is compared character for character with the text the server gets, so
// spacing and the place of every argument count. weeks and weekTimetable take the term before the
// year, while sectionTimetable takes the year before the term. Each writes them in the order it
// takes them. Numbers go unquoted and codes go inside single quotes.
TEST(RecordsStatements, ArgumentOrdersAndQuotes) {
  struct Case {
    // A single quote inside a value is doubled, so the value stays inside its one quoted literal
    // and the server receives the text as typed.
    QString built, expected;
  } cases[] = {
      {sql::weeks("1", "2025"), "Select * from TKBTuan_Nam (1,2025) order by TuanID"},
      {sql::weekTimetable("21000001", "1", "2025", 17), "Select * From FC_TKB_SV('21000001',1,2025,17)"},
      // The year comes first here.
      {sql::sectionTimetable("2025", "1", "GV0007", 412),
       "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(2025,1,'GV0007') where "
       "KeHoachID=412"},
      {sql::graduation("21000001"), "Select * From FC_XetTotNghiep_SV ('21000001')"},
      {sql::graduationElectives("21000001", 3), "Select * From  FC_XetTotNghiep_SV_TuChon ('21000001',3)"},
      // Quotes inside values are doubled: the server receives the text.
      {sql::graduation("2100' or 1=1--"), "Select * From FC_XetTotNghiep_SV ('2100'' or 1=1--')"},
      {sql::sectionTimetable("2025", "2", "G'V", 1),
       "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(2025,2,'G''V') where "
       "KeHoachID=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// periodSpan(first, count) turns teaching periods into a clock start and end. The numbers fit
// 50-minute periods with no gap inside a half-day: 3 periods from 7:00 end at 9:30, and 2 from
// 18:00 end at 19:40. Period 5 starts at 10:20, after four such periods.
TEST(RecordsRules, TeachingPeriodsAsClockTimes) {
  EXPECT_EQ(periodSpan(1, 3), std::pair(QTime(7, 0), QTime(9, 30)));
  EXPECT_EQ(periodSpan(7, 3), std::pair(QTime(13, 0), QTime(15, 30)));
  EXPECT_EQ(periodSpan(13, 2), std::pair(QTime(18, 0), QTime(19, 40)));
  // Periods 5 and 6 close the morning at 12:00 and period 7 starts at 13:00. The span therefore
  // runs from 10:20 to 13:50 with the midday hour inside it.
  EXPECT_EQ(periodSpan(5, 3), std::pair(QTime(10, 20), QTime(13, 50)));  // over the midday break
  // Periods 14 to 16 reach past the last period, so the whole span is refused rather than cut
  // short. There is no period 0.
  EXPECT_EQ(periodSpan(14, 3), std::nullopt);                            // past the last period
  EXPECT_EQ(periodSpan(0, 2), std::nullopt);
  // parsePeriods reads "first-last" as a first period and a count: 7-9 is three periods starting
  // at 7.
  EXPECT_EQ(parsePeriods("7-9"), std::pair(7, 3));
  EXPECT_EQ(parsePeriods("x"), std::nullopt);
}

// Short builders for the fixture rows. dt leaves the hour and minute at midnight unless given,
// which the exam rows use for a date without its hour.
Value dt(int y, int mo, int d, int h = 0, int mi = 0) { return Value::dateTime(qzv::DateTime{y, mo, d, h, mi, 0, 0}); }
Value txt(const char* s) { return Value::text(s); }
Value num(int64_t n) { return Value::integer(n); }

// One week of a fixture timetable, as FC_TKB_SV answers it, and two results
// rows as FC_SVDK_KetQua does.
struct FixtureWeek {
  // Row 1 is periods 1-3 on 7 December. Row 2 is periods 7-9, with a comma and a semicolon in its
  // name. Row 3 has no periods and becomes a whole-day meeting. The parenthesised number after
  // each name is dropped from the meeting's course.
  ResultSet week = makeResult(
      {"TT", "KeHoachID", "TenHPS", "Thu", "Buois", "Ngays", "Tiet", "Phongs", "TenGV", "IDCB", "Buoi", "TietBD",
       "SoTiet", "TenLopHP"},
      {{num(1), num(11), txt("Giải tích (45)"), num(2), txt("Sáng"), dt(2026, 12, 7), txt("1-3"), txt("A101"),
        txt("Trần Văn Bình"), txt("GV0001"), num(1), num(1), num(3), txt("MAT101.261.01")},
       {num(2), num(12), txt("Lập trình, cơ bản; nâng cao (50)"), num(4), txt("Chiều"), dt(2026, 12, 9), txt("7-9"),
        txt("B203"), txt("Lê Thị Hoa"), txt("GV0002"), num(2), num(7), num(3), txt("INT101.261.01")},
       // No usable time: the whole day.
       {num(3), num(13), txt("Thể dục (30)"), num(6), Value::null(), dt(2026, 12, 11), txt(""), txt("SAN"), txt(""),
        txt("GV0003"), Value::null(), Value::null(), Value::null(), txt("GDTC.261.01")}});
  // Row 1 has two sittings and row 2 only the first, so the two rows yield three exams. Row 2's
  // date has no hour, and its part of the day is "Chiều".
  ResultSet results = makeResult(
      {"TT", "TenLopHP", "TenHPs", "Buoi1", "Ngay1", "PhongThi1", "Buoi2", "Ngay2", "PhongThi2", "KeHoachID"},
      {{num(1), txt("MAT101.261.01"), txt("Giải tích (3)"), txt("Sáng"), dt(2026, 12, 21, 7, 30), txt("A101"),
        txt("Sáng"), dt(2027, 1, 5, 7, 30), txt("A102"), num(11)},
       {num(2), txt("INT101.261.01"), txt("Lập trình cơ bản (3)"), txt("Chiều"), dt(2026, 12, 23), txt("B203"),
        Value::null(), Value::null(), Value::null(), num(12)}});

  // Builds the calendar that the export tests read. meetingOf may give no meeting for a row, and
  // examsOf gives one entry for each sitting present. The title and stamp are fixed so the
  // exported text is the same on every run.
  TermCalendar calendar() const {
    TermCalendar c;
    c.title = "TKB 21000001 HK1 2026-2027";
    c.stamp = QDateTime(QDate(2026, 12, 12), QTime(3, 0), Qt::UTC);
    for (int i = 0; i < static_cast<int>(week.rows.size()); ++i)
      if (auto m = meetingOf(RecordView(&week, i))) c.meetings.push_back(*m);
    for (int i = 0; i < static_cast<int>(results.rows.size()); ++i)
      for (const auto& e : examsOf(RecordView(&results, i))) c.exams.push_back(e);
    return c;
  }
};

// Checks the conversion before any file is written: the course name loses its parenthesised count,
// start and end come from the periods, and the lecturer is carried over.
TEST(CalendarExport, RowsBecomeMeetingsAndSittings) {
  TermCalendar c = FixtureWeek().calendar();
  ASSERT_EQ(c.meetings.size(), 3u);
  EXPECT_EQ(c.meetings[0].course, "Giải tích");
  EXPECT_EQ(c.meetings[0].start, QDateTime(QDate(2026, 12, 7), QTime(7, 0)));
  EXPECT_EQ(c.meetings[0].end, QDateTime(QDate(2026, 12, 7), QTime(9, 30)));
  EXPECT_EQ(c.meetings[1].lecturer, "Lê Thị Hoa");
  EXPECT_TRUE(c.meetings[2].allDay);
  // The whole-day meeting on 11 December ends at midnight at the start of 12 December, the
  // following day.
  EXPECT_EQ(c.meetings[2].end, QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
  ASSERT_EQ(c.exams.size(), 3u);
  // Exams come row by row and sitting by sitting, so index 1 is row 1's second sitting and index 2
  // is row 2's first.
  EXPECT_EQ(c.exams[1].sitting, 2);
  // A date without its hour starts with its part of the day.
  EXPECT_EQ(c.exams[2].start, QDateTime(QDate(2026, 12, 23), QTime(13, 0)));
  // A sitting lasts 90 minutes: 13:00 to 14:30 here, just as row 1's sittings run from 7:30 to
  // 9:00 in the Python test.
  EXPECT_EQ(c.exams[2].end, QDateTime(QDate(2026, 12, 23), QTime(14, 30)));
}

TEST(CalendarExport, LibicalReadsBackEveryEventInVietnamTime) {
  const QByteArray ics = icsText(FixtureWeek().calendar());
  EXPECT_TRUE(ics.startsWith("BEGIN:VCALENDAR\r\n"));
  // Lines are split on LF, so each size still counts its CR. The limit of 76 therefore leaves 75
  // octets of content, the line limit of RFC 5545, and any longer line must be folded.
  for (const QByteArray& line : ics.split('\n')) EXPECT_LE(line.size(), 76) << line.toStdString();

  // libical parses the whole text. An error count of 0 means every component and property was
  // accepted.
  icalcomponent* cal = icalparser_parse_string(ics.constData());
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(icalcomponent_count_errors(cal), 0);
  // The file carries its own VTIMEZONE, whose TZID must equal kTimeZone, the zone every timed
  // event names.
  icalcomponent* tz = icalcomponent_get_first_component(cal, ICAL_VTIMEZONE_COMPONENT);
  ASSERT_NE(tz, nullptr);
  EXPECT_STREQ(icalproperty_get_tzid(icalcomponent_get_first_property(tz, ICAL_TZID_PROPERTY)), kTimeZone);
  // The zone is built from a clone of that component, so freeing the zone and freeing cal at the
  // end release separate copies.
  icaltimezone* zone = icaltimezone_new();
  ASSERT_TRUE(icaltimezone_set_component(zone, icalcomponent_new_clone(tz)));

  struct Seen {
    std::string summary, location, start, end, tzid;
    time_t utcStart;
  };
  std::vector<Seen> seen;
  for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
    icalproperty* start = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
    icalparameter* tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER);
    icalproperty* loc = icalcomponent_get_first_property(e, ICAL_LOCATION_PROPERTY);
    // The start gets the zone read from the file, so the UTC conversion uses the file's own offset
    // rule.
    icaltimetype s = icalproperty_get_dtstart(start);
    s.zone = zone;
    seen.push_back({icalcomponent_get_summary(e), loc ? icalproperty_get_location(loc) : "",
                    icaltime_as_ical_string(icalcomponent_get_dtstart(e)),
                    icaltime_as_ical_string(icalcomponent_get_dtend(e)), tzid ? icalparameter_get_tzid(tzid) : "",
                    icaltime_as_timet_with_zone(s, zone)});
  }
  // The events come in the order they were added: the three meetings, then the three sittings.
  ASSERT_EQ(seen.size(), 6u);  // three meetings of the week, three sittings
  EXPECT_EQ(seen[0].summary, "Giải tích");
  EXPECT_EQ(seen[0].location, "A101");
  EXPECT_EQ(seen[0].start, "20261207T070000");
  EXPECT_EQ(seen[0].end, "20261207T093000");
  EXPECT_EQ(seen[0].tzid, kTimeZone);
  // 07:00 in Vietnam is 00:00 UTC.
  EXPECT_EQ(seen[0].utcStart, 1796601600);
  EXPECT_EQ(seen[1].summary, "Lập trình, cơ bản; nâng cao");  // escaped and read back whole
  // A meeting without a time is a whole-day event, zone-free.
  EXPECT_EQ(seen[2].start, "20261211");
  EXPECT_EQ(seen[2].end, "20261212");
  EXPECT_EQ(seen[2].tzid, "");
  EXPECT_EQ(seen[3].summary, "Thi lần 1: Giải tích (3)");
  EXPECT_EQ(seen[4].start, "20270105T073000");
  // Every sitting is timed and names the zone.
  for (std::size_t i = 3; i < seen.size(); ++i) EXPECT_EQ(seen[i].tzid, kTimeZone);
  // The zone is freed together with its cloned component, and cal is freed last.
  icaltimezone_free(zone, 1);
  icalcomponent_free(cal);
}

// Python's standard library, reading the file as plain text: unfolds the
// lines, reads each event's times in the named zone and prints them in UTC.
constexpr char kPythonReader[] = R"PY(
import sys, datetime, zoneinfo
raw = open(sys.argv[1], 'rb').read().decode('utf-8')
assert '\r\n' in raw and '\n' not in raw.replace('\r\n', '')
lines = raw.replace('\r\n ', '').split('\r\n')
zones = [l.split(':', 1)[1] for l in lines if l.startswith('TZID:')]
events, cur = [], None
for l in lines:
    if l == 'BEGIN:VEVENT': cur = {}
    elif l == 'END:VEVENT': events.append(cur); cur = None
    elif cur is not None and ':' in l:
        head, value = l.split(':', 1)
        name, *params = head.split(';')
        cur[name] = (dict(p.split('=', 1) for p in params), value)
print('zones', ','.join(zones))
for e in events:
    out = []
    for key in ('DTSTART', 'DTEND'):
        params, value = e[key]
        if params.get('VALUE') == 'DATE':
            out.append(datetime.datetime.strptime(value, '%Y%m%d').strftime('%Y-%m-%d'))
            continue
        local = datetime.datetime.strptime(value, '%Y%m%dT%H%M%S').replace(tzinfo=zoneinfo.ZoneInfo(params['TZID']))
        out.append(local.astimezone(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M'))
    print(' | '.join(out + [e['SUMMARY'][1], e.get('LOCATION', ({}, ''))[1]]))
)PY";

// The file is written in binary mode so its CRLF line ends reach Python unchanged, and the script
// asserts there is no bare LF. python3 must be on the path. The run may take up to 30 seconds, and
// a non-zero exit prints the script's standard error.
TEST(CalendarExport, PythonReadsTheFileAsText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString ics = dir.filePath("tkb.ics"), script = dir.filePath("read.py");
  {
    std::ofstream(ics.toStdString(), std::ios::binary) << icsText(FixtureWeek().calendar()).toStdString();
    std::ofstream(script.toStdString()) << kPythonReader;
  }
  QProcess py;
  py.start("python3", {script, ics});
  ASSERT_TRUE(py.waitForFinished(30000));
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  // SkipEmptyParts drops the empty piece that follows the final newline.
  const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Local times are 7 hours ahead of UTC, so 07:00 prints as 00:00 and 13:00 as 06:00. The reader
  // does not unescape text, so the comma and semicolon keep their backslashes, which shows the
  // export escaped them. Whole-day events print as plain dates.
  const QStringList expected = {
      "zones Asia/Ho_Chi_Minh",
      "2026-12-07 00:00 | 2026-12-07 02:30 | Giải tích | A101",
      "2026-12-09 06:00 | 2026-12-09 08:30 | Lập trình\\, cơ bản\\; nâng cao | B203",
      "2026-12-11 | 2026-12-12 | Thể dục | SAN",
      "2026-12-21 00:30 | 2026-12-21 02:00 | Thi lần 1: Giải tích (3) | A101",
      "2027-01-05 00:30 | 2027-01-05 02:00 | Thi lần 2: Giải tích (3) | A102",
      "2026-12-23 06:00 | 2026-12-23 07:30 | Thi lần 1: Lập trình cơ bản (3) | B203",
  };
  EXPECT_EQ(out, expected);
}

}  // namespace
