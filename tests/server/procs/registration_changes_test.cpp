// Adding and dropping regular-term sections through the engine with the
// client's own statement texts.
#include <gtest/gtest.h>

#include <functional>

#include "server/procs/registration_rules.h"
#include "server/procs/support/registration_fixture.h"

namespace qzv::test {
namespace {

using namespace qzv::procs::reg;

// Builds the client's own statement texts for check, add and drop and runs them through a
// `RegistrationFixture` to test the registration rules. `AddRules` works from a table of cases.
// For each case it runs the check and then the add. It requires the add to give the check's
// verdict, with `Err` 0 whenever the check accepted or warned. It also requires that a refused add
// leaves the `DangKy` row count and the section's seat count as they were. `AddSection` and
// `DropSection` run once per storage dialect and test the stored registration row, the soft drop
// that keeps history, the credit floor, and refusals for locked, foreign, past-term or
// out-of-window rows.
std::string checkText(const std::string& maSV, const std::string& section) {
  return "Exec SP_HocPhanDK '" + maSV + "','" + section + "',0";
}
std::string addText(const std::string& maSV, const std::string& section) {
  return "Exec SP_Insert_LopHP_SV '" + maSV + "','" + section + "','PC-01'";
}
// A drop names the section by its `KeHoachID` number, not by its section name, so that number goes
// into the text unquoted.
std::string dropText(const std::string& maSV, int64_t keHoachID) {
  return "Exec SP_Del_LopHP_SV '" + maSV + "'," + std::to_string(keHoachID) + ",'PC-01'";
}

// Returns the add's `Err` from the first result row, where 0 means accepted. The clock defaults to
// `kNow` unless a case needs another instant.
int64_t addAs(RegistrationFixture& f, const std::string& maSV, const std::string& section, const DateTime& now = kNow) {
  auto rs = f.runAs(maSV, addText(maSV, section), now);
  return cell(rs, 0, "Err").asInteger();
}

// One row of the add-rule table. `setup` may be null, in which case nothing is prepared, and `now`
// is the clock that both the check and the add run at.
struct AddCase {
  const char* name;
  std::string maSV;
  std::string section;
  std::function<void(RegistrationFixture&)> setup;
  DateTime now;
  int64_t code;      // the check's Error
  const char* text;  // part of NoiDung
};

// gtest calls this to print a parameter, so failure output shows the case name instead of the
// struct's bytes.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddRules : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddRules, CheckAndAddGiveTheSameVerdictAndARefusalChangesNothing) {
  const AddCase& c = GetParam();
  RegistrationFixture f;
  // Setup runs before the baseline counts are taken, so a section it registers, such as one added
  // by `holds`, is already part of the baseline.
  if (c.setup) c.setup(f);
  // A section that does not exist has no seat count to read, so the seat count stays 0 and the
  // seat comparison below is skipped for that case.
  int64_t seats = c.code == kNoSuchSection ? 0 : f.enrolled(c.section);
  // The baseline is taken before the check runs, so the final row comparison would also catch a
  // check that wrote a row.
  int64_t rows = f.count(R"(SELECT COUNT(*) FROM "DangKy")");

  ResultSet check = f.runAs(c.maSV, checkText(c.maSV, c.section), c.now);
  // The check and the add name their code column differently: `Error` for the check, `Err` for the
  // add.
  ASSERT_EQ(columnNames(check), (std::vector<std::string>{"Error", "NoiDung"}));
  EXPECT_EQ(cell(check, 0, "Error").asInteger(), c.code);
  // The expected text only has to appear somewhere in `NoiDung`. An empty text, as in the accepted
  // cases, is found at position 0 and so always passes.
  EXPECT_NE(cell(check, 0, "NoiDung").asText().find(c.text), std::string::npos) << cell(check, 0, "NoiDung").asText();

  ResultSet add = f.runAs(c.maSV, addText(c.maSV, c.section), c.now);
  ASSERT_EQ(columnNames(add), (std::vector<std::string>{"Err", "NoiDung"}));
  // A warning still lets the add through. For example, in the retake case the check answers
  // `kWarning` while the add answers 0 and writes one row.
  bool accepted = c.code == kAccepted || c.code == kWarning;
  // Refusals must match the check's code. For example, in `SectionFull` both the check and the add
  // answer `kSectionFull`, and the row and seat counts stay at their baselines.
  EXPECT_EQ(cell(add, 0, "Err").asInteger(), accepted ? 0 : c.code) << cell(add, 0, "NoiDung").asText();
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "DangKy")"), rows + (accepted ? 1 : 0));
  if (c.code != kNoSuchSection) {
    EXPECT_EQ(f.enrolled(c.section), seats + (accepted ? 1 : 0));
  }
}

