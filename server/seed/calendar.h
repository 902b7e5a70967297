#pragma once
// Dates of the demo university, placed around the day the seed runs so that
// registration is open on any day the demo is shown.
//   HK1: 15 Aug – 14 Jan, HK2: 15 Jan – 14 Jun, HK3 (summer): 15 Jun – 14 Aug.

#include <cstdint>
#include <vector>

#include "common/value.h"

namespace qzv::seed {

int64_t dayNumber(const DateTime& d);  // days since 1970-01-01
DateTime fromDayNumber(int64_t days);
DateTime addDays(const DateTime& d, int days);
DateTime atTime(const DateTime& day, int hour, int minute);
int weekdayVn(const DateTime& d);  // 2 = Monday .. 8 = Sunday

struct Term {
  int namHoc = 0, hocKy = 0;  // academic year's first calendar year, term 1..3
  DateTime batDau, ketThuc;
  bool operator==(const Term& o) const { return namHoc == o.namHoc && hocKy == o.hocKy; }
};

Term termOf(int namHoc, int hocKy);
Term nextRegular(const Term& t);
Term previousRegular(const Term& t);

struct Calendar {
  DateTime today;
  Term study;         // regular term in progress (the HK2 just ended during the summer)
  Term registration;  // regular term open for registration
  Term reexam;        // last finished regular term (re-examinations)
  int summerYear = 0; // academic year of the summer term open for wishes
  std::vector<Term> terms;  // every term from the oldest cohort on
};

Calendar makeCalendar(const DateTime& today, int firstYear);

// 1-based semester of a programme for a cohort in a regular term; outside
// 1..8 the cohort has no courses then.
int programmeSemester(int cohort, const Term& t);

}  // namespace qzv::seed
