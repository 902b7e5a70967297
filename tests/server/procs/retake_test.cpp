// Re-examination registration on the server: register and cancel a D, and
// every rule Loai shows ("P", unpaid fees, three days before the sitting,
// the window) refuses the change itself, with its reason and nothing changed.
#include <gtest/gtest.h>

#include <functional>

#include "server/procs/rights.h"
#include "server/procs/support/extra_registration_setup.h"

namespace qzv::test {
namespace {

class Retake : public ::testing::TestWithParam<store::Dialect> {
 protected:
  void SetUp() override {
    f_ = std::make_unique<RegistrationFixture>(0, GetParam());
    if (!f_->dbError().empty()) FAIL() << f_->dbError();
  }
  RegistrationFixture& f() { return *f_; }
  std::pair<int64_t, std::string> run(const std::string& text, const DateTime& now = kNow) {
    ResultSet rs = f().runAs(kStudent, text, now);
    return {cell(rs, 0, "Err").asInteger(), cell(rs, 0, "KetQua").asText()};
  }
  // Loai and DangKy of the D row (MAT101, BangDiemID 2).
  std::pair<int64_t, std::string> row(const DateTime& now = kNow) {
    ResultSet rs = f().runAs(kStudent, "Select * From FC_DangKyThiLai('23000001',2,2025)", now);
    return {cell(rs, 1, "Loai").asInteger(), cell(rs, 1, "DangKy").asText()};
  }
  int64_t registered() { return f().count(R"(SELECT COUNT(*) FROM "DangKyThiLai" WHERE "NgayDelete" IS NULL)"); }

  std::unique_ptr<RegistrationFixture> f_;
};

TEST_P(Retake, RegisterAndCancelADFollowLoai) {
  EXPECT_EQ(row(), std::make_pair(int64_t{1}, std::string()));
  EXPECT_EQ(run("Exec SP_DangKyThilai_insert 2,'PC'").first, 0);
  EXPECT_EQ(row(), std::make_pair(int64_t{2}, std::string("X")));
  EXPECT_EQ(run("Exec SP_DangKyThilai_insert 2,'PC'"),
            std::make_pair(int64_t{5}, std::string("Học phần đã đăng ký thi cải thiện điểm D rồi!")));
  EXPECT_EQ(registered(), 1);
  EXPECT_DOUBLE_EQ(f().count(R"(SELECT CAST("LePhiThi" AS INTEGER) FROM "DangKyThiLai")"), 50000);
  EXPECT_EQ(run("Exec SP_DangKyThilai_Del 2").first, 0);
  EXPECT_EQ(row(), std::make_pair(int64_t{1}, std::string()));
  EXPECT_EQ(run("Exec SP_DangKyThilai_Del 2"),
            std::make_pair(int64_t{9}, std::string("Học phần chưa đăng ký thi cải thiện điểm D!")));
  EXPECT_EQ(registered(), 0);
}

TEST_P(Retake, EachRuleRefusesRegisterAndCancelAlike) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    DateTime now;
    int64_t code;
    std::string text;
  };
  const std::string late = "Đã quá hạn: chỉ đăng ký hoặc hủy trước ngày thi lại của học phần 3 ngày!";
  std::vector<Case> cases = {
      {"letter grade P", [this] { f().exec(R"(UPDATE "BangDiem" SET "DiemChu" = 'P' WHERE "BangDiemID" = 2)"); }, kNow,
       4, "Học phần đánh giá Đạt (P): không đăng ký hoặc hủy đăng ký thi cải thiện điểm D!"},
      {"unpaid fees",
       [this] { f().exec(R"(UPDATE "HocPhi" SET "DaNop" = 0 WHERE "MaSV" = ? AND "NamHoc" = 2025)", {T(kStudent)}); },
       kNow, 8, "Còn nợ Học phí hoặc Lệ phí, không được đăng ký thi cải thiện điểm D!"},
      // The sitting is on 20/12 07:30: the last minute is 17/12 07:29.
      {"three days before the sitting", [] {}, DateTime{2026, 12, 17, 7, 31, 0, 0}, 7, late},
      {"window closed", [] {}, DateTime{2026, 12, 8, 0, 0, 0, 0}, 1, "Ngoài thời gian đăng ký thi cải thiện điểm D!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f_.reset();
    f_ = std::make_unique<RegistrationFixture>(0, GetParam());
    // A registration made while allowed, for the cancel.
    ASSERT_EQ(run("Exec SP_DangKyThilai_insert 2,'PC'").first, 0);
    c.arrange();
    EXPECT_EQ(row(c.now).first, 0);
    EXPECT_EQ(run("Exec SP_DangKyThilai_Del 2", c.now), std::make_pair(c.code, c.text));
    EXPECT_EQ(registered(), 1);
    f().exec(R"(DELETE FROM "DangKyThiLai")");
    EXPECT_EQ(run("Exec SP_DangKyThilai_insert 2,'PC'", c.now), std::make_pair(c.code, c.text));
    EXPECT_EQ(registered(), 0);
  }
  // A C is not a D.
  EXPECT_EQ(run("Exec SP_DangKyThilai_insert 1,'PC'"),
            std::make_pair(int64_t{6}, std::string("Chỉ đăng ký thi cải thiện cho học phần điểm D chưa thi lần 2!")));
}

TEST_P(Retake, AnotherStudentsMarkIsRefusedAndAudited) {
  auto other = RegistrationFixture::session(kOther);
  const int64_t audits = f().count(R"(SELECT COUNT(*) FROM "Audit")");
  for (const char* text : {"Exec SP_DangKyThilai_insert 2,'PC'", "Exec SP_DangKyThilai_Del 2"})
    EXPECT_EQ(refusalOf([&] { f().run(other, text); }), procs::kNotYourRecord) << text;
  EXPECT_TRUE(f().run(other, "Select * From FC_DangKyThiLai('23000001',2,2025)").rows.empty());
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "Audit")"), audits + 3);
  // A mark that does not exist tells a signed-in student only that.
  EXPECT_EQ(run("Exec SP_DangKyThilai_insert 999,'PC'").first, 2);
  EXPECT_EQ(registered(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Retake, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
