// Research work and the profile against a hostile signed-in student, over
// gRPC on the demo university: each attack is refused (audited where it
// is a matter of rights), the rows it aimed at read the same before and
// after, and the server keeps answering.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/pack.h"
#include "server/procs/research_work.h"
#include "support/server_fixture.h"

using namespace qzv;
namespace w = qzv::wire::v1;

namespace {

// Demo students used as the in-progress project's leader and one of its members; each constant
// pairs a student code with that student's password.
constexpr char kLeader[] = "21000001", kLeaderPass[] = "HocTap@2026";
constexpr char kMember[] = "21000004", kMemberPass[] = "HaiNganh#2026";

// Every test here runs once per store dialect and first signs students in over gRPC, so each
// attack passes through the whole server path.
class HardeningResearch : public test::ServerFixture {
 protected:
  void SetUp() override {
    // A missing database fails the test with the fixture's skip_ text instead of passing silently.
    if (!useDatabase()) FAIL() << skip_;
    // Started through startWithoutRates, so the many refusals below are judged by their own
    // outcome and not by an address allowance running out.
    startWithoutRates();
  }
  // Counts every Audit row; the tests read it just before an attempt and expect exactly one more
  // after each refusal.
  int64_t audits() { return count("SELECT COUNT(*) FROM \"Audit\""); }
  // The rows of a query as one text, to compare before and after.
  std::string rows(const std::string& sql, const std::vector<Value>& params = {}) {
    // Each row is flattened to its cells followed by "|", one line per row, with NULL written "~"
    // so it differs from empty text: a row (5, NULL, "a") becomes "5|~|a|\n". Callers order their
    // queries so the before and after texts compare cell for cell.
    std::string out;
    db_->read([&](store::Connection& c) {
      // bindMarkers rewrites the "?" markers into the form the connection's dialect expects before
      // the parameters are bound.
      for (const Row& r : c.query(store::bindMarkers(c.dialect(), sql), params).rows) {
        for (const Value& v : r) out += (v.isNull() ? "~" : displayText(v)) + "|";
        out += "\n";
      }
    });
    return out;
  }
  std::string text(const std::string& sql, const std::vector<Value>& params = {}) {
    std::string r = rows(sql, params);
    // The first cell of the first row. With no rows, find gives npos and the substring of the
    // empty text is "". A NULL first cell gives "~", and a cell that itself holds "|" comes back
    // cut short.
    return r.substr(0, r.find('|'));
  }
  // A statement carrying a real file as the client packs it.
  Answer upload(const std::string& token, const std::string& statement, const std::string& bytes) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    w::OpenRequest req;
    req.set_command_text(statement);
    req.set_para(CompressMomoryStream(bytes));
    w::ResultSet reply;
    Answer a;
    a.status = stub_->Open(&ctx, req, &reply);
    if (a.status.ok()) a.rs = wire::fromWire(reply);
    return a;
  }
  // The service still answers a plain list.
  void stillUp(const std::string& token) {
    EXPECT_TRUE(open(token, "Select * From HocKy_Namhoc").status.ok());
  }
};

