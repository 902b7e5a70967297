/*
 * Checks a database after a rush in a single read. It compares each non-summer section's SL with
 * its live registrations and its capacity. It confirms every accepted add is still held, and finds
 * students holding a section, or a course within one term, more than once. Counts go into an
 * InvariantReport with at most ten example lines, and printInvariants writes it out.
 */
#include "bench/invariants.h"

#include <set>
#include <utility>

#include "server/store/connection.h"

namespace qzv::bench {

int64_t integerOf(const Value& v) {
  switch (v.type()) {
    case ValueType::Integer: return v.asInteger();
    // A float is truncated toward zero.
    case ValueType::Float: return static_cast<int64_t>(v.asFloat());
    // std::stoll throws when the text does not start with a number.
    case ValueType::Text: return std::stoll(v.asText());
    // Null and any other type count as 0.
    default: return 0;
  }
}

std::string textOf(const Value& v) { return v.type() == ValueType::Text ? v.asText() : displayText(v); }

namespace {

void note(InvariantReport& r, const std::string& what) {
  // Keeps the first ten examples; counts go on past that.
  if (r.examples.size() < 10) r.examples.push_back(what);
}

}  // namespace

InvariantReport checkInvariants(const std::string& dbUrl, const std::vector<AcceptedAdd>& accepted) {
  InvariantReport r;
  auto db = store::openDatabase(dbUrl);
  db->read([&](store::Connection& c) {
    // Summer classes (term 3) count their seats in "DangKyHocHe".
    ResultSet sections = c.query(R"(SELECT l."TenLopHP", l."SL", l."SLMax",
                                           (SELECT COUNT(*) FROM "DangKy" d
                                             WHERE d."KeHoachID" = l."KeHoachID" AND d."NgayDelete" IS NULL)
                                    FROM "LopHocPhan" l
                                   WHERE l."HocKy" <> 3)");
    for (const Row& row : sections.rows) {
      ++r.sections;
      // Columns in query order: name, SL, SLMax, then the live count from the subquery.
      const int64_t sl = integerOf(row[1]), slMax = integerOf(row[2]), live = integerOf(row[3]);
      if (sl != live) {
        ++r.countMismatches;
        note(r, "section " + textOf(row[0]) + ": SL " + std::to_string(sl) + " but " + std::to_string(live) +
                    " live registrations");
      }
      // Over capacity when either the stored count or the live count exceeds SLMax.
      if (sl > slMax || live > slMax) {
        ++r.overCapacity;
        note(r, "section " + textOf(row[0]) + ": " + std::to_string(live) + " registered, capacity " +
                    std::to_string(slMax));
      }
      // Only sections with a positive capacity can count as full: 30 live of SLMax 30 is full, but
      // 0 of 0 is not.
      if (slMax > 0 && live >= slMax) ++r.fullSections;
    }

    ResultSet live = c.query(R"(SELECT d."MaSV", l."TenLopHP" FROM "DangKy" d
                                 JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                                WHERE d."NgayDelete" IS NULL)");
    std::set<std::pair<std::string, std::string>> held;
    // Keyed by student code and section name; a duplicate live row collapses into one pair, and
    // duplicates are counted separately below.
    for (const Row& row : live.rows) held.emplace(textOf(row[0]), textOf(row[1]));
    r.liveRegistrations = static_cast<long>(live.rows.size());
    for (const AcceptedAdd& a : accepted)
      if (!held.count({a.maSV, a.tenLopHP})) {
        ++r.acceptedMissing;
        note(r, "accepted add missing: " + a.maSV + " " + a.tenLopHP);
      }

    ResultSet dupSections = c.query(R"(SELECT "MaSV", "KeHoachID", COUNT(*) FROM "DangKy" WHERE "NgayDelete" IS NULL
                                        GROUP BY "MaSV", "KeHoachID" HAVING COUNT(*) > 1)");
    r.duplicateSections = static_cast<long>(dupSections.rows.size());
    for (const Row& row : dupSections.rows)
      note(r, "student " + textOf(row[0]) + " holds section " + textOf(row[1]) + " " + textOf(row[2]) + " times");
    // Grouped by year and term as well, so the same course taken in two terms is not a duplicate.
    ResultSet dupCourses = c.query(R"(SELECT "MaSV", "MaHP", COUNT(*) FROM "DangKy" WHERE "NgayDelete" IS NULL
                                       GROUP BY "MaSV", "MaHP", "NamHoc", "HocKy" HAVING COUNT(*) > 1)");
    r.duplicateCourses = static_cast<long>(dupCourses.rows.size());
    for (const Row& row : dupCourses.rows)
      note(r, "student " + textOf(row[0]) + " holds course " + textOf(row[1]) + " " + textOf(row[2]) + " times");
  });
  return r;
}

void printInvariants(std::ostream& out, const InvariantReport& r) {
  out << "\ninvariants " << (r.ok() ? "hold" : "BROKEN") << "\n";
  out << "  sections " << r.sections << " (" << r.fullSections << " full), live registrations "
      << r.liveRegistrations << "\n";
  out << "  SL different from live registrations: " << r.countMismatches << "\n";
  out << "  over capacity: " << r.overCapacity << "\n";
  out << "  accepted adds missing: " << r.acceptedMissing << "\n";
  out << "  duplicate live registrations: " << r.duplicateSections << " of a section, " << r.duplicateCourses
      << " of a course in one term\n";
  for (const auto& e : r.examples) out << "  - " << e << "\n";
}

}  // namespace qzv::bench
