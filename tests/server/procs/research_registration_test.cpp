// Topic registrations and research attachments: the named-parameter update
// binds every value kind; every refusal (locked, another student's, a bad
// bare value) leaves the row as it was; files go up and come down as their
// exact bytes, only for their owner and only while the row is open.
#include <gtest/gtest.h>

#include "server/procs/support/registration_fixture.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/store/support/backends.h"

namespace qzv::test {
namespace {

// Registrations of the fixture's students, by ID.
enum : int { kOpen = 1, kDone = 2, kApproved = 3, kExpired = 4, kOthers = 5 };

// Seeds the rows every test here reads: two notices, a single catalogue entry KH00000, the fields
// '102' and '502', two research types, and five registrations whose explicit IDs match the enum
// above. The tests treat TB202601 as still open and TB202501 as expired.
struct ResearchFixture : RegistrationFixture {
  explicit ResearchFixture(store::Dialect d) : RegistrationFixture(0, d) {
    // When the base fixture could not open its database, seeding stops here, so each test can
    // report dbError() through FAIL instead of failing inside exec.
    if (!dbError().empty()) return;
    // The two notices get explicit IDs 1 and 2, with deadlines bound as dates at 17:00 on
    // 2027-01-15 and 2026-02-01.
    exec(R"(INSERT INTO "KHThongBao" ("ID", "ThongBaoID", "TieuDeTB", "NamTB", "NgayCuoi", "Loai") VALUES
            (1, 'TB202601', 'Thông báo 2026', 2026, ?, 1), (2, 'TB202501', 'Thông báo 2025', 2025, ?, 1))",
         {D(2027, 1, 15, 17), D(2026, 2, 1, 17)});
    exec(R"(INSERT INTO "KHDanhMucPhan" ("Phan", "TenDM", "Loai") VALUES ('KH00', 'Đề tài SV', 1))");
    exec(R"(INSERT INTO "KHDanhMuc" ("DanhMucID", "Phan", "NoiDung", "GioChuan", "DVT", "TenDM")
            VALUES ('KH00000', 'KH00', 'Đề tài cấp Khoa', 50, 'Đề tài', 'Đề tài SV'))");
    exec(R"(INSERT INTO "KHLinhVuc" ("LinhVucID", "LinhVuc1", "TenLinhVuc") VALUES
            ('102', 'Khoa học tự nhiên', 'Khoa học máy tính'), ('502', 'Khoa học xã hội', 'Kinh tế'))");
    exec(R"(INSERT INTO "KHLoaiHinh" ("LoaiHinhID", "LoaiHinh") VALUES ('1', 'Cơ bản'), ('2', 'Ứng dụng'))");
    // Every registration shares the catalogue entry, the title, field '502' and a KinhPhiNN of 5.
    // Each one differs only in owner, notice and the three flags. Its code is "DK" plus the ID, so
    // ID 3 becomes "DK3".
    auto reg = [&](int id, const char* maSV, const char* notice, bool xong, bool donVi, bool truong) {
      exec(R"(INSERT INTO "KHDangKy" ("ID", "DangKyID", "MaSV", "ThongBaoID", "DanhMucID", "TenDeTai", "NgayInsert",
                                      "Xong", "DonViDuyet", "TruongDuyet", "KinhPhiNN", "LinhVucID")
              VALUES (?, ?, ?, ?, 'KH00000', 'Đề tài cũ', ?, ?, ?, ?, 5, '502'))",
           {I(id), T("DK" + std::to_string(id)), T(maSV), T(notice), D(2026, 12, 1), Value::boolean(xong),
            Value::boolean(donVi), Value::boolean(truong)});
    };
    reg(kOpen, kStudent, "TB202601", false, false, false);
    reg(kDone, kStudent, "TB202601", true, false, false);
    // Both approval flags are set while Xong stays false, so the row is locked by approval alone.
    reg(kApproved, kStudent, "TB202601", false, true, true);
    reg(kExpired, kStudent, "TB202501", false, false, false);
    // Owned by kOther, so it is absent from kStudent's list, and any kStudent change to it must be
    // refused.
    reg(kOthers, kOther, "TB202601", false, false, false);
    // Runs after every explicit-ID insert and before any procedure adds a row of its own, such as
    // the fresh registration in the withdrawal test.
    db().write([](store::Connection& c) { store::resetIdentitySequences(c); });
  }
  // The row as stored, every column the update may touch.
  std::vector<Value> row(int id) {
    // Stays empty when no row has that ID, which the withdrawal test uses as proof of deletion.
    std::vector<Value> out;
    db().read([&](store::Connection& c) {
      // The column order fixes the indexes the tests use: 0 title, 1 field, 2 KinhPhiNN, 3
      // KinhPhiKhac, 4 Xong, 5 BatDau, 6 KetThuc, 7 type, 8 goal, 9 catalogue. bindMarkers
      // rewrites each ? into the dialect's own placeholder.
      auto rs = c.query(store::bindMarkers(c.dialect(),
                                           R"(SELECT "TenDeTai", "LinhVucID", "KinhPhiNN", "KinhPhiKhac", "Xong",
                                                     "BatDau", "KetThuc", "LoaiHinhID", "MucTieu", "DanhMucID"
                                                FROM "KHDangKy" WHERE "ID" = ?)"),
                        {I(id)});
      if (!rs.rows.empty()) out = rs.rows[0];
    });
    return out;
  }
  // Refusal cases compare this count before and after a statement to see whether the refusal was
  // logged.
  int64_t audits() { return count(R"(SELECT COUNT(*) FROM "Audit")"); }
};