// The in-progress project of the demo: the leader, a member, the supervisor.
TEST_P(HardeningResearch, OnlyTheLeaderChangesOthersAndOnlyStaffTheSupervisor) {
  // Project row 107's DeTaiID is the key its participants carry in KHThamGia.MaThamGia.
  const std::string dt = text(R"(SELECT "DeTaiID" FROM "KHDeTaiCS" WHERE "ID" = 107)");
  ASSERT_FALSE(dt.empty());
  auto rowOf = [&](const std::string& who) {
    return text(R"(SELECT "ID" FROM "KHThamGia" WHERE "MaThamGia" = ? AND "MaNguoi" = ?)",
                {Value::text(dt), Value::text(who)});
  };
  // The supervisor is the participant whose STT is 4. In USP_KHThamGia_Upd the arguments are the
  // participant row ID, the role (1 leader, 2 member, 4 supervisor, as the case names show), the
  // periods and the caller's code.
  const std::string supervisor =
      text(R"(SELECT "MaNguoi" FROM "KHThamGia" WHERE "MaThamGia" = ? AND "STT" = 4)", {Value::text(dt)});
  ASSERT_FALSE(supervisor.empty());
  const std::string leaderRow = rowOf(kLeader), memberRow = rowOf(kMember), supRow = rowOf(supervisor);
  const std::string otherLecturer =
      text(R"(SELECT "IDCB" FROM "CanBo" WHERE "IDCB" <> ? ORDER BY "IDCB")", {Value::text(supervisor)});
  const std::string leader = signedIn(kLeader, kLeaderPass), member = signedIn(kMember, kMemberPass);

  // token is a reference: leader and member are declared above and outlive the array.
  struct Case {
    const char* name;
    const std::string& token;
    std::string statement;
  } cases[] = {
      {"member makes himself leader", member, "Exec USP_KHThamGia_Upd " + memberRow + " ,1,20,'" + kMember + "'"},
      {"member rewrites the leader's periods", member, "Exec USP_KHThamGia_Upd " + leaderRow + " ,1,999,'" + kMember + "'"},
      {"member demotes the supervisor", member, "Exec USP_KHThamGia_Upd " + supRow + " ,2,NULL,'" + kMember + "'"},
      {"member removes the supervisor", member, "Exec USP_KHThamGia_Del " + supRow},
      {"leader demotes the supervisor", leader, "Exec USP_KHThamGia_Upd " + supRow + " ,2,NULL,'" + kLeader + "'"},
      {"leader rewrites the supervisor's periods", leader, "Exec USP_KHThamGia_Upd " + supRow + " ,4,90,'" + kLeader + "'"},
      {"leader makes a member supervisor", leader, "Exec USP_KHThamGia_Upd " + memberRow + " ,4,20,'" + kLeader + "'"},
      {"leader hands the leader's role on", leader, "Exec USP_KHThamGia_Upd " + memberRow + " ,1,20,'" + kLeader + "'"},
      {"leader removes the supervisor", leader, "Exec USP_KHThamGia_Del " + supRow},
      {"leader adds a lecturer nobody assigned", leader,
       "Exec  USP_KHThamGia_Insert  '" + dt + "','" + otherLecturer + "','" + kLeader + "'"},
  };
  // All participant rows of the project, ordered by ID, so any change to any participant shows in
  // the comparison.
  const std::string watched = R"(SELECT * FROM "KHThamGia" WHERE "MaThamGia" = ? ORDER BY "ID")";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken afresh for each case, so each case is judged against the state just before it.
    const std::string before = rows(watched, {Value::text(dt)});
    const int64_t audited = audits();
    Answer a = open(c.token, c.statement);
    // The list's save answers a verdict row; the others an error.
    if (a.status.ok()) {
      EXPECT_EQ(cell(a, "Err"), "1");
      EXPECT_NE(cell(a, "NoiDung"), "");
    }
    EXPECT_EQ(rows(watched, {Value::text(dt)}), before);
    // Every case is a matter of rights, so each refusal must leave exactly one audit row.
    EXPECT_EQ(audits(), audited + 1);
  }
  // A member still keeps his own periods; the leader everyone's but the supervisor's.
  EXPECT_EQ(cell(open(member, "Exec USP_KHThamGia_Upd " + memberRow + " ,2,25,'" + kMember + "'"), "Err"), "0");
  // Allowed edits still go through. The member sets his own periods to 25, then the leader sets
  // them to 20; the next check reads 20, so the leader's later write took effect.
  EXPECT_EQ(cell(open(leader, "Exec USP_KHThamGia_Upd " + memberRow + " ,2,20,'" + kLeader + "'"), "Err"), "0");
  EXPECT_EQ(text(R"(SELECT "SoTiet" FROM "KHThamGia" WHERE "ID" = )" + memberRow), "20");
  stillUp(member);
}