// Setup helper that first registers `kStudent` in the given section and requires the add to
// succeed.
void holds(RegistrationFixture& f, const char* section) { ASSERT_EQ(addAs(f, kStudent, section), 0); }

// The two window cases pin the closing boundary: 2027-01-02 17:00:00 is still accepted, and one
// second later is refused. The already-registered and clash cases both first hold `INT201.262.01`.
// The lambda at the end turns each case name into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, AddRules,
                         ::testing::Values(AddCase{"Accepted", kStudent, "MAT201.262.02", nullptr, kNow, kAccepted, ""},
                                           AddCase{"WindowEndIsInclusive", kStudent, "MAT201.262.02", nullptr,
                                                   DateTime{2027, 1, 2, 17, 0, 0, 0}, kAccepted, ""},
                                           AddCase{"WindowClosed", kStudent, "MAT201.262.02", nullptr,
                                                   DateTime{2027, 1, 2, 17, 0, 1, 0}, kWindowClosed,
                                                   "Ngoài thời gian đăng ký học phần!"},
                                           AddCase{"WindowNotYetOpen", kStudent, "MAT201.262.02", nullptr,
                                                   DateTime{2026, 12, 5, 7, 29, 0, 0}, kWindowClosed,
                                                   "Ngoài thời gian"},
                                           AddCase{"NoSuchSection", kStudent, "XYZ.262.01", nullptr, kNow,
                                                   kNoSuchSection, "không tồn tại"},
                                           AddCase{"SectionOfAnotherTerm", kStudent, "INT201.261.01", nullptr, kNow,
                                                   kOtherTerm, "không thuộc học kỳ"},
                                           AddCase{"SectionClosed", kStudent, "MAT201.262.03", nullptr, kNow,
                                                   kSectionClosed, "đã khóa"},
                                           AddCase{"SectionFull", kStudent, "ENG201.262.02", nullptr, kNow,
                                                   kSectionFull, "đã đủ số lượng (1/1)"},
                                           AddCase{"CourseAlreadyRegistered", kStudent, "INT201.262.02",
                                                   [](RegistrationFixture& f) { holds(f, "INT201.262.01"); }, kNow,
                                                   kAlreadyRegistered, "Học phần đã đăng ký rồi (lớp INT201.262.01)!"},
                                           AddCase{"CoursePassed", kStudent, "INT101.262.01", nullptr, kNow,
                                                   kCoursePassed, "Học phần đã đạt!"},
                                           AddCase{"CoursePassedRetakeAllowedWithWarning", kStudent, "INT101.262.01",
                                                   [](RegistrationFixture& f) {
                                                     // This `SVLoai` value makes the same passed course a
                                                     // warning instead of a refusal, so this add is
                                                     // expected to go through.
                                                     f.exec(R"(UPDATE "SinhVien" SET "SVLoai" = 3 WHERE "MaSV" = ?)",
                                                            {T(kStudent)});
                                                   },
                                                   kNow, kWarning, "Cảnh báo"},
                                           AddCase{"NotInProgramme", kStudent, "PHY101.262.01", nullptr, kNow,
                                                   kNotInProgramme, "không có trong chương trình"},
                                           AddCase{"PrerequisiteMissing", kOther, "INT201.262.02", nullptr, kNow,
                                                   kPrerequisiteMissing, "INT101 - Lập trình cơ bản"},
                                           AddCase{"FeesOwed", kStudent, "MAT201.262.02",
                                                   [](RegistrationFixture& f) {
                                                     // Marks the 2025 fees as unpaid, which the case
                                                     // expects the add to refuse with `kFeesOwed`.
                                                     f.exec(R"(UPDATE "HocPhi" SET "DaNop" = 0 WHERE "NamHoc" = 2025)");
                                                   },
                                                   kNow, kFeesOwed, "nợ học phí"},
                                           AddCase{"TimetableClash", kStudent, "MAT201.262.01",
                                                   [](RegistrationFixture& f) { holds(f, "INT201.262.01"); }, kNow,
                                                   kTimetableClash, "Trùng lịch học với lớp học phần INT201.262.01!"},
                                           AddCase{"CreditMaximum", kStudent, "ENG201.262.01",
                                                   [](RegistrationFixture& f) {
                                                     // Lowers the credit maximum to 4, so after holding
                                                     // `INT201.262.02` the `ENG201` add is expected to
                                                     // report a total of 5 against that limit.
                                                     f.exec(R"(UPDATE "HeThong" SET "TinChiToiDa" = 4)");
                                                     // This section is added after the limit is lowered,
                                                     // so its own credits must fit under 4 or the setup
                                                     // assertion fails.
                                                     holds(f, "INT201.262.02");
                                                   },
                                                   kNow, kCreditLimit, "(5/4 tín chỉ)"}),
                         [](const ::testing::TestParamInfo<AddCase>& i) { return std::string(i.param.name); });

