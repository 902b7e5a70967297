// Waiting lists of full sections on both stores: who may join, the order of
// promotion when seats free, the reason a passed-over student keeps, the
// mail, and the rights.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server/procs/registration_waitlist.h"
#include "server/procs/rights.h"
#include "server/procs/support/registration_fixture.h"
#include "server/sql/error.h"

namespace qzv::test {
namespace {

using namespace qzv::procs::reg;

// Seeded with capacity 10 and no seats taken; `open` rewrites the capacity per test.
constexpr char kSection[] = "CAP101.262.01";  // KeHoachID 10
constexpr int64_t kSectionId = 10;

std::string sv(int i) { return RegistrationFixture::extraStudent(i); }

// Runs on both backends. Each test calls `open` first and returns early when the backend is
// unavailable.
class Waitlist : public ::testing::TestWithParam<store::Dialect> {
 protected:
  // `students` extra students with mailboxes; the section holds `seats`,
  // taken by students 0 .. seats-1, who also hold MAT201 so that a drop
  // stays above the credit floor.
  void open(int students, int seats) {
    // `FAIL()` only returns from `open`, so each test checks `dbError()` again itself.
    f_ = std::make_unique<RegistrationFixture>(students, GetParam());
    if (!f_->dbError().empty()) FAIL() << f_->dbError();
    // Gives every student the mailbox "<MaSV>@sv.example.edu.vn", which the "Outbox" checks match
    // against.
    f_->exec(R"(UPDATE "SinhVien" SET "EMail1" = "MaSV" || '@sv.example.edu.vn')");
    f_->exec(R"(UPDATE "LopHocPhan" SET "SLMax" = ? WHERE "KeHoachID" = ?)", {I(seats), I(kSectionId)});
    for (int i = 0; i < seats; ++i) {
      // MAT201.262.02 is registered first, so a later drop of the section leaves the student above
      // the credit floor.
      ASSERT_EQ(err(f_->runAs(sv(i), "Exec SP_Insert_LopHP_SV '" + sv(i) + "','MAT201.262.02','PC'")), 0);
      ASSERT_EQ(err(f_->runAs(sv(i), "Exec SP_Insert_LopHP_SV '" + sv(i) + "','" + kSection + "','PC'")), 0);
    }
  }
  // Procedures name their result code either "Err" or "Error"; whichever exists is read from row
  // 0.
  static int64_t err(const ResultSet& rs) { return cell(rs, 0, rs.columnIndex("Err") >= 0 ? "Err" : "Error").asInteger(); }
  ResultSet join(const std::string& maSV, const std::string& section = kSection, const DateTime& now = kNow) {
    return f_->runAs(maSV, "Exec SP_Insert_Cho_LopHP_SV '" + maSV + "','" + section + "','PC'", now);
  }
  ResultSet drop(const std::string& maSV, int64_t id = kSectionId) {
    return f_->runAs(maSV, "Exec SP_Del_LopHP_SV '" + maSV + "'," + std::to_string(id) + ",'PC'");
  }
  ResultSet list(const std::string& maSV, const DateTime& now = kNow) {
    return f_->runAs(maSV, "SELECT Row_number() over (Order by ID) as TT,* FROM FC_DanhSachCho ('" + maSV + "')", now);
  }
  // True when the student has an open (not soft-deleted) registration in the section.
  bool holds(const std::string& maSV) {
    return f_->count(R"(SELECT COUNT(*) FROM "DangKy" WHERE "MaSV" = ? AND "KeHoachID" = ? AND "NgayDelete" IS NULL)",
                     {T(maSV), I(kSectionId)}) == 1;
  }
  int64_t mails(const std::string& maSV) {
    return f_->count(R"(SELECT COUNT(*) FROM "Outbox" WHERE "Loai" = 3 AND "MaSV" = ?)", {T(maSV)});
  }
  // An unpaid fee row (DaNop 0 of 100) for term 2 of 2025, which makes the student ineligible to
  // register.
  void owesFees(const std::string& maSV) {
    f_->exec(R"(INSERT INTO "HocPhi" ("MaSV", "NamHoc", "HocKy", "KeHoachID", "NoiDung", "SoTien", "DaNop")
                VALUES (?, 2025, 2, 21, 'Học phí', 100, 0))",
             {T(maSV)});
  }
  std::unique_ptr<RegistrationFixture> f_;
};

TEST_P(Waitlist, ASkippedStudentKeepsThePlaceWithTheReasonAndTheNextOneIsPromotedAndMailedOnce) {
  // Students 0-2 hold the three seats and 3-5 join the list, so student i gets place i - 2.
  open(6, 3);
  if (!f_->dbError().empty()) return;
  for (int i : {3, 4, 5}) {
    ResultSet rs = join(sv(i));
    ASSERT_EQ(err(rs), 0) << cell(rs, 0, "NoiDung").asText();
    EXPECT_EQ(cell(rs, 0, "ViTri").asInteger(), i - 2);
  }
  owesFees(sv(3));  // first in line, but may no longer register

  // Dropping frees one seat. Student 3 is passed over because of the fee, and student 4 gets the
  // seat and one mail.
  ASSERT_EQ(err(drop(sv(0))), 0);
  EXPECT_FALSE(holds(sv(3)));
  EXPECT_TRUE(holds(sv(4)));
  EXPECT_EQ(f_->enrolled(kSection), 3);
  EXPECT_EQ(mails(sv(4)), 1);
  EXPECT_EQ(mails(sv(3)), 0);
  EXPECT_EQ(f_->count(R"(SELECT COUNT(*) FROM "Outbox" WHERE "Loai" = 3 AND "DenEmail" = ?)",
                      {T(sv(4) + "@sv.example.edu.vn")}),
            1);

  // The skipped student stays first in line, still waiting, with the fee as the reason.
  ResultSet skipped = list(sv(3));
  ASSERT_EQ(skipped.rows.size(), 1u);
  EXPECT_EQ(cell(skipped, 0, "ViTri").asInteger(), 1);
  EXPECT_EQ(cell(skipped, 0, "TenTrangThai").asText(), "Đang chờ");
  EXPECT_NE(cell(skipped, 0, "LyDo").asText().find("nợ học phí"), std::string::npos);
  ResultSet promoted = list(sv(4));
  ASSERT_EQ(promoted.rows.size(), 1u);
  EXPECT_EQ(cell(promoted, 0, "TenTrangThai").asText(), "Đã đăng ký");
  EXPECT_TRUE(cell(promoted, 0, "ViTri").isNull());
  // Student 5 moves up from place 3 to place 2 once student 4 is promoted.
  EXPECT_EQ(cell(list(sv(5)), 0, "ViTri").asInteger(), 2);

  // Fees paid: the next seat goes to the first in line again, reason gone.
  f_->exec(R"(UPDATE "HocPhi" SET "DaNop" = "SoTien" WHERE "MaSV" = ?)", {T(sv(3))});
  // With the fee paid, the next free seat goes to student 3 and student 5 keeps waiting. The seat
  // count stays at capacity, 3.
  ASSERT_EQ(err(drop(sv(1))), 0);
  EXPECT_TRUE(holds(sv(3)));
  EXPECT_FALSE(holds(sv(5)));
  EXPECT_TRUE(cell(list(sv(3)), 0, "LyDo").isNull());
  EXPECT_EQ(mails(sv(3)), 1);
  EXPECT_EQ(mails(sv(4)), 1);
  EXPECT_EQ(f_->enrolled(kSection), 3);
}

TEST_P(Waitlist, JoiningIsOnlyForAFullSectionEveryOtherRuleAllows) {
  // Students 0 and 1 hold both seats, so the list may grow only to 2.
  open(6, 2);
  if (!f_->dbError().empty()) return;
  struct Case {
    const char* name;
    std::string maSV, section;
    DateTime now;
    int64_t code;
    const char* text;  // part of NoiDung
  };
  // One day after the registration window closes on 02/01/2027 17:00.
  const DateTime closed{2027, 1, 3, 9, 0, 0, 0};
  // ENG201.262.02: capacity 1, taken; INT101.262.01: the student passed INT101.
  f_->exec(R"(UPDATE "LopHocPhan" SET "SL" = "SLMax" WHERE "KeHoachID" = 7)");
  const std::vector<Case> cases = {
      {"a section with a seat", sv(2), "MAT201.262.02", kNow, kSeatsFree, "còn chỗ"},
      {"a course already held", sv(0), kSection, kNow, kAlreadyRegistered, "đã đăng ký rồi"},
      {"a course passed", kStudent, "INT101.262.01", kNow, kCoursePassed, "Học phần đã đạt!"},
      {"window closed", sv(2), kSection, closed, kWindowClosed, "Ngoài thời gian"},
      {"first join", sv(2), kSection, kNow, 0, "thứ tự 1"},
      {"the same section twice", sv(2), kSection, kNow, kAlreadyWaiting, "(thứ 1)"},
      {"second join", sv(3), kSection, kNow, 0, "thứ tự 2"},
      {"the list as long as the section", sv(4), kSection, kNow, kListFull, "đã đủ 2 người"},
  };
  // The eligibility check and the join must give the same code for each case, in the listed order;
  // later cases depend on the joins before them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResultSet check =
        f_->runAs(c.maSV, "Exec SP_HocPhanCho '" + c.maSV + "','" + c.section + "'", c.now);
    EXPECT_EQ(err(check), c.code);
    ResultSet rs = join(c.maSV, c.section, c.now);
    EXPECT_EQ(err(rs), c.code);
    EXPECT_NE(cell(rs, 0, "NoiDung").asText().find(c.text), std::string::npos) << cell(rs, 0, "NoiDung").asText();
  }
  // Only the two successful joins are stored.
  EXPECT_EQ(f_->count(R"(SELECT COUNT(*) FROM "DangKyCho")"), 2);