// The client's statement with these values in place (bare ones as given).
std::string update(int id, const std::string& tenDeTai, const std::string& kinhPhiNN, const std::string& xong,
                   const std::string& batDau = "'20260301'", const std::string& linhVuc = "102",
                   const std::string& loaiHinh = "2") {
  // KinhPhiNN, Xong, BatDau and LoaiHinhID are spliced without quotes, so a case can send NULL, a
  // word or a quoted date exactly as the client would. LinhVucID always stays inside quotes. The
  // caller must double any quote in the title itself, as in "O''Neil".
  return "Exec USP_KHDangKy_Upd @ID=" + std::to_string(id) + ",@DanhMucID ='KH00000',@ThongBaoID ='TB202601',"
         "@LinhVucID ='" + linhVuc + "',@TenDeTai =N'" + tenDeTai + "',@NguoiHD ='',@ThoiGian ='9 tháng',"
         "@LoaiHinhID =" + loaiHinh + ",@GhiChu =N'',@MucTieu =N'Mục tiêu',@NoiDung =N'',@SanPhamKhoaHoc =N'SP',"
         "@SanPhamDaoTao =N'',@DanhGia =NULL,@YKienDieuChinh =N'',@KinhPhiNN =" + kinhPhiNN +
         ",@KinhPhiKhac =1500000.5,@Xong =" + xong + ",@BatDau =" + batDau + ",@KetThuc =NULL";
}

// Returns the SqlError message when fn throws one, and the fixed text "(not refused)" when fn
// returns normally. Any other exception type passes straight through to the test.
std::string refusal(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const sql::SqlError& e) {
    return e.what();
  }
  return "(not refused)";
}

class Research : public ::testing::TestWithParam<store::Dialect> {};