// Add and drop tests run once per storage dialect, named by `dialectName`.
class AddSection : public ::testing::TestWithParam<store::Dialect> {};
class DropSection : public ::testing::TestWithParam<store::Dialect> {};

TEST_P(AddSection, RecordsTheRegistrationAsTheRegisteredListShowsIt) {
  RegistrationFixture f(0, GetParam());
  // If the fixture could not open or prepare the chosen backend, the test stops here with the
  // fixture's error text.
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // The literal student code in the text must equal `kStudent`, because the row count below
  // filters on `kStudent`.
  ResultSet add = f.runAs(kStudent, "Exec SP_Insert_LopHP_SV '23000001','INT201.262.01','PC-01'");
  EXPECT_EQ(cell(add, 0, "Err").asInteger(), 0);
  EXPECT_EQ(cell(add, 0, "NoiDung").asText(), "Đăng ký thành công lớp học phần INT201.262.01.");
  // The stored row must carry the section's `KeHoachID` 1, the host name from the statement, and
  // `TrangThai` 1.
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "DangKy" WHERE "MaSV" = ? AND "KeHoachID" = 1 AND "HostName" = 'PC-01'
                       AND "TrangThai" = 1)",
                    {T(kStudent)}),
            1);
}

TEST_P(DropSection, OwnOpenRowIsDroppedAndTheSeatFreedAndTheCourseCanBeTakenAgain) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  ASSERT_EQ(addAs(f, kStudent, "INT201.262.01"), 0);
  ASSERT_EQ(f.enrolled("INT201.262.01"), 1);

  // Drops by `KeHoachID` 1 from a different host, `PC-02`, so the history check below can tell the
  // dropper's host from the adder's.
  ResultSet drop = f.runAs(kStudent, "Exec SP_Del_LopHP_SV '23000001',1,'PC-02'");
  // A drop answers exactly one row.
  ASSERT_EQ(drop.rows.size(), 1u);
  EXPECT_EQ(cell(drop, 0, "Err").asInteger(), 0);
  EXPECT_EQ(f.enrolled("INT201.262.01"), 0);
  // The row no longer counts as open, although it still exists as history.
  EXPECT_EQ(f.openRows("INT201.262.01"), 0);
  // The row stays as history with who dropped it.
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "DangKy" WHERE "KeHoachID" = 1 AND "HostNameDelete" = 'PC-02'
                       AND "NgayDelete" IS NOT NULL AND "TrangThai" = 0)"),
            1);
  // Dropping again finds nothing; the seat count does not go below zero.
  EXPECT_EQ(cell(f.runAs(kStudent, dropText(kStudent, 1)), 0, "Err").asInteger(), 2);
  // The refused second drop must not move the seat count below the 0 left by the first.
  EXPECT_EQ(f.enrolled("INT201.262.01"), 0);

  // Another section of the same course is accepted, so the dropped row no longer counts as the
  // course already being registered.
  EXPECT_EQ(addAs(f, kStudent, "INT201.262.02"), 0);
}