  // The most sections one student waits for, from the settings row.
  f_->exec(R"(UPDATE "HeThong" SET "ChoToiDa" = 1)");
  // Makes ENG201.262.01 full so a join there reaches the per-student limit check.
  f_->exec(R"(UPDATE "LopHocPhan" SET "SL" = "SLMax" WHERE "KeHoachID" = 5)");  // ENG201.262.01 full
  // Student 2 already waits for CAP101, which uses up the limit of 1.
  ResultSet over = join(sv(2), "ENG201.262.01");
  EXPECT_EQ(err(over), kWaitLimit);
  EXPECT_EQ(cell(over, 0, "NoiDung").asText(), "Chỉ được chờ tối đa 1 lớp học phần cùng lúc!");
  // Student 5 waits for nothing yet, so the same join succeeds.
  EXPECT_EQ(err(join(sv(5), "ENG201.262.01")), 0);

  // Leaving frees the place; those behind move up; leaving twice is refused.
  ResultSet left = f_->runAs(sv(2), "Exec SP_Del_Cho_LopHP_SV '" + sv(2) + "',10,'PC'");
  // Student 3 moves from place 2 to place 1.
  EXPECT_EQ(err(left), 0);
  EXPECT_TRUE(list(sv(2)).rows.empty());
  EXPECT_EQ(cell(list(sv(3)), 0, "ViTri").asInteger(), 1);
  EXPECT_EQ(err(f_->runAs(sv(2), "Exec SP_Del_Cho_LopHP_SV '" + sv(2) + "',10,'PC'")), kNotWaiting);

