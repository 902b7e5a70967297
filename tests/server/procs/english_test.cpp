// The entry English test on the server: plans with DK, registering into a
// slot and cancelling, each refusal with its reason and nothing changed,
// direct reads of the registration table limited to the session's student,
// rights, and a rush on a plan's seats.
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

// Statement template for reading one registration: %s takes the student code and %d the plan ID,
// and the CASE turns BuoiThi 1, 2 and 3 into the three session names and any other value into an
// empty string.
const std::string kSlotRead =
    "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP,case when BuoiThi=1 then N'Sáng' when "
    "BuoiThi=2 then N'Chiều' when BuoiThi=3 then N'Tối' else '' end as Buoi,dbo.FC_TenPhong(PhongThi) as Phong "
    "From BangDiemNLTA where MaSV='%s' and KeHoachID=%d";

// Fills kSlotRead with snprintf, which writes at most 599 characters plus the terminator into buf,
// so an overlong result is cut short and never overruns.
std::string slotRead(const std::string& maSV, int plan) {
  char buf[600];
  std::snprintf(buf, sizeof buf, kSlotRead.c_str(), maSV.c_str(), plan);
  return buf;
}

// Each test runs once per store dialect, so SQLite and Postgres must give the same answers.
class English : public ::testing::TestWithParam<store::Dialect> {
 protected:
  void SetUp() override {
    // Built with no extra students; the rush test builds its own fixture with twenty.
    f_ = std::make_unique<RegistrationFixture>(0, GetParam());
    // A database that cannot be opened fails the test in SetUp rather than skipping it.
    if (!f_->dbError().empty()) FAIL() << f_->dbError();
    addEnglishTest(*f_);
  }
  RegistrationFixture& f() { return *f_; }
  // Runs the registration check as the given student; the result's first row carries the Error
  // code and the NoiDung text.
  ResultSet check(int plan, const std::string& maSV = kStudent) {
    return f().runAs(maSV, "Select * From FC_DangKyNLTA_KT('" + maSV + "'," + std::to_string(plan) + ")");
  }
  // add and cancel let a refusal escape as an exception; refusalOf turns it into its text, which
  // is empty when the call went through.
  void add(int plan, const std::string& maSV = kStudent) {
    f().runAs(maSV, "Exec SP_DangKyNLTA_Insert '" + maSV + "'," + std::to_string(plan));
  }
  void cancel(int plan, const std::string& maSV = kStudent) {
    f().runAs(maSV, "Exec SP_DangKyNLTA_Delete '" + maSV + "'," + std::to_string(plan));
  }
  // seats sums SL over every slot of every plan; COALESCE gives 0 for an empty table, and CAST
  // keeps the sum an integer on both backends.
  int64_t registrations() { return f().count(R"(SELECT COUNT(*) FROM "BangDiemNLTA")"); }
  int64_t seats() { return f().count(R"(SELECT COALESCE(CAST(SUM("SL") AS INTEGER), 0) FROM "LichThiNLTA")"); }

  std::unique_ptr<RegistrationFixture> f_;
};

// Plan 2 is missing from the expected map because it is no longer shown.
TEST_P(English, PlansOnShowWithTheirDaysLeft) {
  ResultSet plans = f().runAs(kStudent, "Select * From FC_KeHoachNLTA ()");
  for (const char* c : {"KeHoachID", "NamHoc", "HocKy", "TSCauDoc", "MinDoc", "TSCauNghe", "MinNghe", "BatDau",
                        "NgayThi", "KetThuc", "SL", "DK", "ThongBao"})
    EXPECT_GE(plans.columnIndex(c), 0) << c;
  std::map<int64_t, int64_t> dk;
  for (std::size_t i = 0; i < plans.rows.size(); ++i)
    dk[cell(plans, i, "KeHoachID").asInteger()] = cell(plans, i, "DK").asInteger();
  // 7.9 days to the first test day of plan 1, 1.9 to plan 3's; plan 2 is over.
  EXPECT_EQ(dk, (std::map<int64_t, int64_t>{{1, 4}, {3, -2}, {4, 12}}));
  // The conversion table must be readable as one row.
  EXPECT_EQ(f().runAs(kStudent, "Select * From QuiDoiNLTA").rows.size(), 1u);
}

