// The operator commands, run as the operator runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/catalog/context.h"
#include "server/procs/registration_rules.h"
#include "server/procs/result.h"
#include "server/store/connection.h"
#include "server/store/support/backends.h"

namespace {

// One run of the server binary: the exit code, and stdout and stderr merged. code stays -1 when
// QZV_SERVER_BIN is unset.
struct Outcome {
  int code = -1;
  std::string out;
};

// Only the binary path is quoted; args reach the shell as written, so callers quote their own
// values. Output is read in 4096-byte chunks until end of file.
Outcome run(const std::string& args) {
  const char* bin = std::getenv("QZV_SERVER_BIN");
  Outcome r;
  if (!bin) return r;
  std::string cmd = std::string("'") + bin + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  // The exit code is taken from the status pclose returns, then compared with 0 or 1 by the tests.
  r.code = WEXITSTATUS(pclose(p));
  return r;
}

// Fixed key, iv, date and input must give exactly this one line, so any change in the transform
// fails the test.
TEST(Commands, ScramblePrintsTheDaysText) {
  Outcome r = run("scramble --key-text 'Khoa-bi-mat-cua-may-chu-ung-dung-QZV-2021-0123456789-abcdefghijklmnopqrstuvwxyz' "
              "--iv-text VecTo-khoi-tao --date 2023-07-15 MatKhauKetNoi-QZV-0123456789A");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "DOhAQ0QdeoA3mRa/W/QsgzsZvL88Yj+wzJzsezlVj5JpJ/yATd9QgA+1/XIcTG/KJYBRY9w0Ji4HUg==\n");
  // Month 13 is not a valid date, so the command must exit nonzero.
  EXPECT_NE(run("scramble --key-text k --iv-text ivivx --date 2023-13-01 x").code, 0);
}

TEST(Commands, QueryShowsWhatTheClientSeesWithoutHashes) {
  const std::filesystem::path db = qzv::store::testing::tempSqlitePath("tools");
  // The demo data must contain student 21000001, whom the query below runs as and expects to see.
  ASSERT_EQ(run("init-demo --db sqlite:" + db.string() + " --students 20").code, 0);
  // --as runs the statement as that student. The output must show the student's row and the row
  // count, and must contain no argon2 or PassHash text.
  Outcome r = run("query --db sqlite:" + db.string() +
              " --as 21000001 \"Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000001')\"");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("21000001"), std::string::npos);
  EXPECT_NE(r.out.find("(1 row)"), std::string::npos);
  EXPECT_EQ(r.out.find("argon2"), std::string::npos);
  EXPECT_EQ(r.out.find("PassHash"), std::string::npos);
  // An unknown procedure gives exit code 1 and the not-found message.
  Outcome bad = run("query --db sqlite:" + db.string() + " \"Exec SP_Khong_Co \"");
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("Could not find stored procedure 'SP_Khong_Co'."), std::string::npos);
  EXPECT_NE(run("init-demo --db sqlite:" + db.string() + " --students 20").code, 0);  // holds data already
  std::filesystem::remove(db);
}