// Three saves on the open row: a full form, then an empty form that also marks it done, then a
// save while done.
TEST_P(Research, NamedParameterUpdateBindsEveryValueKind) {
  ResearchFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // The doubled quote must come back as one. 8000000 and the fixed 1500000.5 must be stored as
  // numbers, '20260301' as 2026-03-01, and the literal NULL end as NULL.
  f.runAs(kStudent, update(kOpen, "Robot của O''Neil", "8000000", "False"));
  std::vector<Value> r = f.row(kOpen);
  EXPECT_EQ(r[0], Value::text("Robot của O'Neil"));
  EXPECT_EQ(r[1].asText(), "102");
  // row() reads the store directly, so numbers, flags and dates go through fromStore into the
  // engine's types before comparing; each backend may hold them in its own form.
  EXPECT_DOUBLE_EQ(sql::fromStore(r[2], ValueType::Float).asFloat(), 8000000);
  EXPECT_DOUBLE_EQ(sql::fromStore(r[3], ValueType::Float).asFloat(), 1500000.5);
  EXPECT_FALSE(sql::fromStore(r[4], ValueType::Boolean).asBoolean());
  EXPECT_EQ(sql::fromStore(r[5], ValueType::DateTime).asDateTime(), (DateTime{2026, 3, 1}));
  EXPECT_TRUE(r[6].isNull());
  EXPECT_EQ(r[7].asText(), "2");
  EXPECT_EQ(r[8].asText(), "Mục tiêu");

  // An empty form sends NULL for its bare values; marking it done locks it.
  f.runAs(kStudent, update(kOpen, "", "NULL", "True", "NULL", "", "NULL"));
  // Empty quoted strings and bare NULLs have cleared the title, field, budget, start and type,
  // while Xong True locked the row.
  r = f.row(kOpen);
  EXPECT_TRUE(r[0].isNull());
  EXPECT_TRUE(r[1].isNull());
  EXPECT_TRUE(r[2].isNull());
  EXPECT_TRUE(sql::fromStore(r[4], ValueType::Boolean).asBoolean());
  EXPECT_TRUE(r[5].isNull());
  EXPECT_TRUE(r[7].isNull());

  // Done: only "Xong" comes back; the rest of the statement changes nothing.
  f.runAs(kStudent, update(kOpen, "Đổi tên", "1", "False"));
  // Only Xong was applied: the title stays NULL and the flag is false again, reopening the row.
  r = f.row(kOpen);
  EXPECT_TRUE(r[0].isNull());
  EXPECT_FALSE(sql::fromStore(r[4], ValueType::Boolean).asBoolean());
}

