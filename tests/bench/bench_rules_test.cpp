// The bench's own rules: when a simulated student tries a failed call
// again, and how sign-in order fairness is measured.
#include <gtest/gtest.h>

#include "bench/fairness.h"
#include "bench/retry.h"
#include "bench/statements.h"

namespace qzv::bench {
namespace {

using grpc::StatusCode;

TEST(BenchRetryRule, ResendsOnlyWhatChangedNothingAndReadsBeforeResendingAnAdd) {
  const std::string kSV = "21000001";
  struct Case {
    StatusCode code;
    std::string statement;
    int attempt;
    AfterFailure expected;
  };
  const Case cases[] = {
      // Reads, the add check and the confirmation code: again, elsewhere.
      {StatusCode::UNAVAILABLE, sql::studentRecord(kSV), 0, AfterFailure::Resend},
      {StatusCode::UNAVAILABLE, sql::registeredList(kSV), kUnavailableAttempts - 2, AfterFailure::Resend},
      {StatusCode::UNAVAILABLE, sql::kMaCode, 0, AfterFailure::Resend},
      {StatusCode::UNAVAILABLE, sql::kGetDateSrv, 0, AfterFailure::Resend},
      {StatusCode::UNAVAILABLE, sql::programme(kSV, 0), 0, AfterFailure::Resend},
      {StatusCode::UNAVAILABLE, sql::sections("ENG101", kSV, 0), 0, AfterFailure::Resend},
      {StatusCode::UNAVAILABLE, sql::addCheck(kSV, "ENG101.1", 0), 0, AfterFailure::Resend},
      {StatusCode::UNAVAILABLE, "  exec sp_hocphandk '1','2',0", 0, AfterFailure::Resend},
      // The add: its outcome is read first.
      {StatusCode::UNAVAILABLE, sql::add(kSV, "ENG101.1", "BENCH"), 0, AfterFailure::ReadFirst},
      // Other changes, password checks and session calls: never resent.
      {StatusCode::UNAVAILABLE, sql::drop(kSV, 7, "BENCH"), 0, AfterFailure::Stop},
      {StatusCode::UNAVAILABLE, sql::md5Pair("pw", kSV), 0, AfterFailure::Stop},
      {StatusCode::UNAVAILABLE, sql::checkPass(kSV, "pw"), 0, AfterFailure::Stop},
      {StatusCode::UNAVAILABLE, sql::logOn(kSV), 0, AfterFailure::Stop},
      {StatusCode::UNAVAILABLE, sql::sessionRow(1, kSV), 0, AfterFailure::Stop},
      {StatusCode::UNAVAILABLE, "Exec SP_MaSV_CTDT_X '1'", 0, AfterFailure::Stop},
      {StatusCode::UNAVAILABLE, "", 0, AfterFailure::Stop},
      // A server that stays away ends the student's run.
      {StatusCode::UNAVAILABLE, sql::kMaCode, kUnavailableAttempts - 1, AfterFailure::Stop},
      {StatusCode::UNAVAILABLE, sql::add(kSV, "ENG101.1", "BENCH"), kUnavailableAttempts - 1, AfterFailure::Stop},
      // Busy: any call again after a pause, for a while.
      {StatusCode::RESOURCE_EXHAUSTED, sql::add(kSV, "ENG101.1", "BENCH"), 0, AfterFailure::Pause},
      {StatusCode::RESOURCE_EXHAUSTED, "", kBusyAttempts - 2, AfterFailure::Pause},
      {StatusCode::RESOURCE_EXHAUSTED, sql::kMaCode, kBusyAttempts - 1, AfterFailure::Stop},
      // Anything else stops, reads included: the outcome is known.
      {StatusCode::DEADLINE_EXCEEDED, sql::kMaCode, 0, AfterFailure::Stop},
      {StatusCode::PERMISSION_DENIED, sql::studentRecord(kSV), 0, AfterFailure::Stop},
      {StatusCode::INTERNAL, sql::studentRecord(kSV), 0, AfterFailure::Stop},
  };
  for (const Case& c : cases)
    EXPECT_EQ(afterFailure(c.code, c.statement, c.attempt), c.expected)
        << "status " << c.code << ", attempt " << c.attempt << ": " << c.statement;
}

TEST(BenchOrderFairness, LargestLeadAndStudentsOvertakenBySomeoneASecondLater) {
  struct Case {
    const char* what;
    std::vector<SignInTimes> times;  // {arrival, completion} in microseconds
    int64_t lead, overtaken;
  };
  const Case cases[] = {
      {"none", {}, 0, 0},
      {"in order", {{0, 10}, {5, 20}, {2'000'000, 2'000'010}}, 0, 0},
      {"equal completions are no overtaking", {{0, 50}, {10, 50}}, 0, 0},
      // The lead is counted from the earliest one still waiting, not the
      // nearest: 3 s, though the third's neighbour arrived 1 s before it.
      {"lead from the earliest overtaken",
       {{0, 5'000'000}, {1'000'000, 5'100'000}, {3'000'000, 4'000'000}},
       3'000'000,
       2},
      {"a lead under a second counts as a lead, not as overtaking",
       {{0, 1'000'000}, {999'999, 999'000}, {10, 20}},
       999'999,
       0},
      // Given out of arrival order: the measure sorts.
      {"unsorted input", {{2'000'000, 2'100'000}, {0, 3'000'000}}, 2'000'000, 1},
  };
  for (const Case& c : cases) {
    const Fairness f = orderFairness(c.times);
    EXPECT_EQ(f.students, static_cast<int64_t>(c.times.size())) << c.what;
    EXPECT_EQ(f.largestLeadUs, c.lead) << c.what;
    EXPECT_EQ(f.overtaken, c.overtaken) << c.what;
  }
}

}  // namespace
}  // namespace qzv::bench