TEST(Commands, OutboxListsMailWithoutBodies) {
  const std::filesystem::path db = qzv::store::testing::tempSqlitePath("outbox");
  const std::string url = "sqlite:" + db.string();
  ASSERT_EQ(run("init-demo --db " + url + " --students 20").code, 0);
  // Straight after init-demo the outbox holds no mail.
  Outcome empty = run("outbox --db " + url);
  EXPECT_EQ(empty.code, 0) << empty.out;
  EXPECT_NE(empty.out.find("(0 messages, newest first)"), std::string::npos);
  // Sends mail through the same procedure call a client makes. The body contains OTP, the
  // recipient is given only as the student number, and @MailNhan is empty.
  Outcome sent = run("query --db " + url + " --as 21000001 \"Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP "
                     "để thay đổi mật khẩu  = 0A1B2C3D4E5F'+char(13)+char(10)+N'(Mã OTP "
                     "có hiệu lực trong 10 phút)'Exec USP_Mail_Send @Loai=1,@HostName='PC',"
                     "@NguoiNhan='21000001',@MailNhan ='',@ChuDe =N'Mã số thay đổi mật "
                     "khẩu',@NoiDung = @ND\"");
  EXPECT_EQ(sent.code, 0) << sent.out;
  Outcome listed = run("outbox --db " + url);
  EXPECT_EQ(listed.code, 0);
  // The listing must show an address for that student and the waiting state. The missing "OTP"
  // shows that no body is printed.
  EXPECT_NE(listed.out.find("21000001@st.kelvora.edu.vn"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("waiting"), std::string::npos);
  EXPECT_EQ(listed.out.find("OTP"), std::string::npos);
  // A path under a folder that does not exist must make outbox fail.
  EXPECT_NE(run("outbox --db sqlite:/nonexistent/dir/x.db").code, 0);
  std::filesystem::remove(db);
}


TEST(Commands, WaitlistShowsASectionsLineAndRaisedCapacityPromotesFromIt) {
  using namespace qzv;
  const std::filesystem::path path = store::testing::tempSqlitePath("waitlist");
  const std::string url = "sqlite:" + path.string();
  ASSERT_EQ(run("init-demo --db " + url + " --students 20").code, 0);
  // A section the demo student may add today, made full.
  std::string section;
  int64_t slMax = 0;
  {
    auto db = store::openDatabase(url);
    db->write([&](store::Connection& c) {
      // Open sections of the current registration term, in name order. The first one checkAdd
      // accepts for student 21000001 (code 0) is chosen.
      auto open = procs::rawQuery(c, R"(SELECT l."TenLopHP", l."SLMax" FROM "LopHocPhan" l
                                        JOIN "HeThong" s ON l."NamHoc" = s."NamHocDangKy" AND l."HocKy" = s."HocKyDangKy"
                                        WHERE l."TrangThai" = 1 ORDER BY l."TenLopHP")");
      for (const auto& r : open.rows)
        if (procs::reg::checkAdd(c, "21000001", procs::toText(r[0]), catalog::systemNow()).code == 0) {
          section = procs::toText(r[0]);
          slMax = procs::toInt(r[1]);
          break;
        }
      // SL equal to SLMax makes the section full, so the procedure below queues the student
      // instead of registering them.
      procs::execute(c, R"(UPDATE "LopHocPhan" SET "SL" = "SLMax" WHERE "TenLopHP" = ?)", {Value::text(section)});
    });
  }
  // Empty when no open section accepted the add; everything after this needs a section.
  ASSERT_FALSE(section.empty());
  Outcome joined = run("query --db " + url + " --as 21000001 \"Exec SP_Insert_Cho_LopHP_SV '21000001','" + section +
                       "','PC'\"");
  ASSERT_EQ(joined.code, 0) << joined.out;
  // The only one waiting, so the reply gives position 1.
  EXPECT_NE(joined.out.find("thứ tự 1"), std::string::npos) << joined.out;

  Outcome shown = run("waitlist --db " + url + " --section " + section);
  EXPECT_EQ(shown.code, 0) << shown.out;
  // Waitlist rows are tab-separated: position, student number, then status.
  EXPECT_NE(shown.out.find("1\t21000001\t"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\twaiting\t"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("(1 waiting, 1 rows in all)"), std::string::npos) << shown.out;

  // One above the old maximum frees exactly one seat, for the one waiting student.
  Outcome raised =
      run("raise-capacity --db " + url + " --section " + section + " --to " + std::to_string(slMax + 1));
  EXPECT_EQ(raised.code, 0) << raised.out;
  EXPECT_NE(raised.out.find("1 registered from the waiting list"), std::string::npos) << raised.out;
  EXPECT_NE(raised.out.find("\tregistered\t"), std::string::npos) << raised.out;
  {
    auto db = store::openDatabase(url);
    db->read([&](store::Connection& c) {
      // Exactly one live registration (NgayDelete NULL) of the student in that section.
      EXPECT_EQ(procs::toInt(procs::rawQuery(c, R"(SELECT COUNT(*) FROM "DangKy" d JOIN "LopHocPhan" l
                                                   ON l."KeHoachID" = d."KeHoachID" WHERE d."MaSV" = '21000001'
                                                   AND l."TenLopHP" = ? AND d."NgayDelete" IS NULL)",
                                                {Value::text(section)})
                                    .rows[0][0]),
                1);
      // The promotion leaves exactly one Outbox row with Loai 3.
      EXPECT_EQ(procs::toInt(procs::rawQuery(c, R"(SELECT COUNT(*) FROM "Outbox" WHERE "Loai" = 3)").rows[0][0]), 1);
    });
  }
  // Not above the capacity, an unknown section: refused, nothing changed.
  EXPECT_EQ(run("raise-capacity --db " + url + " --section " + section + " --to " + std::to_string(slMax)).code, 1);
  EXPECT_EQ(run("waitlist --db " + url + " --section NOPE.01").code, 1);
  std::filesystem::remove(path);
}

}  // namespace