TEST_P(English, RegisteringTakesTheFirstFreeSlotAndCancellingGivesItBack) {
  // Error 0 from the check means registration is open for plan 1.
  EXPECT_EQ(cell(check(1), 0, "Error").asInteger(), 0);
  add(1);
  ResultSet mine = f().runAs(kStudent, slotRead(kStudent, 1));
  ASSERT_EQ(mine.rows.size(), 1u);
  EXPECT_EQ(cell(mine, 0, "HoTen").asText(), "Nguyễn Văn An");
  EXPECT_EQ(cell(mine, 0, "TenHP").asText(), "Tiếng Anh 2");
  EXPECT_EQ(cell(mine, 0, "Buoi").asText(), "Sáng");
  EXPECT_EQ(cell(mine, 0, "CaThi").asInteger(), 1);
  EXPECT_EQ(cell(mine, 0, "Phong").asText(), "Phòng A101");
  // Slot 11 is the first slot of plan 1; taking it raises its SL from 0 to 1.
  EXPECT_EQ(f().count(R"(SELECT "SL" FROM "LichThiNLTA" WHERE "ID" = 11)"), 1);
  // The plan listing's SL follows the seats taken in its slots.
  EXPECT_EQ(cell(f().runAs(kStudent, "Select * From FC_KeHoachNLTA ()"), 0, "SL").asInteger(), 1);

  cancel(1);
  EXPECT_TRUE(f().runAs(kStudent, slotRead(kStudent, 1)).rows.empty());
  // Cancelling returns the seat, so the total across all slots is 0 again.
  EXPECT_EQ(seats(), 0);
}

TEST_P(English, EachRefusalGivesItsReasonAndChangesNothing) {
  // Registering first makes the already-registered case true and gives the later cancel tests a
  // record.
  add(1);
  struct Case {
    const char* name;
    int plan;
    std::string maSV;
    std::function<void()> arrange;
    int64_t code;
    std::string text;
  } cases[] = {
      {"plan no longer shown", 2, kStudent, [] {}, 1,
       "Kế hoạch kiểm tra không tồn tại hoặc đã hết thời gian hiển thị!"},
      {"closed three days before", 3, kStudent, [] {}, 2,
       "Đã hết hạn đăng ký: phải đăng ký trước ngày kiểm tra 3 ngày!"},
      {"student need not take it", 1, kOther, [] {}, 3,
       "Sinh viên không thuộc diện kiểm tra năng lực tiếng Anh đầu khóa!"},
      {"already registered", 1, kStudent, [] {}, 4, "Sinh viên đã đăng ký kế hoạch kiểm tra này rồi!"},
      {"plan without slots", 4, kStudent, [] {}, 5, "Kế hoạch kiểm tra chưa có lịch kiểm tra!"},
      {"every slot full", 1, kOther,
       [this] {
         // This arrangement is kept last: once kOther may take the test, the earlier case in which
         // kOther need not take it would no longer hold.
         f().exec(R"(UPDATE "SinhVien" SET "NLTA" = 1 WHERE "MaSV" = ?)", {T(kOther)});
         f().exec(R"(UPDATE "LichThiNLTA" SET "SL" = "SLMax" WHERE "KeHoachID" = 1)");
       },
       6, "Các ca kiểm tra của kế hoạch đã đủ số lượng!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Counts are taken after arrange, so only the refused call itself is measured.
    const int64_t before = registrations(), taken = seats();
    ResultSet v = check(c.plan, c.maSV);
    EXPECT_EQ(cell(v, 0, "Error").asInteger(), c.code);
    EXPECT_EQ(cell(v, 0, "NoiDung").asText(), c.text);
    // The insert's refusal must carry the same text the check reported.
    EXPECT_EQ(refusalOf([&] { add(c.plan, c.maSV); }), c.text);
    EXPECT_EQ(registrations(), before);
    EXPECT_EQ(seats(), taken);
  }
  // Cancelling: not registered, scores already in, too late.
  EXPECT_EQ(refusalOf([&] { cancel(4); }), "Sinh viên chưa đăng ký kế hoạch kiểm tra này!");
  // A score on the record blocks cancelling; it is cleared again so that the next cancel reaches
  // the date rule.
  f().exec(R"(UPDATE "BangDiemNLTA" SET "DatDoc" = 30 WHERE "MaSV" = ?)", {T(kStudent)});
  EXPECT_EQ(refusalOf([&] { cancel(1); }), "Đã có kết quả kiểm tra, không được hủy đăng ký!");
  f().exec(R"(UPDATE "BangDiemNLTA" SET "DatDoc" = NULL WHERE "MaSV" = ?)", {T(kStudent)});
  EXPECT_EQ(refusalOf([&] {
              // A clock later than lastDay falls inside the three days before the test, so
              // cancelling is refused.
              f().runAs(kStudent, "Exec SP_DangKyNLTA_Delete '23000001',1", DateTime{2026, 12, 18, 0, 0, 0, 0});
            }),
            "Đã hết hạn hủy đăng ký: phải hủy trước ngày kiểm tra 3 ngày!");
  // Exactly three days before, DK is 0: the last moment both are open.
  const DateTime lastDay{2026, 12, 17, 7, 30, 0, 0};
  EXPECT_EQ(cell(f().runAs(kStudent, "Select * From FC_KeHoachNLTA ()", lastDay), 0, "DK").asInteger(), 0);
  // At lastDay the cancel goes through, and the check and the insert below then succeed,
  // re-registering the student.
  EXPECT_EQ(refusalOf([&] { f().runAs(kStudent, "Exec SP_DangKyNLTA_Delete '23000001',1", lastDay); }), "");
  EXPECT_EQ(cell(f().runAs(kStudent, "Select * From FC_DangKyNLTA_KT('23000001',1)", lastDay), 0, "Error").asInteger(),
            0);
  EXPECT_EQ(refusalOf([&] { f().runAs(kStudent, "Exec SP_DangKyNLTA_Insert '23000001',1", lastDay); }), "");
  // One row remains: the record cancelled and added again at lastDay.
  EXPECT_EQ(registrations(), 1);
}

TEST_P(English, TheRegistrationTableAnswersOnlyTheSessionsStudent) {
  // Lets kOther take the test so that both students hold a registration in plan 1.
  f().exec(R"(UPDATE "SinhVien" SET "NLTA" = 1 WHERE "MaSV" = ?)", {T(kOther)});
  add(1, kOther);
  add(1);
  // Each refused read of another student's record adds one audit row, so two reads add two.
  const int64_t audits = f().count(R"(SELECT COUNT(*) FROM "Audit")");
  // The other student's code in the text: no rows, audited.
  EXPECT_TRUE(f().runAs(kStudent, slotRead(kOther, 1)).rows.empty());
  EXPECT_TRUE(f().runAs(kStudent,
                        "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP From "
                        "BangDiemNLTA where MaSV='23000002'")
                  .rows.empty());
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "Audit")"), audits + 2);
  // A widened filter is not a statement the client sends.
  EXPECT_NE(
      refusalOf([&] { f().runAs(kStudent, "Select * From BangDiemNLTA where MaSV='23000001' or MaSV='23000002'"); }),
      "");
  // The same shape of statement with the session's own code still returns its single row.
  EXPECT_EQ(f().runAs(kStudent, slotRead(kStudent, 1)).rows.size(), 1u);

  // Changes for another student are refused and audited.
  auto other = RegistrationFixture::session(kOther);
  // A session for kOther acting on kStudent's code is refused whether it cancels or inserts.
  EXPECT_EQ(refusalOf([&] { f().run(other, "Exec SP_DangKyNLTA_Delete '23000001',1"); }), procs::kNotYourRecord);
  EXPECT_EQ(refusalOf([&] { f().run(other, "Exec SP_DangKyNLTA_Insert '23000001',4"); }), procs::kNotYourRecord);
  // The check does not throw for another student's code; it answers with Error 13.
  EXPECT_EQ(cell(f().run(other, "Select * From FC_DangKyNLTA_KT('23000001',1)"), 0, "Error").asInteger(), 13);
  // Neither refused change touched the table.
  EXPECT_EQ(registrations(), 2);
}

