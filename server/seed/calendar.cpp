/*
 * Does calendar arithmetic on Gregorian day numbers counted from 1970-01-01, and lays out the
 * academic year as three terms with fixed dates. makeCalendar finds the term that holds a given
 * day and derives from it the study, registration and re-exam terms, the summer year and the list
 * of every term from a first year on.
 */
#include "server/seed/calendar.h"

namespace qzv::seed {

// The year is shifted to start in March, so a leap day falls at its end; time fields are ignored.
// For example, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, so 4·146097 +
// 135080 − 719468 = 0.
int64_t dayNumber(const DateTime& d) {
  int y = d.year - (d.month <= 2);
  int era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * static_cast<unsigned>(d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d.day) - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of dayNumber; the time fields keep their defaults.
DateTime fromDayNumber(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = static_cast<int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  DateTime out;
  out.year = static_cast<int>(y + (m <= 2));
  out.month = static_cast<int>(m);
  out.day = static_cast<int>(d);
  return out;
}

DateTime addDays(const DateTime& d, int days) {
  DateTime out = fromDayNumber(dayNumber(d) + days);
  out.hour = d.hour, out.minute = d.minute, out.second = d.second, out.millisecond = d.millisecond;
  return out;
}

DateTime atTime(const DateTime& day, int hour, int minute) {
  DateTime out{day.year, day.month, day.day, hour, minute, 0, 0};
  return out;
}

int weekdayVn(const DateTime& d) {
  int64_t n = dayNumber(d);  // 1970-01-01 was a Thursday
  // The +7 keeps negative day numbers in range. For example, day 0 gives (0 + 7 + 3) % 7 = 3,
  // Thursday, so the result is 5.
  int dow = static_cast<int>(((n % 7) + 7 + 3) % 7);  // 0 = Monday
  // Returns 2 for Monday through 8 for Sunday.
  return dow + 2;
}

Term termOf(int namHoc, int hocKy) {
  Term t;
  t.namHoc = namHoc;
  t.hocKy = hocKy;
  // Any hocKy other than 1 or 2 gets the summer dates.
  switch (hocKy) {
    case 1:
      t.batDau = {namHoc, 8, 15};
      t.ketThuc = {namHoc + 1, 1, 14, 23, 59, 59};
      break;
    case 2:
      t.batDau = {namHoc + 1, 1, 15};
      t.ketThuc = {namHoc + 1, 6, 14, 23, 59, 59};
      break;
    default:
      t.batDau = {namHoc + 1, 6, 15};
      t.ketThuc = {namHoc + 1, 8, 14, 23, 59, 59};
      break;
  }
  return t;
}

Term nextRegular(const Term& t) { return t.hocKy == 1 ? termOf(t.namHoc, 2) : termOf(t.namHoc + 1, 1); }
Term previousRegular(const Term& t) { return t.hocKy == 2 ? termOf(t.namHoc, 1) : termOf(t.namHoc - 1, 2); }

Calendar makeCalendar(const DateTime& today, int firstYear) {
  Calendar c;
  c.today = today;
  // For example, on 2024-03-10: not after 15 August, so the year is 2023 and the term is term 2 of
  // 2023. Registration is then term 1 of 2024 and re-exam term 1 of 2023. From 15 June the summer
  // term makes the study term term 2.
  bool afterStart = today.month > 8 || (today.month == 8 && today.day >= 15);
  int year = afterStart ? today.year : today.year - 1;
  Term now;
  if (afterStart || (today.month == 1 && today.day < 15))
    now = termOf(year, 1);
  else if (today.month < 6 || (today.month == 6 && today.day < 15))
    now = termOf(year, 2);
  else
    now = termOf(year, 3);
  c.study = now.hocKy == 3 ? termOf(now.namHoc, 2) : now;
  c.registration = nextRegular(c.study);
  c.reexam = previousRegular(c.study);
  c.summerYear = c.study.namHoc;  // the summer that follows the term in progress
  for (int y = firstYear; y <= c.registration.namHoc; ++y)
    for (int k = 1; k <= 3; ++k) c.terms.push_back(termOf(y, k));
  return c;
}

// For example, cohort 2022 in term 2 of 2023 gives (1)·2 + 2 = 4.
int programmeSemester(int cohort, const Term& t) { return (t.namHoc - cohort) * 2 + t.hocKy; }

}  // namespace qzv::seed