  // The lists close with the window: shown closed, and no seat is handed out.
  EXPECT_EQ(cell(list(sv(3), closed), 0, "TenTrangThai").asText(), "Đã đóng");
  // After the window closes, raising capacity hands out no seat from the list.
  EXPECT_EQ(raiseCapacity(f_->db(), kSection, 3, closed).promoted, 0);
  EXPECT_FALSE(holds(sv(3)));
}

TEST_P(Waitlist, OnlyTheSessionsOwnVerifiedStudentJoinsLeavesOrReadsAList) {
  // Student 0 holds the single seat, so student 1 can join the list.
  open(3, 1);
  if (!f_->dbError().empty()) return;
  ASSERT_EQ(err(join(sv(1))), 0);
  struct Attempt {
    const char* name;
    catalog::SessionState session;
    const char* message;
  };
  const std::vector<Attempt> attempts = {
      {"another student's session", RegistrationFixture::session(sv(2)), procs::kNotYourRecord},
      {"password not verified", RegistrationFixture::session(sv(1), false), procs::kNotSignedIn},
  };
  // Each refused statement throws the expected message and adds exactly one "Audit" row. That row
  // names a waiting-list procedure and has sv(1) in its content.
  for (Attempt a : attempts) {
    SCOPED_TRACE(a.name);
    for (std::string text : {"Exec SP_Insert_Cho_LopHP_SV '" + sv(1) + "','ENG201.262.02','PC'",
                             "Exec SP_Del_Cho_LopHP_SV '" + sv(1) + "',10,'PC'"}) {
      const int64_t audits = f_->count(R"(SELECT COUNT(*) FROM "Audit")");
      try {
        f_->run(a.session, text);
        ADD_FAILURE() << "not refused: " << text;
      } catch (const sql::SqlError& e) {
        EXPECT_STREQ(e.what(), a.message);
      }
      EXPECT_EQ(f_->count(R"(SELECT COUNT(*) FROM "Audit")"), audits + 1);
      EXPECT_EQ(f_->count(R"(SELECT COUNT(*) FROM "Audit" WHERE "ID" > ? AND "LoaiLenh" LIKE 'SP_%Cho%'
                             AND "NoiDung" LIKE ?)",
                          {I(audits), T("%" + sv(1) + "%")}),
                1);
    }
    // The check procedure answers with a code instead of throwing.
    ResultSet check = f_->run(a.session, "Exec SP_HocPhanCho '" + sv(1) + "','" + kSection + "'");
    EXPECT_EQ(err(check), kNotAllowed);
  }
  // Another student's list answers nothing, and the attempt is audited.
  auto other = RegistrationFixture::session(sv(2));
  const int64_t audits = f_->count(R"(SELECT COUNT(*) FROM "Audit")");
  // Reading another student's list returns no rows rather than an error, yet it still writes an
  // audit row.
  EXPECT_TRUE(f_->run(other, "SELECT Row_number() over (Order by ID) as TT,* FROM FC_DanhSachCho ('" + sv(1) + "')")
                  .rows.empty());
  EXPECT_EQ(f_->count(R"(SELECT COUNT(*) FROM "Audit")"), audits + 1);
  // Nothing of the owner's changed.
  EXPECT_EQ(f_->count(R"(SELECT COUNT(*) FROM "DangKyCho" WHERE "TrangThai" = 0)"), 1);
  EXPECT_EQ(list(sv(1)).rows.size(), 1u);
}