TEST_P(Research, RefusedUpdatesLeaveTheRowAsItWas) {
  ResearchFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Prefix expected for both the approved row and the expired-notice row.
  const std::string locked = "Đăng ký đề tài đã được duyệt hoặc thông báo đã hết hạn: không được thay đổi.";
  const std::string badValue = "Giá trị không hợp lệ";
  struct Case {
    const char* name;
    const char* student;
    int id;
    std::string statement;
    std::string message;  // the refusal starts with it
    // Whether the refusal adds exactly one Audit row; the last four validation cases expect none.
    bool audited;
  };
  const std::vector<Case> cases = {
      {"approved", kStudent, kApproved, update(kApproved, "x", "1", "False"), locked, true},
      {"notice expired", kStudent, kExpired, update(kExpired, "x", "1", "False"), locked, true},
      {"another student's", kOther, kOpen, update(kOpen, "x", "1", "False"), "Không được phép thay đổi", true},
      {"a word for a number", kStudent, kOpen, update(kOpen, "x", "abc", "False"), badValue, true},
      {"a flag for a number", kStudent, kOpen, update(kOpen, "x", "True", "False"), badValue, true},
      {"a number glued to a word", kStudent, kOpen, update(kOpen, "x", "12abc", "False"), badValue, true},
      {"a word for a flag", kStudent, kOpen, update(kOpen, "x", "1", "Maybe"), badValue, true},
      {"a number for a flag", kStudent, kOpen, update(kOpen, "x", "1", "7"), badValue, true},
      {"a date that is not one", kStudent, kOpen, update(kOpen, "x", "1", "False", "'20261340'"),
       "Thời gian bắt đầu không hợp lệ", false},
      {"a field code too long", kStudent, kOpen, update(kOpen, "x", "1", "False", "NULL", "9999"),
       "Mã lĩnh vực quá dài", false},
      {"a field code not in the list", kStudent, kOpen, update(kOpen, "x", "1", "False", "NULL", "103"),
       "Lĩnh vực nghiên cứu không hợp lệ", false},
      {"a negative budget", kStudent, kOpen, update(kOpen, "x", "-5", "False"), "Kinh phí không được âm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The snapshot is taken per case, because an earlier case that wrongly succeeded would have
    // changed the row.
    const std::vector<Value> before = f.row(c.id);
    const int64_t audits = f.audits();
    const std::string text = refusal([&] { f.runAs(c.student, c.statement); });
    // rfind from position 0 can only match at the start, so this is a starts-with check that
    // tolerates detail appended after the message.
    EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
    // All ten columns must be unchanged, not just the one the bad value aimed at.
    EXPECT_EQ(f.row(c.id), before);
    EXPECT_EQ(f.audits(), audits + (c.audited ? 1 : 0));
  }
}

TEST_P(Research, NewRegistrationAndWithdrawalOnlyWhileOpen) {
  ResearchFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // kStudent opens a fresh registration on the open notice, naming its own student code.
  f.runAs(kStudent, "Exec  USP_KHDangKy_Insert 'TB202601','23000001',0");
  ResultSet r = f.runAs(kStudent, "Select * From FC_KHDangKy('23000001')");
  // Four of kStudent's seeded rows plus the fresh one; kOthers belongs to kOther and is not
  // listed. Index 4 is the fresh row and index 3 the expired-notice row.
  ASSERT_EQ(r.rows.size(), 5u);
  EXPECT_EQ(cell(r, 4, "DangKyID").asText().substr(0, 6), "DK2026");
  EXPECT_FALSE(cell(r, 4, "HetHan1").asBoolean());
  EXPECT_TRUE(cell(r, 3, "HetHan1").asBoolean());
  const int64_t fresh = cell(r, 4, "ID").asInteger();

  // A registration on the expired notice is refused.
  EXPECT_EQ(refusal([&] { f.runAs(kStudent, "Exec  USP_KHDangKy_Insert 'TB202501','23000001',0"); })
                .rfind("Thông báo đã hết hạn", 0),
            0u);
  // kOther naming kStudent's code is refused, and the whole message is compared, not just a
  // prefix.
  EXPECT_EQ(refusal([&] { f.runAs(kOther, "Exec  USP_KHDangKy_Insert 'TB202601','23000001',0"); }),
            "Không được phép thay đổi dữ liệu của sinh viên khác.");
  // Withdrawal is refused for a done row, an approved row, a row under the expired notice and
  // another student's row. Each of these rows must survive.
  for (int id : {kDone, kApproved, kExpired, kOthers}) {
    SCOPED_TRACE(id);
    EXPECT_NE(refusal([&] { f.runAs(kStudent, "Exec USP_KHDangKy_Del " + std::to_string(id)); }), "(not refused)");
    EXPECT_FALSE(f.row(id).empty());
  }
  // The fresh row is open, owned by kStudent and under the current notice, so it is deleted.
  f.runAs(kStudent, "Exec USP_KHDangKy_Del " + std::to_string(fresh));
  EXPECT_TRUE(f.row(static_cast<int>(fresh)).empty());
  // Another student's list answers nothing.
  EXPECT_TRUE(f.runAs(kOther, "Select * From FC_KHDangKy('23000001')").rows.empty());
}

TEST_P(Research, AttachmentsTravelAsExactBytesForTheirOwnerOnly) {
  ResearchFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  auto owner = RegistrationFixture::session(kStudent);
  // Builds its own ExecContext instead of using run, so the upload bytes can be passed as the
  // engine's second argument, which the :para marker receives. The clock is fixed to kNow, and
  // each audited refusal inserts one Audit row.
  auto send = [&](catalog::SessionState& s, const std::string& text, const std::string& bytes) {
    catalog::ExecContext ctx(f.db(), s);
    ctx.now = [] { return kNow; };
    ctx.auditRefusal = [&](std::string_view, std::string_view) {
      f.exec(R"(INSERT INTO "Audit" ("ThoiDiem", "LoaiLenh", "NoiDung") VALUES (?, 'x', 'y'))", {Value::dateTime(kNow)});
    };
    return f.engine().run(text, bytes, ctx);
  };
  // 2,000,000 bytes are accepted, while the "one byte over" case below sends 2,000,001 and is
  // refused, so the size limit sits exactly between the two.
  std::string bytes(2000000, '\0');
  // i*7919 mod 251 gives values 0..250 that repeat only every 251 bytes. Byte 0 is '\0' and byte 1
  // is 138, so embedded zero bytes and high values must both survive storage unchanged.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
  send(owner, "Exec USP_QLKH_UpFile 1,:para,N'C:\\Tài liệu\\Đăng ký.docx','23000001',4", bytes);
  ResultSet r = f.run(owner, "Exec USP_QLKH_LoadFile 1,4");
  ASSERT_EQ(cell(r, 0, "Err").asInteger(), 0);
  EXPECT_EQ(cell(r, 0, "Data").asBlob(), bytes);
  r = f.run(owner, "Select * From FC_KHDangKy('23000001') where ID=1");
  EXPECT_TRUE(cell(r, 0, "CoFile").asBoolean());
  // Only the last part of the uploaded Windows path is kept as the file name.
  EXPECT_EQ(cell(r, 0, "TenFile").asText(), "Đăng ký.docx");

  struct Case {
    const char* name;
    const char* student;
    std::string statement;
    std::string bytes;
    std::string reason;  // each refusal says its own
  };
  const std::string others = "Không được phép thay đổi dữ liệu của sinh viên khác.";
  // Each case fails a different check, and each refusal message is compared in full.
  const std::vector<Case> refused = {
      {"one byte over", kStudent, "Exec USP_QLKH_UpFile 1,:para,N'a.doc','23000001',4", bytes + "x",
       "File có kích thước quá lớn (tối đa 2 MB): file không được lưu."},
      {"not a document", kStudent, "Exec USP_QLKH_UpFile 1,:para,N'a.exe','23000001',4", "MZ",
       "Loại file không hợp lệ: file không được lưu."},
      {"done", kStudent, "Exec USP_QLKH_UpFile 2,:para,N'a.doc','23000001',4", "doc",
       "Đề tài đã Xong hoặc đã được duyệt: không được đổi file."},
      {"approved", kStudent, "Exec USP_QLKH_UpFile 3,:para,N'a.doc','23000001',4", "doc",
       "Trường đã duyệt, không được đổi file!"},
      {"another's row", kStudent, "Exec USP_QLKH_UpFile 5,:para,N'a.doc','23000001',4", "doc", others},
      {"another's code", kOther, "Exec USP_QLKH_UpFile 1,:para,N'a.doc','23000001',4", "doc", others},
  };
  // A new session per case keeps each case's student separate.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    auto s = RegistrationFixture::session(c.student);
    EXPECT_EQ(refusal([&] { send(s, c.statement, c.bytes); }), c.reason);
  }
  // Only the first upload sits in the 'KH' group, so none of the refused uploads left a file
  // behind.
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "StoredFile" WHERE "Nhom" = 'KH')"), 1);
  // An expired registration still takes its document.
  send(owner, "Exec USP_QLKH_UpFile 4,:para,N'b.doc','23000001',4", "late");
  // Another student reads no one's document.
  auto other = RegistrationFixture::session(kOther);
  // kOther asking for row 1's file gets a nonzero Err instead of an exception, and the answer has
  // no Data column at all.
  r = f.run(other, "Exec USP_QLKH_LoadFile 1,4");
  EXPECT_NE(cell(r, 0, "Err").asInteger(), 0);
  EXPECT_EQ(r.columnIndex("Data"), -1);
  // A missing key is "no file", not a syntax error.
  r = f.run(owner, "Exec USP_QLKH_LoadFile NULL,1");
  EXPECT_EQ(cell(r, 0, "Err").asInteger(), 1);
}

