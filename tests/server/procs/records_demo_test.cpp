// The demo university as the records tabs show it to a new user: marks over
// several terms, fees and exams, a full week of classes, and an account
// that meets every graduation requirement.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "server/catalog/catalog.h"
#include "server/seed/seed.h"
#include "server/sql/engine.h"
#include "server/store/connection.h"
#include "server/store/password_hash.h"
#include "server/store/support/backends.h"

namespace qzv::test {
namespace {

// One demo university per backend, seeded once for the whole suite.
class RecordsDemo : public ::testing::TestWithParam<store::Dialect> {
 protected:
  // Holds one backend's seeded database, the catalog, and the engine built over that catalog. The
  // engine is declared after the catalog, so it is destroyed before it. skip collects
  // freshDatabase's reason when no database could be made, and that reason becomes the failure
  // message.
  struct Demo {
    std::unique_ptr<store::Database> db;
    catalog::Catalog catalog;
    std::unique_ptr<sql::Engine> engine;
    std::string skip;
  };
  // Maps each dialect to its Demo, so every test of a backend reuses one seeded database instead
  // of reseeding. SetUp creates the map lazily and TearDownTestSuite deletes it.
  static inline std::map<store::Dialect, std::unique_ptr<Demo>>* demos_ = nullptr;

  // Runs once after the suite's last test. Deleting the map destroys every Demo, and resetting the
  // pointer lets a later SetUp rebuild from scratch.
  static void TearDownTestSuite() {
    delete demos_;
    demos_ = nullptr;
  }
  void SetUp() override {
    if (!demos_) demos_ = new std::map<store::Dialect, std::unique_ptr<Demo>>;
    // operator[] inserts an empty pointer for a dialect not seen yet, which is how the first test
    // of each backend knows it must seed.
    auto& d = (*demos_)[GetParam()];
    if (!d) {
      d = std::make_unique<Demo>();
      d->db = store::testing::freshDatabase(GetParam(), d->skip);
      if (d->db) {
        // Migrates before seeding, because seedDemo writes into the migrated tables.
        store::migrate(*d->db);
        seed::SeedOptions o;
        o.students = 120;
        // The seed's today matches the clock that run() fixes, so "last year", "the term in
        // progress" and "the week in progress" in the tests below refer to the same dates.
        o.today = DateTime{2026, 12, 12};
        seed::seedDemo(*d->db, o);
        // Objects are registered into the catalog before the engine is constructed over it.
        catalog::registerServerObjects(d->catalog);
        d->engine = std::make_unique<sql::Engine>(d->catalog);
      }
    }
    // Made once: every later test fails on it too.
    if (!d->db) FAIL() << d->skip;
    // A borrowed pointer: the map keeps ownership for the whole suite.
    demo_ = d.get();
  }
  // Runs text as the given student with a verified password and a fixed logon, against the shared
  // database.
  ResultSet run(const std::string& maSV, const std::string& text) {
    catalog::SessionState session;
    session.studentCode = maSV;
    session.passwordVerified = true;
    session.logonId = 1;
    catalog::ExecContext ctx(*demo_->db, session);
    // Pins the server clock to 10:00 on the seed's today, so results do not depend on when the
    // suite runs.
    ctx.now = [] { return DateTime{2026, 12, 12, 10, 0, 0, 0}; };
    return demo_->engine->run(text, std::nullopt, ctx);
  }
  // Looks a cell up by column name. Both lookups are range-checked, so a bad row or column fails
  // the test instead of reading a wrong cell.
  static const Value& at(const ResultSet& rs, std::size_t row, std::string_view column) {
    return rs.rows.at(row).at(static_cast<std::size_t>(rs.columnIndex(column)));
  }

