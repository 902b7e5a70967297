// The demo university's research work as the proposal and acceptance tabs
// show it to the first demo account: a proposal and a project in each state.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "server/catalog/catalog.h"
#include "server/seed/seed.h"
#include "server/sql/engine.h"
#include "server/store/support/backends.h"

namespace qzv::test {
namespace {

// Builds a fresh database per backend, migrates it, fills it with the demo seed, and runs client
// statements through the engine as one signed-in student.
class ResearchWorkDemo : public ::testing::TestWithParam<store::Dialect> {
 protected:
  void SetUp() override {
    // freshDatabase returns null and puts the reason in skip_ when the backend is unavailable;
    // FAIL then ends SetUp.
    db_ = store::testing::freshDatabase(GetParam(), skip_);
    if (!db_) FAIL() << skip_;
    store::migrate(*db_);
    seed::SeedOptions o;
    o.students = 40;
    // The seed's today is the same day as the clock in run(), so the deadlines the seed lays out
    // and the engine's expiry checks agree.
    o.today = DateTime{2026, 12, 12};
    seed::seedDemo(*db_, o);
    catalog::registerServerObjects(catalog_);
    engine_ = std::make_unique<sql::Engine>(catalog_);
  }
  ResultSet run(const std::string& text) {
    // Each statement gets a fresh verified session for student 21000001 with logon 1.
    catalog::SessionState session;
    session.studentCode = "21000001";
    session.passwordVerified = true;
    session.logonId = 1;
    catalog::ExecContext ctx(*db_, session);
    ctx.now = [] { return DateTime{2026, 12, 12, 10, 0, 0, 0}; };
    return engine_->run(text, std::nullopt, ctx);
  }
  static bool flag(const ResultSet& rs, std::size_t row, const char* column) {
    // A missing column gives columnIndex -1, which casts to a huge index and makes at() throw
    // instead of reading a wrong cell.
    return rs.rows.at(row).at(static_cast<std::size_t>(rs.columnIndex(column))).asBoolean();
  }

  std::string skip_;
  std::unique_ptr<store::Database> db_;
  catalog::Catalog catalog_;
  std::unique_ptr<sql::Engine> engine_;
};

TEST_P(ResearchWorkDemo, EveryStateOfProposalsAndProjects) {
  ResultSet tm = run("Select * From FC_KHThuyetMinh('21000001')");
  std::set<std::string> states;
  // Approval at either level wins over Xong, so a proposal that is done and approved counts as
  // approved.
  for (std::size_t i = 0; i < tm.rows.size(); ++i)
    states.insert(flag(tm, i, "DonViDuyet") || flag(tm, i, "TruongDuyet") ? "approved"
                  : flag(tm, i, "Xong")                                    ? "done"
                                                                           : "open");
  EXPECT_EQ(states, (std::set<std::string>{"open", "done", "approved"}));
  // An approved proposal waits for its project in the pick list.
  EXPECT_FALSE(run("Select * From FC_KHThuyetMinh('21000001') where not ThuyetMinhID in (Select "
                   "isnull(ThuyetMinhID,char(32)) From FC_KHDeTaiCS('21000001',1))")
                   .rows.empty());

  ResultSet dt = run("Select * From FC_KHDeTaiCS('21000001',1)");
  states.clear();
  bool report = false;
  for (std::size_t i = 0; i < dt.rows.size(); ++i) {
    // Past its deadline is tested before Xong, so an expired project that is done still counts as
    // past deadline.
    states.insert(flag(dt, i, "DonViDuyet") || flag(dt, i, "TruongDuyet") ? "approved"
                  : flag(dt, i, "HetHan3")                                 ? "past deadline"
                  : flag(dt, i, "Xong")                                    ? "done"
                                                                           : "open");
    report = report || flag(dt, i, "CoFile");
  }
  EXPECT_EQ(states, (std::set<std::string>{"open", "done", "approved", "past deadline"}));
  EXPECT_TRUE(report);
  // The first project must list at least two participants.
  const std::string key = dt.rows.at(0).at(static_cast<std::size_t>(dt.columnIndex("DeTaiID"))).asText();
  EXPECT_GE(run("Select * From FC_KHThamGia('" + key + "')").rows.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ResearchWorkDemo, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         [](const auto& info) { return info.param == store::Dialect::Sqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
}  // namespace qzv::test