TEST_P(Research, PeopleSearchIsForSignedInStudentsAndBounded) {
  ResearchFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Searches by surname, leaving the other two parameters empty and NULL.
  ResultSet r = f.runAs(kStudent, "Exec SP_TV_TimSV N'Trần',N'',NULL");
  ASSERT_FALSE(r.rows.empty());
  // The exact column names and order the client expects.
  EXPECT_EQ(columnNames(r), (std::vector<std::string>{"TT", "MaSV", "HoLot", "Ten", "TenLop", "TenTrangThai"}));
  EXPECT_EQ(cell(r, 0, "MaSV").asText(), "GV0001");
  // An empty name matches nothing instead of everything.
  EXPECT_TRUE(f.runAs(kStudent, "Exec SP_TV_TimSV N'',N'',NULL").rows.empty());
  // A pattern character is a character, not a wildcard.
  EXPECT_TRUE(f.runAs(kStudent, "Exec SP_TV_TimSV N'%',N'',NULL").rows.empty());
  // A kStudent session whose password is not verified must be refused outright.
  auto early = RegistrationFixture::session(kStudent, false, 0);
  EXPECT_NE(refusal([&] { f.run(early, "Exec SP_TV_TimSV N'Trần',N'',NULL"); }), "(not refused)");
}