// The server holds to the client's credit floor: 2 credits below an
// average of 2, 4 credits from 2 up, counted before the drop.
TEST_P(DropSection, RefusedAtTheCreditFloor) {
  // Reads the credit floor from the student's average: below 2 the floor is 2 credits, from 2 up
  // it is 4, and the credits are counted before the drop.
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Soft-deletes the student's existing rows of term 2 of 2026, so the `INT201` section added next
  // is the only one counted against the floor.
  f.exec(R"(UPDATE "DangKy" SET "NgayDelete" = ? WHERE "MaSV" = ? AND "NamHoc" = 2026 AND "HocKy" = 2)",
         {Value::dateTime(kNow), Value::text(kStudent)});
  ASSERT_EQ(addAs(f, kStudent, "INT201.262.01"), 0);
  // `count` reads the single value of the query, which here is the course's credit count, not a
  // row count.
  const int64_t credits = f.count(R"(SELECT "SoTC" FROM "HocPhan" WHERE "MaHP" = 'INT201')");
  // Credits of 3 or 4 make both halves decidable. With an average of 3.1 the floor is 4, and 3 or
  // 4 credits is at or under it, so the drop is refused. With 1.5 the floor is 2, and 3 or 4 is
  // above it, so the drop is allowed.
  ASSERT_GT(credits, 2);
  ASSERT_LE(credits, 4);

  f.exec(R"(UPDATE "SinhVien" SET "TBCTL" = 3.1 WHERE "MaSV" = ?)", {Value::text(kStudent)});
  ResultSet refused = f.runAs(kStudent, dropText(kStudent, 1));
  // The credit-floor refusal answers `Err` 5.
  EXPECT_EQ(cell(refused, 0, "Err").asInteger(), 5);
  EXPECT_EQ(cell(refused, 0, "NoiDung").asText(), "Không thể xóa học phần vì số tín chỉ còn lại dưới mức quy định!");
  // The refused drop leaves the row open.
  EXPECT_EQ(f.openRows("INT201.262.01"), 1);

  // An average of 1.5 is below 2, so the floor falls to 2 credits and the same drop now passes.
  f.exec(R"(UPDATE "SinhVien" SET "TBCTL" = 1.5 WHERE "MaSV" = ?)", {Value::text(kStudent)});
  EXPECT_EQ(cell(f.runAs(kStudent, dropText(kStudent, 1)), 0, "Err").asInteger(), 0);
  EXPECT_EQ(f.openRows("INT201.262.01"), 0);
}

TEST_P(DropSection, RefusedForALockedRowAnotherStudentsRowOrAClosedWindow) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Writes a locked row (`TrangThai` 2) for section 5 directly, without going through the add
  // procedure.
  f.exec(R"(INSERT INTO "DangKy" ("MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "TrangThai", "NgayInsert")
            VALUES (?, 5, 'ENG201', 2026, 2, 2, ?))",
         {T(kStudent), Value::dateTime(kNow)});
  // The direct insert bypassed the seat counter, so `SL` is set to 1 by hand. That way the final
  // check that the seat count stays 1 shows the locked-row drop freed no seat.
  f.exec(R"(UPDATE "LopHocPhan" SET "SL" = 1 WHERE "KeHoachID" = 5)");
  // Gives `kOther` a row in section 4. The drop of `KeHoachID` 4 under `kStudent`'s code must not
  // find or remove it.
  ASSERT_EQ(addAs(f, kOther, "MAT201.262.02"), 0);
  // `kStudent`'s own open row in section 1, which is the target of the closed-window case.
  ASSERT_EQ(addAs(f, kStudent, "INT201.262.01"), 0);

  struct Case {
    const char* name;
    std::string text;
    DateTime now;
    int64_t err;
  };
  // Expected codes: 4 for a locked row, 2 when no own row is found, 3 for a row of a past term, 1
  // when the clock is outside the window. 2027-01-03 falls after the 2027-01-02 17:00 end that
  // `AddRules` showed.
  for (const Case& c : std::vector<Case>{
           {"locked row", dropText(kStudent, 5), kNow, 4},
           {"another student's section under my code", dropText(kStudent, 4), kNow, 2},
           {"past-term row", dropText(kStudent, 20), kNow, 3},
           {"window closed", dropText(kStudent, 1), DateTime{2027, 1, 3}, 1},
       }) {
    // Puts the case name into any failure raised inside this iteration.
    SCOPED_TRACE(c.name);
    ResultSet rs = f.runAs(kStudent, c.text, c.now);
    EXPECT_EQ(cell(rs, 0, "Err").asInteger(), c.err) << cell(rs, 0, "NoiDung").asText();
  }
  // After all four refusals every targeted row is still open, and the locked section's seat count
  // is still the 1 set above.
  EXPECT_EQ(f.openRows("ENG201.262.01"), 1);
  EXPECT_EQ(f.enrolled("ENG201.262.01"), 1);
  EXPECT_EQ(f.openRows("MAT201.262.02"), 1);
  EXPECT_EQ(f.openRows("INT201.262.01"), 1);
  // `INT101.252.01` is the past-term row that the drop of `KeHoachID` 20 was aimed at.
  EXPECT_EQ(f.openRows("INT101.252.01"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, AddSection, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);
INSTANTIATE_TEST_SUITE_P(Backends, DropSection, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