TEST_P(Waitlist, ConcurrentDropsPromoteTheFirstInLineAndNeverPassCapacity) {
  constexpr int kSeats = 6, kDrops = 4;
  // Twelve students: 0-5 hold the six seats and 6-11 wait in that order.
  open(2 * kSeats, kSeats);
  if (!f_->dbError().empty()) return;
  for (int i = kSeats; i < 2 * kSeats; ++i) ASSERT_EQ(err(join(sv(i))), 0);
  // The threads spin until `go` is set, so the four drops start together.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kDrops; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      try {
        if (err(drop(sv(i))) != 0) ADD_FAILURE() << "drop refused";
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    });
  go = true;
  for (auto& t : threads) t.join();
  // After four drops and four promotions the counter and the open rows both equal capacity.
  EXPECT_EQ(f_->enrolled(kSection), kSeats);
  EXPECT_EQ(f_->openRows(kSection), kSeats);
  for (int i = kSeats; i < 2 * kSeats; ++i) {
    SCOPED_TRACE(sv(i));
    // The first four in line, students 6-9, are promoted and mailed; students 10 and 11 still
    // wait.
    const bool first = i < kSeats + kDrops;
    EXPECT_EQ(holds(sv(i)), first);
    EXPECT_EQ(mails(sv(i)), first ? 1 : 0);
  }
  // Student 10 is now first in line.
  EXPECT_EQ(cell(list(sv(kSeats + kDrops)), 0, "ViTri").asInteger(), 1);
}

TEST_P(Waitlist, RaisedCapacityPromotesAsManyAsItFrees) {
  // Students 0 and 1 hold both seats; students 2 and 3 fill the list.
  open(7, 2);
  if (!f_->dbError().empty()) return;
  for (int i = 2; i < 4; ++i) ASSERT_EQ(err(join(sv(i))), 0);
  // The list is as long as the section: raise once so that more may join.
  ASSERT_EQ(raiseCapacity(f_->db(), kSection, 3, kNow).promoted, 1);
  for (int i = 4; i < 6; ++i) ASSERT_EQ(err(join(sv(i))), 0);
  // Raising from 3 to 5 frees two seats, so students 3 and 4 are promoted and student 5 becomes
  // first.
  CapacityRaised r = raiseCapacity(f_->db(), kSection, 5, kNow);
  EXPECT_EQ(r.oldMax, 3);
  EXPECT_EQ(r.promoted, 2);
  EXPECT_EQ(f_->enrolled(kSection), 5);
  for (int i = 2; i < 7; ++i) EXPECT_EQ(holds(sv(i)), i < 5) << sv(i);
  // Promoted entries stay on the list in join order: students 2, 3 and 4 promoted, then student 5
  // waiting at place 1.
  SectionWaitingList l = waitingList(f_->db(), kSection);
  EXPECT_EQ(l.slMax, 5);
  ASSERT_EQ(l.entries.size(), 4u);
  EXPECT_EQ(l.entries[3].maSV, sv(5));
  EXPECT_EQ(l.entries[3].place, 1);
  EXPECT_EQ(l.entries[0].state, kPromoted);
  // Raising to the current capacity of 5 is refused, and an unknown section code is refused too.
  EXPECT_THROW(raiseCapacity(f_->db(), kSection, 5, kNow), std::runtime_error);
  EXPECT_THROW(waitingList(f_->db(), "NOPE.01"), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Backends, Waitlist, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
