// Summer registration on the server: the lists, placement in a morning or
// afternoon class, each refusal with its reason and nothing changed, the
// credit maximum, cancelling, rights, and a rush on a few seats.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

#include "server/procs/rights.h"
#include "server/procs/support/extra_registration_setup.h"
#include "server/procs/support/seats_taken_store.h"

namespace qzv::test {
namespace {

class Summer : public ::testing::TestWithParam<store::Dialect> {
 protected:
  void SetUp() override {
    f_ = std::make_unique<RegistrationFixture>(0, GetParam());
    if (!f_->dbError().empty()) FAIL() << f_->dbError();
    addSummerTerm(*f_);
  }
  RegistrationFixture& f() { return *f_; }
  ResultSet add(const std::string& hp, int buoi, const DateTime& now = kNow) {
    return f().runAs(kStudent, "Exec SP_DangKyHocHe_Insert '23000001','" + hp + "'," + std::to_string(buoi) + ",'PC'",
                     now);
  }
  ResultSet check(const std::string& hp, const DateTime& now = kNow) {
    return f().runAs(kStudent, "Select * From FC_DangKyHocHe_KT('23000001','" + hp + "')", now);
  }
  int64_t rows() { return f().count(R"(SELECT COUNT(*) FROM "DangKyHocHe" WHERE "NgayDelete" IS NULL)"); }
  int64_t seats() {
    return f().count(R"(SELECT COALESCE(CAST(SUM("SL") AS INTEGER), 0) FROM "LopHocPhan" WHERE "HocKy" = 3)");
  }