// Documents of a row marked done or approved by the faculty or the
// university stay as they are, whoever of the work sends one.
TEST_P(HardeningResearch, DocumentsOnlyWhileTheRowIsOpen) {
  // Each case sends a replacement document for a row whose state is closed, from the leader or the
  // member.
  const std::string leader = signedIn(kLeader, kLeaderPass), member = signedIn(kMember, kMemberPass);
  // id is the row's ID; kind is the StoredFile Loai that the upload names (4 registration, 5
  // proposal, 6 budget, 7 project, going by the case names); who is the sender code placed in the
  // statement.
  struct Case {
    const char* name;
    const std::string& token;
    const char* who;
    int id, kind;
    const char* file;
  } cases[] = {
      {"registration done", leader, kLeader, 4, 4, "a.doc"},
      {"registration approved", leader, kLeader, 1, 4, "a.doc"},
      {"proposal done", leader, kLeader, 102, 5, "a.pdf"},
      {"proposal approved by the faculty", member, kMember, 103, 5, "a.pdf"},
      {"budget of an approved proposal", leader, kLeader, 103, 6, "a.xlsx"},
      {"project done", member, kMember, 104, 7, "a.pdf"},
      {"project approved", leader, kLeader, 105, 7, "a.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored documents of that row and kind. Khoa is bound as the row ID written as text.
    const std::string watched = R"(SELECT "TenFile", "Data", "MaSVInsert" FROM "StoredFile"
                                   WHERE "Nhom" = 'KH' AND "Loai" = ? AND "Khoa" = ?)";
    const std::vector<Value> key = {Value::integer(c.kind), Value::text(std::to_string(c.id))};
    const std::string before = rows(watched, key);
    const int64_t audited = audits();
    Answer a = upload(c.token,
                      "Exec USP_QLKH_UpFile " + std::to_string(c.id) + ",:para,N'" + c.file + "','" + c.who + "'," +
                          std::to_string(c.kind),
                      "thay bằng tài liệu khác");
    // Unlike the participant saves, an upload refusal must come back as an error status, never as
    // a verdict row.
    EXPECT_FALSE(a.status.ok());
    EXPECT_EQ(rows(watched, key), before);
    EXPECT_EQ(audits(), audited + 1);
  }
  stillUp(leader);
}