TEST_P(English, ARushOnFiveSeatsRegistersExactlyFive) {
  constexpr int kStudents = 20;
  // Drops the fixture's database before building one with twenty extra students; the local f
  // shadows f() from here on.
  f_.reset();
  RegistrationFixture f(kStudents, GetParam());
  addEnglishTest(f);
  // A check that ran before another writer took the seats it saw: the
  // seat update's own condition refuses, and no seat count passes capacity.
  {
    SeatsTakenStore racing(f.db(), "LichThiNLTA", "ID");
    auto session = RegistrationFixture::session(kStudent);
    catalog::ExecContext ctx(racing, session);
    // A fixed clock keeps plan 1 open for registration.
    ctx.now = [] { return kNow; };
    const std::string add = "Exec SP_DangKyNLTA_Insert '23000001',1";
    // The refusal text must be the full-slots wording, not some other error.
    EXPECT_NE(refusalOf([&] { f.engine().run(add, std::nullopt, ctx); }).find("đủ số lượng"), std::string::npos);
    EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "LichThiNLTA" WHERE "SL" > "SLMax")"), 0);
    EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "BangDiemNLTA")"), 0);
    // Resets every slot to empty so that the rush starts with all seats free.
    f.exec(R"(UPDATE "LichThiNLTA" SET "SL" = 0)");
  }
  std::atomic<int> accepted{0}, refused{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kStudents; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      const std::string maSV = RegistrationFixture::extraStudent(i);
      try {
        f.runAs(maSV, "Exec SP_DangKyNLTA_Insert '" + maSV + "',1");
        accepted++;
      } catch (const sql::SqlError& e) {
        // Any refusal other than full slots is a failure, though it is still counted as refused.
        if (std::string(e.what()).find("đủ số lượng") == std::string::npos) ADD_FAILURE() << e.what();
        refused++;
      }
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted, 5);
  EXPECT_EQ(refused, kStudents - 5);
  // The five accepted students fill slot 11 with two and slot 12 with three, and no slot goes past
  // its capacity.
  EXPECT_EQ(f.count(R"(SELECT "SL" FROM "LichThiNLTA" WHERE "ID" = 11)"), 2);
  EXPECT_EQ(f.count(R"(SELECT "SL" FROM "LichThiNLTA" WHERE "ID" = 12)"), 3);
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "BangDiemNLTA" WHERE "KeHoachID" = 1)"), 5);
}

// Names each instance by its dialect.
INSTANTIATE_TEST_SUITE_P(Backends, English, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