TEST_P(Research, NoticesCatalogueAndFieldsReadAsTheClientAsks) {
  ResearchFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Two notices, the older first.
  ResultSet r = f.runAs(kStudent, "Select * From FC_KHThongBao(1)");
  ASSERT_EQ(r.rows.size(), 2u);
  // The current notice is the last row; the deadline reads day first.
  EXPECT_EQ(cell(r, 1, "ThongBaoID").asText(), "TB202601");
  // The deadline 2027-01-15 17:00 comes back as text in day/month/year form.
  EXPECT_EQ(cell(r, 1, "NgayCuoi1").asText(), "15/01/2027");
  EXPECT_FALSE(cell(r, 1, "HetHan1").asBoolean());
  EXPECT_TRUE(cell(r, 0, "HetHan1").asBoolean());
  // Client statements with unquoted names, GROUP BY and HAVING run unchanged on both backends.
  r = f.runAs(kStudent, "Select Phan,TenDM From KHDanhMuc group by Phan,TenDM Having Phan='KH00' order by Phan");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(cell(r, 0, "TenDM").asText(), "Đề tài SV");
  r = f.runAs(kStudent,
              "Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where DanhMucID='KH00000' and  "
              "Phan='KH00'");
  ASSERT_EQ(r.rows.size(), 1u);
  // left(LinhVucID,1) puts '102' under '1' and '502' under '5', giving one row per group with the
  // '1' group first.
  r = f.runAs(kStudent,
              "Select LinhVuc1 From KHLinhVuc group by left(LinhVucID,1) , LinhVuc1 order by left(LinhVucID,1)");
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(cell(r, 0, "LinhVuc1").asText(), "Khoa học tự nhiên");
  r = f.runAs(kStudent, "Select * From KHLinhVuc  where LinhVuc1=N'Khoa học xã hội'");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(cell(r, 0, "LinhVucID").asText(), "502");
  // Row 3 is the approved registration; its field name comes from joining '502' to KHLinhVuc.
  r = f.runAs(kStudent, "Select * From FC_KHDangKy('23000001') where ID=3");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_TRUE(cell(r, 0, "TruongDuyet").asBoolean());
  EXPECT_EQ(cell(r, 0, "TenLinhVuc").asText(), "Kinh tế");
}

// Each test runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, Research, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