// Budgets stay finite and within the bound, dates plausible; the fields
// the staff own are kept whatever the update says.
TEST_P(HardeningResearch, BudgetsDatesAndTheStaffsFieldsHold) {
  const std::string leader = signedIn(kLeader, kLeaderPass);
  // An open registration of the leader under a notice still running.
  const std::string regID = text(R"(SELECT d."ID" FROM "KHDangKy" d JOIN "KHThongBao" t ON t."ThongBaoID" = d."ThongBaoID"
                                    WHERE d."MaSV" = ? AND d."Xong" = ? AND d."DonViDuyet" = ? AND d."TruongDuyet" = ?
                                      AND t."NgayCuoi" > ? ORDER BY d."ID")",
                                 {Value::text(kLeader), Value::boolean(false), Value::boolean(false),
                                  Value::boolean(false), Value::dateTime(catalog::systemNow())});
  // Needs a registration of the leader that is neither done nor approved by unit or university,
  // under a notice whose NgayCuoi is still ahead of now; the lowest such ID is used.
  ASSERT_FALSE(regID.empty());
  const std::string reg = R"(SELECT * FROM "KHDangKy" WHERE "ID" = )" + regID;
  const std::string tm = R"(SELECT * FROM "KHThuyetMinh" WHERE "ID" = 101)";
  const std::string dt = R"(SELECT * FROM "KHDeTaiCS" WHERE "ID" = 107)";
  // The registration's own notice, so the update keeps it under the same ThongBaoID and only the
  // budget or the date differs.
  const std::string notice = text(R"(SELECT "ThongBaoID" FROM "KHDangKy" WHERE "ID" = )" + regID);
  // Builds a complete named-parameter update. Only KinhPhiNN, KinhPhiKhac and BatDau vary; start
  // must already carry its quotes.
  auto registration = [&](const std::string& nn, const std::string& khac, const std::string& start) {
    return "Exec USP_KHDangKy_Upd @ID=" + regID + ",@DanhMucID ='KH00000',@ThongBaoID ='" + notice +
           "',@LinhVucID ='102',@TenDeTai =N'x',@NguoiHD ='',@ThoiGian ='9 tháng',@LoaiHinhID =2,@GhiChu =N'',"
           "@MucTieu =N'x',@NoiDung =N'x',@SanPhamKhoaHoc =N'x',@SanPhamDaoTao =N'x',@DanhGia =NULL,"
           "@YKienDieuChinh =N'',@KinhPhiNN =" + nn + ",@KinhPhiKhac =" + khac + ",@Xong =False,@BatDau =" + start +
           ",@KetThuc ='20991231'";
  };
  // NguoiHD is sent as 'GIA-MAO' on purpose: the last checks show the stored supervisor is kept
  // anyway.
  auto proposal = [&](const std::string& nn, const std::string& khac, const std::string& start) {
    return "Exec USP_KHThuyetMinh_Upd @ID=101,@IDCB ='" + std::string(kLeader) +
           "',@DanhMucID ='KH00000',@LinhVucID ='102',@TenDeTai =N'x',@NguoiHD ='GIA-MAO',@ThoiGian ='9',"
           "@LoaiHinhID =2,@GhiChu =N'',@MucTieu =N'x',@NoiDung =N'x',@SanPhamKhoaHoc =N'x',@SanPhamDaoTao =N'x',"
           "@DanhGia =NULL,@YKienDieuChinh =N'',@KinhPhiNN =" + nn + ",@KinhPhiKhac =" + khac +
           ",@MaDV =N'CNTT',@Xong =False,@BatDau =" + start + ",@KetThuc ='20991231'";
  };
  // tienDo is pasted as written, so "NULL" stays unquoted and a date must come quoted; GiaHan,
  // NghiemThu and MaSo are the staff-owned fields that grab overwrites later.
  auto project = [&](const std::string& nn, const std::string& khac, const std::string& start,
                     const std::string& tienDo = "NULL") {
    return "Exec USP_KHDeTaiNCKH_Upd @ID=107,@IDCB ='" + std::string(kLeader) +
           "',@DanhMucID ='KH00000',@LinhVucID ='102',@TenDeTai =N'x',@ThoiGian ='9',@LoaiHinhID =2,@GhiChu =N'',"
           "@MucTieu =N'x',@NoiDung =N'x',@SanPhamKhoaHoc =N'x',@SanPhamDaoTao =N'x',@KinhPhiNN =" + nn +
           ",@KinhPhiKhac =" + khac + ",@Xong =False,@BatDau =" + start + ",@KetThuc ='20991231',@TienDo =" +
           tienDo + ",@GiaHan =NULL,@NghiemThu =NULL,@TomTat =N'x',@Summary =N'x',@EnglishTitle =N'x',"
           "@MaSo =N'x',@ChuNhiem =N'x',@ThamGia =N'x',@MaDV =N'CNTT'";
  };
  const std::string ok = "'20260301'";
  // Each part is within double range, but 1e308 + 1e308 exceeds the largest double, so the sum
  // would be infinite; the case expects kBudgetTooLarge rather than a stored infinity.
  const std::string huge = "1" + std::string(308, '0');  // 1e308 as the client writes a number
  // error is a text expected somewhere in the status message; watched refers to one of the three
  // row queries above.
  struct Case {
    const char* name;
    std::string statement;
    const std::string& watched;
    const char* error;
  } cases[] = {
      {"registration: 1e308 + 1e308", registration(huge, huge, ok), reg, procs::research::kBudgetTooLarge},
      {"registration: past the bound", registration("600000000", "600000000", ok), reg,
       procs::research::kBudgetTooLarge},
      {"registration: year 1753", registration("1", "1", "'17530101'"), reg, procs::research::kDateOutOfRange},
      {"proposal: 1e308 + 1e308", proposal(huge, huge, ok), tm, procs::research::kBudgetTooLarge},
      {"proposal: year 9999", proposal("1", "1", "'99991231'"), tm, procs::research::kDateOutOfRange},
      {"project: 1e308 + 1e308", project(huge, huge, ok), dt, procs::research::kBudgetTooLarge},
      {"project: a report due in 9999", project("1", "1", ok, "'99990101'"), dt, procs::research::kDateOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = rows(c.watched);
    Answer a = open(leader, c.statement);
    EXPECT_FALSE(a.status.ok());
    EXPECT_NE(a.status.error_message().find(c.error), std::string::npos) << a.status.error_message();
    EXPECT_EQ(rows(c.watched), before);
  }
  // Across all attempts, no registration total reaches past 1e9 anywhere; for example, the 6e8 +
  // 6e8 case would have made 1.2e9.
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "KHDangKy" WHERE "KinhPhiTong" > 1e9)"), "0");

  // The extension, acceptance date, official code and supervisor are kept.
  const std::string staffs = R"(SELECT p."GiaHan", p."NghiemThu", p."MaSo", t."NguoiHD" FROM "KHDeTaiCS" p
                                JOIN "KHThuyetMinh" t ON t."ThuyetMinhID" = p."ThuyetMinhID" WHERE p."ID" = 107)";
  const std::string kept = rows(staffs), proposalSupervisor = text(R"(SELECT "NguoiHD" FROM "KHThuyetMinh" WHERE "ID" = 101)");
  // The replace lengths (13, 16, 11) match "@GiaHan =NULL", "@NghiemThu =NULL" and "@MaSo =N'x'"
  // exactly. Any other length would leave stray characters in the call, and a failed find would
  // make replace throw.
  std::string grab = project("1", "1", ok);
  grab.replace(grab.find("@GiaHan =NULL"), 13, "@GiaHan ='20991231'");
  grab.replace(grab.find("@NghiemThu =NULL"), 16, "@NghiemThu ='20991231'");
  grab.replace(grab.find("@MaSo =N'x'"), 11, "@MaSo =N'GIA-MAO'");
  // Both updates are accepted, yet the next checks show the staff fields and the proposal's
  // supervisor unchanged: those parts are ignored, not refused.
  EXPECT_TRUE(open(leader, grab).status.ok());
  EXPECT_TRUE(open(leader, proposal("1", "1", ok)).status.ok());
  EXPECT_EQ(rows(staffs), kept);
  EXPECT_EQ(text(R"(SELECT "NguoiHD" FROM "KHThuyetMinh" WHERE "ID" = 101)"), proposalSupervisor);
  stillUp(leader);
}