  std::unique_ptr<RegistrationFixture> f_;
};

TEST_P(Summer, CoursesWithSummerClassesAndRegistrationsPlacedByTimeOfDay) {
  ResultSet courses = f().runAs(kStudent, "Exec SP_MaSV_CTDT_HocHe '23000001',0");
  for (const char* c : {"TT", "MaHP", "MaHP_SL", "TenHP", "Diem", "HocKy"}) EXPECT_GE(courses.columnIndex(c), 0) << c;
  std::vector<std::string> codes;
  for (std::size_t i = 0; i < courses.rows.size(); ++i) codes.push_back(cell(courses, i, "MaHP_SL").asText());
  // PHY101 has a class but is not in the programme; the second major has none.
  EXPECT_EQ(codes, (std::vector<std::string>{"ENG201 (0)", "INT201 (0)", "MAT201 (0)"}));
  EXPECT_TRUE(f().runAs(kStudent, "Exec SP_MaSV_CTDT_HocHe '23000001',1").rows.empty());

  EXPECT_EQ(cell(check("MAT201"), 0, "Error").asInteger(), 0);
  EXPECT_EQ(cell(add("MAT201", 2), 0, "Err").asInteger(), 0);
  EXPECT_EQ(cell(add("INT201", 1), 0, "Err").asInteger(), 0);
  EXPECT_EQ(f().enrolled("MAT201.263.02"), 1);
  EXPECT_EQ(f().enrolled("INT201.263.01"), 1);

  ResultSet mine = f().runAs(kStudent, "Exec SP_DangKyHocHe '23000001', 2026");
  for (const char* c : {"ID", "TT", "MaHP_SL", "TenHP", "TenBuoi", "TrangThai", "NgayInsert", "HostName", "TongTC"})
    EXPECT_GE(mine.columnIndex(c), 0) << c;
  ASSERT_EQ(mine.rows.size(), 2u);
  EXPECT_EQ(cell(mine, 0, "MaHP_SL").asText(), "MAT201 (1)");
  EXPECT_EQ(cell(mine, 0, "TenBuoi").asText(), "MAT201.263.02 (Chiều)");
  EXPECT_EQ(cell(mine, 1, "TenBuoi").asText(), "INT201.263.01 (Sáng)");
  EXPECT_EQ(cell(mine, 1, "TrangThai").asInteger(), 1);
  EXPECT_EQ(cell(mine, 0, "HostName").asText(), "PC");
  EXPECT_EQ(cell(mine, 0, "TongTC").asInteger(), 6);
  EXPECT_EQ(cell(f().runAs(kStudent, "Exec SP_MaSV_CTDT_HocHe '23000001',0"), 2, "MaHP_SL").asText(), "MAT201 (1)");

  // A class the university cancels shows its registration as state 0 and
  // frees its credits.
  f().exec(R"(UPDATE "LopHocPhan" SET "TrangThai" = 0 WHERE "KeHoachID" = 101)");
  mine = f().runAs(kStudent, "Exec SP_DangKyHocHe '23000001', 2026");
  EXPECT_EQ(cell(mine, 0, "TrangThai").asInteger(), 0);
  EXPECT_EQ(cell(mine, 0, "TongTC").asInteger(), 3);
}

TEST_P(Summer, EachRefusalGivesItsReasonAndChangesNothing) {
  // Holding MAT201 (3) leaves 3 of the 6 credits; ENG201 (2) morning has 2 seats.
  ASSERT_EQ(cell(add("MAT201", 1), 0, "Err").asInteger(), 0);
  struct Case {
    const char* name;
    std::string hp;
    int buoi;
    std::function<void()> arrange;
    int64_t code;  // of the check (any time of day)
    std::string text;
    DateTime now = kNow;
  } cases[] = {
      {"window closed", "INT201", 1, [] {}, 1, "Ngoài thời gian đăng ký học kỳ hè!", DateTime{2027, 1, 6, 17, 1, 0, 0}},
      {"not in the programme", "PHY101", 1, [] {}, 2,
       "Học phần PHY101 không có trong chương trình đào tạo của sinh viên!"},
      {"no class of that time of day", "INT201", 2, [] {}, 0, "Học phần INT201 không mở lớp học kỳ hè buổi Chiều!"},
      {"already registered", "MAT201", 2, [] {}, 4, "Học phần đã đăng ký học kỳ hè rồi!"},
      {"credit maximum", "INT201", 1, [this] { f().exec(R"(UPDATE "HeThong" SET "TinChiMax" = 5)"); }, 5,
       "Vượt quá số tín chỉ tối đa của học kỳ hè (6/5 tín chỉ)!"},
      {"class full", "ENG201", 1, [this] { f().exec(R"(UPDATE "LopHocPhan" SET "SL" = 2 WHERE "KeHoachID" = 105)"); },
       0, "Lớp học kỳ hè buổi Sáng của học phần ENG201 đã đủ số lượng!"},
      {"every class full", "ENG201", 2,
       [this] { f().exec(R"(UPDATE "LopHocPhan" SET "SL" = "SLMax" WHERE "KeHoachID" IN (103, 105))"); }, 0,
       "Lớp học kỳ hè buổi Chiều của học phần ENG201 đã đủ số lượng!"},
      {"fees owed", "INT201", 1,
       [this] {
         f().exec(R"(INSERT INTO "HocPhi" ("MaSV", "NamHoc", "HocKy", "SoTien", "DaNop") VALUES (?, 2025, 2, 100, 0))",
                  {T(kStudent)});
       },
       7, "Sinh viên còn nợ học phí các học kỳ trước, không được đăng ký học kỳ hè!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const int64_t before = rows(), taken = seats();
    if (c.code != 0) {
      ResultSet v = check(c.hp, c.now);
      EXPECT_EQ(cell(v, 0, "Error").asInteger(), c.code);
      EXPECT_EQ(cell(v, 0, "NoiDung").asText(), c.text);
    }
    EXPECT_EQ(refusalOf([&] { add(c.hp, c.buoi, c.now); }), c.text);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(seats(), taken);
  }
  f().exec(R"(DELETE FROM "HocPhi" WHERE "SoTien" = 100)");
  EXPECT_EQ(cell(check("ENG201"), 0, "NoiDung").asText(), "Các lớp học kỳ hè của học phần ENG201 đã đủ số lượng!");
  EXPECT_EQ(refusalOf([&] { add("INT201", 3); }), "Buổi học phải là Sáng (1) hoặc Chiều (2)!");
}

TEST_P(Summer, CancellingMovesTheRowToTheCancelledListAndFreesTheSeat) {
  ASSERT_EQ(cell(add("MAT201", 1), 0, "Err").asInteger(), 0);
  const int64_t id = cell(f().runAs(kStudent, "Exec SP_DangKyHocHe '23000001', 2026"), 0, "ID").asInteger();
  const std::string del = "Exec SP_DangKyHocHe_Del " + std::to_string(id);
  EXPECT_EQ(refusalOf([&] {
              f().runAs(kStudent, del, DateTime{2027, 2, 1, 0, 0, 0, 0});
            }),
            "Ngoài thời gian đăng ký học kỳ hè!");
  EXPECT_EQ(f().enrolled("MAT201.263.01"), 1);

  EXPECT_EQ(cell(f().runAs(kStudent, del), 0, "Err").asInteger(), 0);
  EXPECT_EQ(f().enrolled("MAT201.263.01"), 0);
  EXPECT_TRUE(f().runAs(kStudent, "Exec SP_DangKyHocHe '23000001', 2026").rows.empty());
  ResultSet gone = f().runAs(kStudent, "Select * From FC_DangKyHocHe_Del( '23000001')");
  for (const char* c : {"TT", "TenHP", "TenBuoi", "NgayInsert", "NgayDelete"}) EXPECT_GE(gone.columnIndex(c), 0) << c;
  ASSERT_EQ(gone.rows.size(), 1u);
  EXPECT_EQ(cell(gone, 0, "TenBuoi").asText(), "MAT201.263.01 (Sáng)");
  EXPECT_EQ(refusalOf([&] { f().runAs(kStudent, del); }), "Không tìm thấy đăng ký học kỳ hè để hủy!");
  // Registering again after a cancel is allowed.
  EXPECT_EQ(cell(add("MAT201", 1), 0, "Err").asInteger(), 0);
}

TEST_P(Summer, AnotherStudentsCodeOrRowIsRefusedAndAudited) {
  ASSERT_EQ(cell(add("MAT201", 1), 0, "Err").asInteger(), 0);
  const int64_t id = cell(f().runAs(kStudent, "Exec SP_DangKyHocHe '23000001', 2026"), 0, "ID").asInteger();
  auto other = RegistrationFixture::session(kOther);
  const int64_t audits = f().count(R"(SELECT COUNT(*) FROM "Audit")");
  EXPECT_EQ(refusalOf([&] { f().run(other, "Exec SP_DangKyHocHe_Insert '23000001','INT201',1,'PC'"); }),
            procs::kNotYourRecord);
  EXPECT_EQ(refusalOf([&] { f().run(other, "Exec SP_DangKyHocHe_Del " + std::to_string(id)); }), procs::kNotYourRecord);
  // Reads of another student's lists answer no rows.
  EXPECT_TRUE(f().run(other, "Exec SP_DangKyHocHe '23000001', 2026").rows.empty());
  EXPECT_TRUE(f().run(other, "Select * From FC_DangKyHocHe_Del( '23000001')").rows.empty());
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "Audit")"), audits + 4);
  ResultSet v = f().run(other, "Select * From FC_DangKyHocHe_KT('23000001','INT201')");
  EXPECT_EQ(cell(v, 0, "Error").asInteger(), 13);
  auto unverified = RegistrationFixture::session(kStudent, false);
  EXPECT_EQ(refusalOf([&] { f().run(unverified, "Exec SP_DangKyHocHe_Insert '23000001','INT201',1,'PC'"); }),
            procs::kNotSignedIn);
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(f().enrolled("MAT201.263.01"), 1);
}

TEST_P(Summer, ARushOnFiveSeatsPlacesExactlyFive) {
  constexpr int kStudents = 24;
  f_.reset();
  RegistrationFixture f(kStudents, GetParam());
  addSummerTerm(f);
  // A check that ran before another writer took the seats it saw: the
  // seat update's own condition refuses, and no seat count passes capacity.
  {
    SeatsTakenStore racing(f.db(), "LopHocPhan", "KeHoachID");
    auto session = RegistrationFixture::session(kStudent);
    catalog::ExecContext ctx(racing, session);
    ctx.now = [] { return kNow; };
    const std::string add = "Exec SP_DangKyHocHe_Insert '23000001','ENG201',1,'PC'";
    EXPECT_NE(refusalOf([&] { f.engine().run(add, std::nullopt, ctx); }).find("đủ số lượng"), std::string::npos);
    EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "LopHocPhan" WHERE "SL" > "SLMax")"), 0);
    EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "DangKyHocHe" WHERE "KeHoachID" = 105)"), 0);
    f.exec(R"(UPDATE "LopHocPhan" SET "SL" = 0 WHERE "KeHoachID" = 105)");
  }
  std::atomic<int> accepted{0}, refused{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kStudents; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      const std::string maSV = RegistrationFixture::extraStudent(i);
      const std::string buoi = i % 2 == 0 ? "1" : "2";
      try {
        f.runAs(maSV, "Exec SP_DangKyHocHe_Insert '" + maSV + "','ENG201'," + buoi + ",'PC'");
        accepted++;
      } catch (const sql::SqlError& e) {
        if (std::string(e.what()).find("đủ số lượng") == std::string::npos) ADD_FAILURE() << e.what();
        refused++;
      }
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted, 5);
  EXPECT_EQ(refused, kStudents - 5);
  EXPECT_EQ(f.enrolled("ENG201.263.01"), 3);
  EXPECT_EQ(f.enrolled("ENG201.263.02"), 2);
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "DangKyHocHe" WHERE "KeHoachID" = 103 AND "NgayDelete" IS NULL)"), 3);
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "DangKyHocHe" WHERE "KeHoachID" = 105 AND "NgayDelete" IS NULL)"), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, Summer, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
