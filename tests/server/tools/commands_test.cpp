// The operator commands, run as the operator runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/store/support/backends.h"

namespace {

struct Outcome {
  int code = -1;
  std::string out;
};

Outcome run(const std::string& args) {
  const char* bin = std::getenv("QZV_SERVER_BIN");
  Outcome r;
  if (!bin) return r;
  std::string cmd = std::string("'") + bin + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  r.code = WEXITSTATUS(pclose(p));
  return r;
}

TEST(Commands, ScramblePrintsTheDaysText) {
  Outcome r = run("scramble --key-text 'Khoa-bi-mat-cua-may-chu-ung-dung-QZV-2021-0123456789-abcdefghijklmnopqrstuvwxyz' "
              "--iv-text VecTo-khoi-tao --date 2023-07-15 MatKhauKetNoi-QZV-0123456789A");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "DOhAQ0QdeoA3mRa/W/QsgzsZvL88Yj+wzJzsezlVj5JpJ/yATd9QgA+1/XIcTG/KJYBRY9w0Ji4HUg==\n");
  EXPECT_NE(run("scramble --key-text k --iv-text ivivx --date 2023-13-01 x").code, 0);
}

TEST(Commands, QueryShowsWhatTheClientSeesWithoutHashes) {
  const std::filesystem::path db = qzv::store::testing::tempSqlitePath("tools");
  ASSERT_EQ(run("init-demo --db sqlite:" + db.string() + " --students 20").code, 0);
  Outcome r = run("query --db sqlite:" + db.string() +
              " --as 21000001 \"Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000001')\"");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("21000001"), std::string::npos);
  EXPECT_NE(r.out.find("(1 row)"), std::string::npos);
  EXPECT_EQ(r.out.find("argon2"), std::string::npos);
  EXPECT_EQ(r.out.find("PassHash"), std::string::npos);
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
  Outcome empty = run("outbox --db " + url);
  EXPECT_EQ(empty.code, 0) << empty.out;
  EXPECT_NE(empty.out.find("(0 messages, newest first)"), std::string::npos);
  Outcome sent = run("query --db " + url + " --as 21000001 \"Declare @ND nvarchar(1000)Select @ND=\tN'Mã số OTP "
                     "để thay đổi mật khẩu  = 0A1B2C3D4E5F'+char(13)+char(10)+N'(Mã OTP "
                     "có hiệu lực trong 10 phút)'Exec USP_Mail_Send @Loai=1,@HostName='PC',"
                     "@NguoiNhan='21000001',@MailNhan ='',@ChuDe =N'Mã số thay đổi mật "
                     "khẩu',@NoiDung = @ND\"");
  EXPECT_EQ(sent.code, 0) << sent.out;
  Outcome listed = run("outbox --db " + url);
  EXPECT_EQ(listed.code, 0);
  EXPECT_NE(listed.out.find("21000001@st.kelvora.edu.vn"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("waiting"), std::string::npos);
  EXPECT_EQ(listed.out.find("OTP"), std::string::npos);
  EXPECT_NE(run("outbox --db sqlite:/nonexistent/dir/x.db").code, 0);
  std::filesystem::remove(db);
}

}  // namespace
