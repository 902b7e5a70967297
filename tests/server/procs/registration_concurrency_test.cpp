// The registration rush: many sessions adding at once never pass a
// section's capacity and never lose or double a registration.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server/procs/registration_rules.h"
#include "server/procs/support/registration_fixture.h"

namespace qzv::test {
namespace {

// Runs many threads against one shared fixture, each posting an add at the same moment, to test
// capacity and the one-section-per-course rule under contention on both SQLite and Postgres. Each
// thread first spins on an atomic `go` flag, so all threads exist before any of them starts.
// Outcomes are tallied in atomic counters. After every thread is joined, the tallies are compared
// with the seat counts and rows stored in the database.
class RegistrationRush : public ::testing::TestWithParam<store::Dialect> {};

TEST_P(RegistrationRush, SixtyFourStudentsForTenSeatsGiveExactlyTenRegistrations) {
  constexpr int kStudents = 64;
  RegistrationFixture f(kStudents, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // The section starts with exactly 10 free seats (`SLMax - SL`), the figure that every
  // expectation below rests on.
  ASSERT_EQ(f.count(R"(SELECT "SLMax" - "SL" FROM "LopHocPhan" WHERE "TenLopHP" = 'CAP101.262.01')"), 10);

  // Each thread adds one to exactly one of these tallies.
  std::atomic<int> accepted{0}, full{0}, other{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kStudents; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      // Each thread registers a different extra student of the fixture, made for `kStudents`
      // students.
      std::string maSV = RegistrationFixture::extraStudent(i);
      try {
        auto rs =
            f.runAs(maSV, "Exec SP_Insert_LopHP_SV '" + maSV + "','CAP101.262.01','PC-" + std::to_string(i) + "'");
        int64_t err = cell(rs, 0, "Err").asInteger();
        // `kSectionFull` is the only refusal allowed. Any other code is reported with its text.
        if (err != 0 && err != procs::reg::kSectionFull) ADD_FAILURE() << "Err " << err << ": " << cell(rs, 0, "NoiDung").asText();
        (err == 0 ? accepted : err == procs::reg::kSectionFull ? full : other)++;
      } catch (const std::exception& e) {
        // An exception also counts as `other`, so the final `other == 0` check fails as well.
        ADD_FAILURE() << e.what();
        other++;
      }
    });
  // Released only after all 64 threads are created, so their adds overlap as much as possible.
  go = true;
  for (auto& t : threads) t.join();

  // 10 adds are accepted and the other 54 are refused as full, with the stored counts agreeing.
  EXPECT_EQ(accepted, 10);
  EXPECT_EQ(full, kStudents - 10);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(f.enrolled("CAP101.262.01"), 10);
  EXPECT_EQ(f.openRows("CAP101.262.01"), 10);
  // Ten distinct students for `KeHoachID` 10 shows that no student got two rows for it.
  EXPECT_EQ(f.count(R"(SELECT COUNT(DISTINCT "MaSV") FROM "DangKy" WHERE "KeHoachID" = 10)"), 10);
}

TEST_P(RegistrationRush, OneStudentAddingFromManyClientsHoldsTheCourseOnce) {
  RegistrationFixture f(0, GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  const std::vector<std::string> sections = {"INT201.262.01", "INT201.262.02"};
  std::atomic<int> accepted{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  // Sixteen clients of the same student alternate between the two sections of one course (`i %
  // 2`).
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      const std::string& s = sections[static_cast<size_t>(i) % 2];
      auto rs = f.runAs(kStudent, "Exec SP_Insert_LopHP_SV '23000001','" + s + "','PC'");
      // Only successes are counted here; refusal codes are not checked.
      if (cell(rs, 0, "Err").asInteger() == 0) accepted++;
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted, 1);
  // Summed over both sections: the course may be held once, in either section.
  EXPECT_EQ(f.enrolled("INT201.262.01") + f.enrolled("INT201.262.02"), 1);
  EXPECT_EQ(f.openRows("INT201.262.01") + f.openRows("INT201.262.02"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RegistrationRush,
                         ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