TEST_P(HardeningResearch, PeopleSearchTakesWildcardsLiterally) {
  const std::string token = signedIn(kLeader, kLeaderPass);
  // Three search criteria per call. Each set puts only %, _ or a backslash in one place; read
  // literally they match nobody, whereas '2100000_' read as a pattern would match every
  // eight-digit code starting 2100000.
  for (const char* criteria : {"N'',N'','%'", "N'',N'','2100000_'", "N'',N'','_'", "N'%',N'',NULL", "N'',N'_',NULL",
                               "N'',N'','\\'"}) {
    SCOPED_TRACE(criteria);
    Answer a = open(token, std::string("Exec SP_TV_TimSV ") + criteria);
    ASSERT_TRUE(a.status.ok()) << a.status.error_message();
    EXPECT_TRUE(a.rs.rows.empty());
  }
  Answer one = open(token, "Exec SP_TV_TimSV N'',N'','2100000'");
  // Proves that the empty answers above come from literal reading, not from a search that finds
  // nothing at all.
  EXPECT_GE(one.rs.rows.size(), 8u);  // the code criterion is still a prefix
}

// A posted record row: every value judged by what its column holds,
// whatever form it comes in; one change, each column once.
TEST_P(HardeningResearch, PostedRowsAreCheckedWhateverFormTheValueTakes) {
  const std::string token = signedIn(kLeader, kLeaderPass);
  // The leader's own record: the values are refused for what they are, not for whose row it is.
  const std::string victim = R"(SELECT * FROM "SinhVien" WHERE "MaSV" = ?)";
  const std::vector<Value> key = {Value::text(kLeader)};
  // Each value is wrong for its column in a different form: impossible or zero dates, dates as
  // integers, infinite or NaN scores, a negative score, an out-of-range year, a blob in a name,
  // text of 501 characters.
  struct Case {
    const char* column;
    Value value;
  } cases[] = {
      {"NgayCapCMND", Value::text("0000-00-00")},
      {"NgayVaoDang", Value::text("2147483647-01-01 00:00:00")},
      {"NgayVaoDoan", Value::dateTime({2147483647, 1, 1})},
      {"NgayVaoDoan", Value::integer(20190326)},
      {"DiemTS1", Value::text("1e308")},
      {"DiemTS2", Value::real(1e308)},
      {"DiemTSTC", Value::real(std::numeric_limits<double>::quiet_NaN())},
      {"DiemTS3", Value::integer(-5)},
      {"NamTNPT", Value::integer(2147483647)},
      {"Phai", Value::text("2")},
      {"TPGD", Value::boolean(false)},
      {"NgaySinh", Value::text("0000-00-00")},
      {"NgaySinh", Value::integer(5)},
      {"NgaySinh", Value::null()},
      {"NgayDKTamTru", Value::dateTime({0, 0, 0})},
      {"HoLot", Value::null()},
      {"Ten", Value::text("  ")},
      {"HoTenCha", Value::blob("\x01\x02")},
      {"DCTamTru", Value::text(std::string(501, 'a'))},
  };
  for (const Case& c : cases) {
    // The value shown is cut to 40 characters so the long text does not flood the trace; NULL is
    // named as such.
    SCOPED_TRACE(std::string(c.column) + " = " + (c.value.isNull() ? "NULL" : displayText(c.value)).substr(0, 40));
    const std::string before = rows(victim, key);
    const int64_t audited = audits();
    grpc::Status st = post(token, kLeader, c.column, c.value);
    // Every bad value is a rights refusal that names its column, leaves the row unchanged and adds
    // one audit row.
    EXPECT_EQ(st.error_code(), grpc::StatusCode::PERMISSION_DENIED) << st.error_message();
    EXPECT_NE(st.error_message().find(std::string("không hợp lệ ở cột ") + c.column), std::string::npos)
        << st.error_message();
    EXPECT_EQ(rows(victim, key), before);
    EXPECT_EQ(audits(), audited + 1);
  }

  // Many names, a name twice, two changes: refused whole, in words.
  auto request = [&](int names, int changes, const std::string& column) {
    // Sends one ApplyUpdates on TLLSV keyed by MaSV. Each change repeats the same column `names`
    // times with the same value, and each carries the leader's code as its original key.
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    w::ApplyUpdatesRequest req;
    req.set_dataset("TLLSV");
    auto* col = req.add_columns();
    col->set_name("MaSV");
    col->set_type(w::COLUMN_TYPE_TEXT);
    for (int k = 0; k < changes; ++k) {
      auto* ch = req.add_changes();
      for (int i = 0; i < names; ++i) {
        ch->add_names(column);
        *ch->add_values() = wire::toWire(Value::text("12 Lê Lợi, Huế"));
      }
      *ch->mutable_original()->add_values() = wire::toWire(Value::text(kLeader));
    }
    w::ApplyUpdatesReply reply;
    return stub_->ApplyUpdates(&ctx, req, &reply);
  };
  // In turn: ten thousand names in one change, one column twice, and two changes. Each must be
  // refused whole with the one-column-once message.
  for (auto [names, changes] : {std::pair{10000, 1}, {2, 1}, {1, 2}}) {
    SCOPED_TRACE(std::to_string(names) + " names, " + std::to_string(changes) + " changes");
    const std::string before = rows(victim, key);
    grpc::Status st = request(names, changes, "DCTamTru");
    EXPECT_EQ(st.error_code(), grpc::StatusCode::PERMISSION_DENIED) << st.error_message();
    EXPECT_NE(st.error_message().find("mỗi cột một lần"), std::string::npos) << st.error_message();
    EXPECT_EQ(rows(victim, key), before);
  }

  // The forms a client may rightly use are stored as the form shows them.
  const std::string kept = stored(kLeader, "NgayCapCMND"), mark = stored(kLeader, "DiemTS1");
  // Valid forms are stored as the form shows them: a date as day/month/year, a score as 8.5. The
  // earlier values are then put back, an empty stored text being sent as NULL.
  EXPECT_TRUE(post(token, kLeader, "NgayCapCMND", Value::dateTime({2020, 7, 5})).ok());
  EXPECT_EQ(stored(kLeader, "NgayCapCMND"), "05/07/2020");
  EXPECT_TRUE(post(token, kLeader, "DiemTS1", Value::real(8.5)).ok());
  EXPECT_EQ(stored(kLeader, "DiemTS1"), "8.5");
  EXPECT_TRUE(post(token, kLeader, "NgayCapCMND", kept.empty() ? Value::null() : Value::text(kept)).ok());
  EXPECT_TRUE(post(token, kLeader, "DiemTS1", mark.empty() ? Value::null() : Value::text(mark)).ok());
  stillUp(token);
}

// Runs every test above on both SQLite and Postgres, with the dialect named in the test's suffix.
INSTANTIATE_TEST_SUITE_P(Backends, HardeningResearch,
                         ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         [](const auto& info) { return info.param == store::Dialect::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
