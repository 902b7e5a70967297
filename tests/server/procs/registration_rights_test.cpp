// Only the session's own verified, logged-on student changes registrations;
// every other attempt is refused, audited and changes nothing.
#include <gtest/gtest.h>

#include "server/procs/rights.h"
#include "server/procs/support/registration_fixture.h"
#include "server/sql/error.h"

namespace qzv::test {
namespace {

// Each `Attempt` pairs a session that is not the signed-in owner with the message the procedures
// must raise for it. The first test registers the owner once. For every attempt it then runs an
// add and a drop and expects a `ProcedureFailed` `SqlError` carrying that message, plus one new
// audit row naming 23000001. The check, by contrast, answers `Error` 13 with the same text and no
// audit. The second test shows that reads answer the owner, give empty lists without auditing
// before the password step, and give empty lists with an audit row for another student.
struct Attempt {
  const char* name;
  catalog::SessionState session;
  const char* message;
};

// Two sessions fail the sign-in (password not verified, or logon 0) and two belong to someone
// other than 23000001. Each pair maps to its own message.
std::vector<Attempt> attempts() {
  return {
      {"password not verified", RegistrationFixture::session(kStudent, false), procs::kNotSignedIn},
      {"no logon", RegistrationFixture::session(kStudent, true, 0), procs::kNotSignedIn},
      {"another student's session", RegistrationFixture::session(kOther), procs::kNotYourRecord},
      {"no student at all", RegistrationFixture::session(""), procs::kNotYourRecord},
  };
}

TEST(RegistrationRights, ChangesByAnyoneButTheSignedInOwnerAreRefusedAndAudited) {
  RegistrationFixture f;
  // A row of the owner that the drop attempts aim at.
  auto owner = RegistrationFixture::session(kStudent);
  // The owner's add goes through first, so the drop attempts aim at an existing row, `KeHoachID`
  // 1.
  ASSERT_EQ(cell(f.run(owner, "Exec SP_Insert_LopHP_SV '23000001','INT201.262.01','PC'"), 0, "Err").asInteger(), 0);

  for (Attempt a : attempts()) {
    SCOPED_TRACE(a.name);
    for (const char* text :
         {"Exec SP_Insert_LopHP_SV '23000001','MAT201.262.02','PC'", "Exec SP_Del_LopHP_SV '23000001',1,'PC'"}) {
      SCOPED_TRACE(text);
      // The audit count is taken before each statement, so exactly one new row per refusal can be
      // checked.
      int64_t audits = f.count(R"(SELECT COUNT(*) FROM "Audit")");
      try {
        f.run(a.session, text);
        // Reached only if the statement returned instead of throwing.
        ADD_FAILURE() << "not refused";
      } catch (const sql::SqlError& e) {
        EXPECT_EQ(e.kind(), sql::ErrorKind::ProcedureFailed);
        EXPECT_STREQ(e.what(), a.message);
      }
      EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "Audit")"), audits + 1);
      // Comparing with `audits + 1` means every audit row written so far must be an `SP_`
      // statement that names the student.
      EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "Audit" WHERE "LoaiLenh" LIKE 'SP_%' AND "NoiDung" LIKE '%23000001%')"),
                audits + 1);
    }
    // The check answers the same reason without auditing: it changes nothing.
    ResultSet check = f.run(a.session, "Exec SP_HocPhanDK '23000001','MAT201.262.02',0");
    // The check reports a rights refusal as `Error` 13 in its result instead of throwing.
    EXPECT_EQ(cell(check, 0, "Error").asInteger(), 13);
    EXPECT_EQ(cell(check, 0, "NoiDung").asText(), a.message);
  }
  // 4 attempts times 2 changing statements gives 8. The owner's add and the checks added no audit
  // rows.
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "Audit")"), 8);
  // Nothing changed: the owner's section still holds one seat, and the targeted `MAT201` section
  // holds none.
  EXPECT_EQ(f.openRows("INT201.262.01"), 1);
  EXPECT_EQ(f.enrolled("INT201.262.01"), 1);
  EXPECT_EQ(f.openRows("MAT201.262.02"), 0);
  EXPECT_EQ(f.enrolled("MAT201.262.02"), 0);
}

TEST(RegistrationRights, ReadsAnswerOnlyTheVerifiedLoggedOnOwner) {
  RegistrationFixture f;
  const char* majors = "Select * From dbo.FC_NganhSinhVien('23000001') ";
  const char* programme = "Exec SP_MaSV_CTDT '23000001'";
  auto owner = RegistrationFixture::session(kStudent);
  // The owner sees both majors and the six courses of the main major's programme.
  EXPECT_EQ(f.run(owner, majors).rows.size(), 2u);
  EXPECT_EQ(f.run(owner, programme).rows.size(), 6u);
  // The student's own lists before the password: empty, a normal step of
  // sign-in, not audited.
  auto viewer = RegistrationFixture::session(kStudent, false, 0);
  ResultSet early = f.run(viewer, programme);
  EXPECT_TRUE(early.rows.empty());
  // The empty answer keeps its columns, so the client can still lay out the list.
  EXPECT_FALSE(early.columns.empty());
  EXPECT_TRUE(f.run(viewer, majors).rows.empty());
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "Audit")"), 0);
  // Another student's: empty, and audited.
  auto other = RegistrationFixture::session(kOther);
  EXPECT_TRUE(f.run(other, majors).rows.empty());
  EXPECT_TRUE(f.run(other, programme).rows.empty());
  // Each of the two reads of another student's lists writes one `read` audit row.
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "Audit" WHERE "LoaiLenh" = 'read')"), 2);
}

}  // namespace
}  // namespace qzv::test
