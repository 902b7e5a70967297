// The demo university shows every case of the summer, re-examination and
// English test tabs to a new user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "server/catalog/catalog.h"
#include "server/store/support/backends.h"
#include "server/seed/seed.h"
#include "server/sql/engine.h"

namespace qzv::test {
namespace {

class DemoCases : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = store::testing::tempSqlitePath("extra-demo");
    db_ = store::openDatabase("sqlite:" + path_);
    store::migrate(*db_);
    seed::SeedOptions o;
    o.students = 120;
    o.today = DateTime{2026, 12, 12};
    seed::seedDemo(*db_, o);
    catalog::registerServerObjects(catalog_);
    engine_ = std::make_unique<sql::Engine>(catalog_);
  }
  void TearDown() override {
    engine_.reset();
    db_.reset();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + s);
  }
  ResultSet run(const std::string& maSV, const std::string& text) {
    catalog::SessionState s;
    s.studentCode = maSV;
    s.passwordVerified = true;
    s.logonId = 1;
    catalog::ExecContext ctx(*db_, s);
    ctx.now = [] { return DateTime{2026, 12, 12, 10, 0, 0, 0}; };
    return engine_->run(text, std::nullopt, ctx);
  }
  static std::string text(const ResultSet& rs, std::size_t row, std::string_view column) {
    const Value& v = rs.rows.at(row).at(static_cast<std::size_t>(rs.columnIndex(column)));
    return v.isNull() ? std::string() : v.type() == ValueType::Text ? v.asText() : std::to_string(v.asInteger());
  }

  std::string path_;
  std::unique_ptr<store::Database> db_;
  catalog::Catalog catalog_;
  std::unique_ptr<sql::Engine> engine_;
};

TEST_F(DemoCases, EachTabHasItsCases) {
  // Summer: courses with classes, and the window open.
  EXPECT_GE(run("21000001", "Exec SP_MaSV_CTDT_HocHe '21000001',0").rows.size(), 6u);
  EXPECT_EQ(text(run("21000001", "Select * From FC_DangKyHocHe_KT('21000001','CNTT201')"), 0, "Error"), "0");

  // Re-examinations: registrable D and D+, a "P", a D past the three-day limit.
  ResultSet retakes = run("21000001", "Select * From FC_DangKyThiLai('21000001',2,2025)");
  std::set<std::string> cases;
  for (std::size_t r = 0; r < retakes.rows.size(); ++r)
    cases.insert(text(retakes, r, "DiemChu") + "/" + text(retakes, r, "Loai"));
  for (const char* c : {"D/1", "D+/1", "P/0", "D/0"}) EXPECT_TRUE(cases.count(c)) << c;
  // Unpaid fees block the approved-profile account's D.
  ResultSet owes = run("21000007", "Select * From FC_DangKyThiLai('21000007',2,2025)");
  ASSERT_FALSE(owes.rows.empty());
  EXPECT_EQ(text(owes, 0, "DiemChu") + "/" + text(owes, 0, "Loai"), "D/0");

  // English test: one plan open with slots, one whose registration closed.
  ResultSet plans = run("21000005", "Select * From FC_KeHoachNLTA ()");
  std::set<std::string> dk;
  for (std::size_t r = 0; r < plans.rows.size(); ++r)
    dk.insert(text(plans, r, "KeHoachID") + (std::stoll(text(plans, r, "DK")) >= 0 ? "+" : "-"));
  EXPECT_EQ(dk, (std::set<std::string>{"2+", "3-"}));
  EXPECT_EQ(text(run("21000005", "Select * From FC_DangKyNLTA_KT('21000005',2)"), 0, "Error"), "0");
  EXPECT_EQ(text(run("21000001", "Select * From FC_DangKyNLTA_KT('21000001',2)"), 0, "Error"), "3");
}

}  // namespace
}  // namespace qzv::test