  Demo* demo_ = nullptr;
};

// Checks the earlier terms against the current one: past terms carry marks and are fully paid,
// while the current term has exams ahead and fees still owed.
TEST_P(RecordsDemo, MarksOfSeveralTermsFeesAndExams) {
  // 21000001 is in its third year: the two terms of last year have marks.
  for (const char* term : {"1,2025", "2,2025"}) {
    // Each term string supplies both the term and the year, e.g. "1,2025" yields
    // FC_SVDK_KetQua('21000001',1,2025).
    ResultSet rs = run("21000001", std::string("Select * From FC_SVDK_KetQua('21000001',") + term + ")");
    ASSERT_GE(rs.rows.size(), 4u) << term;
    for (std::size_t i = 0; i < rs.rows.size(); ++i) {
      EXPECT_FALSE(at(rs, i, "DiemMax").isNull());
      EXPECT_FALSE(at(rs, i, "Ngay1").isNull());
      // Exact equality of fee and amount paid: every course of a past term is fully paid.
      EXPECT_EQ(at(rs, i, "HocPhi").asFloat(), at(rs, i, "DaNop").asFloat());
    }
  }
  // The term in progress: exams ahead, some fees still owed.
  ResultSet now = run("21000001", "Select * From FC_SVDK_KetQua('21000001',1,2026)");
  ASSERT_FALSE(now.rows.empty());
  double owed = 0;
  for (std::size_t i = 0; i < now.rows.size(); ++i) {
    EXPECT_TRUE(at(now, i, "DiemMax").isNull());
    EXPECT_GT(at(now, i, "Ngay1").asDateTime().year, 2025);
    // Sums the unpaid remainder over all courses of the term. Only the total has to be positive,
    // so a single unpaid course is enough.
    owed += at(now, i, "HocPhi").asFloat() - at(now, i, "DaNop").asFloat();
  }
  EXPECT_GT(owed, 0);
}

TEST_P(RecordsDemo, AFullWeekOfClassesInTheWeekInProgress) {
  ResultSet weeks = run("21000001", "Select * from TKBTuan_Nam (1,2026) order by TuanID");
  int64_t inProgress = 0;
  for (std::size_t i = 0; i < weeks.rows.size(); ++i)
    if (at(weeks, i, "Tuan0").asInteger() == 0) inProgress = at(weeks, i, "TuanID").asInteger();
  // inProgress stays 0 when no week is marked 0, and the assertion then stops the test.
  ASSERT_GT(inProgress, 0);
  ResultSet week = run("21000001", "Select * From FC_TKB_SV('21000001',1,2026," + std::to_string(inProgress) + ")");
  std::set<int64_t> days;
  for (std::size_t i = 0; i < week.rows.size(); ++i) {
    days.insert(at(week, i, "Thu").asInteger());
    EXPECT_FALSE(at(week, i, "Phongs").asText().empty());
    EXPECT_FALSE(at(week, i, "TenGV").asText().empty());
  }
  // At least five distinct weekdays means the week is full, not just that there are many rows.
  EXPECT_GE(days.size(), 5u);
  // The lecturer's timetable of the first section, over the whole term.
  const std::string gv = "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(2026,1,'" +
                         at(week, 0, "IDCB").asText() +
                         "') where KeHoachID=" + std::to_string(at(week, 0, "KeHoachID").asInteger());
  // Uses the first class of the week to pick the lecturer and section. The section must meet at
  // least 15 times over the whole term.
  EXPECT_GE(run("21000001", gv).rows.size(), 15u);
}

TEST_P(RecordsDemo, TheGraduatingAccountMeetsEveryRequirement) {
  store::Database& db = *demo_->db;
  // Reads the stored hash straight through a connection, bypassing the engine, and checks it
  // against the demo password.
  db.read([&](store::Connection& c) {
    ResultSet rs = c.query(R"(SELECT "PassHash" FROM "SinhVien" WHERE "MaSV" = '21000008')");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_TRUE(store::verifyPassword(rs.rows[0][0].asText(), "TotNghiep#2026"));
  });
  ResultSet record = run("21000008", "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000008')");
  ASSERT_EQ(record.rows.size(), 1u);
  EXPECT_EQ(at(record, 0, "NgaySinh").asDateTime(), (DateTime{2003, 10, 20}));
  ResultSet rs = run("21000008", "Select * From FC_XetTotNghiep_SV ('21000008')");
  // Three requirements, each passed, with credits earned at least equal to credits needed.
  ASSERT_EQ(rs.rows.size(), 3u);
  for (std::size_t i = 0; i < rs.rows.size(); ++i) {
    EXPECT_EQ(at(rs, i, "KQ").asInteger(), 1) << at(rs, i, "Ten").asText();
    EXPECT_GE(at(rs, i, "TCDat").asInteger(), at(rs, i, "TCCan").asInteger());
  }
  ResultSet tc = run("21000008", "Select * From  FC_XetTotNghiep_SV_TuChon ('21000008'," +
                                     std::to_string(at(rs, 1, "Ma").asInteger()) + ")");
  EXPECT_EQ(tc.rows.size(), 2u);
  // A student still studying does not.
  ResultSet other = run("21000001", "Select * From FC_XetTotNghiep_SV ('21000001')");
  ASSERT_EQ(other.rows.size(), 3u);
  // Only the first requirement is checked for the student still studying.
  EXPECT_EQ(at(other, 0, "KQ").asInteger(), 0);
}

// Every test runs once per backend, and dialectName names each instance.
INSTANTIATE_TEST_SUITE_P(Backends, RecordsDemo, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
