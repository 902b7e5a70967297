// Research proposals, projects and participants on the server, on SQLite and
// PostgreSQL: one student's whole way from a registration to an accepted
// project, every refusal leaving the database as it was, and the lists
// answering only to the people who take part.
#include <gtest/gtest.h>

#include "server/procs/research_work.h"
#include "server/procs/rights.h"
#include "server/procs/support/extra_registration_setup.h"

namespace qzv::test {
namespace {

// A student code that takes part in no proposal or project the tests create; used for every
// outsider case.
constexpr char kOutsider[] = "23900000";

class ResearchWork : public ::testing::TestWithParam<store::Dialect> {
 protected:
  void SetUp() override {
    f_ = std::make_unique<RegistrationFixture>(1, GetParam());
    if (!f_->dbError().empty()) FAIL() << f_->dbError();
    // TB1's deadline is 2027-01-31 and TB0's is 2026-01-31; the tests treat TB0 as expired, so DK2
    // under it cannot start a proposal.
    f().exec(R"(INSERT INTO "KHThongBao" ("ThongBaoID", "TieuDeTB", "NamTB", "NgayCuoi", "Loai")
                VALUES ('TB1', 'Thông báo 2026', 2026, ?, 1), ('TB0', 'Thông báo 2025', 2025, ?, 1))",
             {D(2027, 1, 31, 17, 0), D(2026, 1, 31, 17, 0)});
    f().exec(R"(INSERT INTO "KHDanhMucPhan" ("Phan", "TenDM", "Loai") VALUES ('I', 'Đề tài SV', 1))");
    f().exec(R"(INSERT INTO "KHDanhMuc" ("DanhMucID", "Phan", "NoiDung", "GioChuan", "DVT")
                VALUES ('KH00000', 'I', 'Đề tài cấp Khoa', 50, 'Đề tài'))");
    f().exec(R"(INSERT INTO "KHLinhVuc" ("LinhVucID", "LinhVuc1", "TenLinhVuc")
                VALUES ('102', 'Khoa học tự nhiên', 'Khoa học máy tính'), ('502', 'Khoa học xã hội', 'Kinh tế'))");
    f().exec(R"(INSERT INTO "KHLoaiHinh" ("LoaiHinhID", "LoaiHinh")
                VALUES ('1', 'Cơ bản'), ('2', 'Ứng dụng'), ('3', 'Triển khai'))");
    // Role numbers taken by USP_KHThamGia_Upd and shown by name in the participant list.
    f().exec(R"(INSERT INTO "KHLoaiThamGia" ("STT", "LoaiThamGia")
                VALUES (1, 'Chủ nhiệm'), (2, 'Thành viên'), (3, 'Thư ký'), (4, 'Người hướng dẫn'))");
    // DK1 and DK2 belong to kStudent and DK3 to kOther. All three are stored done and
    // faculty-approved but not university-approved, with supervisor GV0001.
    for (auto [code, who, notice] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"DK1", kStudent, "TB1"}, {"DK2", kStudent, "TB0"}, {"DK3", kOther, "TB1"}})
      f().exec(R"(INSERT INTO "KHDangKy" ("DangKyID", "MaSV", "ThongBaoID", "DanhMucID", "TenDeTai", "NgayInsert",
                                          "Xong", "DonViDuyet", "TruongDuyet", "LoaiHinhID", "LinhVucID", "BatDau",
                                          "KetThuc", "KinhPhiNN", "KinhPhiKhac", "KinhPhiTong", "NguoiHD")
                  VALUES (?, ?, ?, 'KH00000', 'Đề tài thử', ?, ?, ?, ?, '2', '102', ?, ?, 8, 2, 10, 'GV0001'))",
               {T(code), T(who), T(notice), D(2026, 11, 1), Value::boolean(true), Value::boolean(true),
                Value::boolean(false), D(2026, 12, 1), D(2027, 6, 30)});
  }
  RegistrationFixture& f() { return *f_; }

  ResultSet as(const std::string& who, const std::string& text) { return f().runAs(who, text); }
  // Each list is asked with the viewer's own code, so whether the viewer takes part decides what
  // comes back.
  ResultSet proposals(const std::string& who = kStudent) {
    return as(who, "Select * From FC_KHThuyetMinh('" + who + "')");
  }
  ResultSet projects(const std::string& who = kStudent) {
    return as(who, "Select * From FC_KHDeTaiCS('" + who + "',1)");
  }
  ResultSet people(const std::string& key, const std::string& who = kStudent) {
    return as(who, "Select * From FC_KHThamGia('" + key + "')");
  }
  // KinhPhiNN and Xong are spliced bare, so cases can send words, negatives or NULL. KinhPhiKhac
  // is always NULL and LoaiHinhID always 1, and quotes in the title must already be doubled.
  static std::string proposalUpdate(int64_t id, const std::string& idcb, const std::string& title,
                                    const std::string& kinhPhiNN = "5", const std::string& xong = "False",
                                    const std::string& linhVuc = "502") {
    return "Exec USP_KHThuyetMinh_Upd @ID=" + std::to_string(id) + ",@IDCB ='" + idcb +
           "',@DanhMucID ='KH00000',@LinhVucID ='" + linhVuc + "',@TenDeTai =N'" + title +
           "',@NguoiHD ='GV0001',@ThoiGian ='6 tháng',@LoaiHinhID =1,@GhiChu =N'',@MucTieu =N'Mục tiêu',"
           "@NoiDung =N'Nội dung',@SanPhamKhoaHoc =N'Bài báo',@SanPhamDaoTao =N'Khóa luận',@DanhGia =NULL,"
           "@YKienDieuChinh =N'',@KinhPhiNN =" +
           kinhPhiNN + ",@KinhPhiKhac =NULL,@MaDV =N'CNTT',@Xong =" + xong + ",@BatDau ='20261201',@KetThuc ='20270531'";
  }
  // KetThuc is spliced as given, so a case can set an end before the fixed start 2026-12-01. Both
  // abstracts carry doubled quotes to test unescaping.
  static std::string projectUpdate(int64_t id, const std::string& idcb, const std::string& xong = "False",
                                   const std::string& ketThuc = "'20270531'") {
    return "Exec USP_KHDeTaiNCKH_Upd @ID=" + std::to_string(id) + ",@IDCB ='" + idcb +
           "',@DanhMucID ='KH00000',@LinhVucID ='102',@TenDeTai =N'Đề tài',@ThoiGian ='6 tháng',@LoaiHinhID =2,"
           "@GhiChu =N'',@MucTieu =N'M',@NoiDung =N'N',@SanPhamKhoaHoc =N'S',@SanPhamDaoTao =N'D',@KinhPhiNN =8,"
           "@KinhPhiKhac =2,@Xong =" +
           xong + ",@BatDau ='20261201',@KetThuc =" + ketThuc +
           ",@TienDo ='20270301',@GiaHan =NULL,@NghiemThu =NULL,@TomTat =N'Tóm tắt của ''nhóm''',"
           "@Summary =N'The team''s abstract',@EnglishTitle =N'A title',@MaSo =N'SV-01',@ChuNhiem =N'Nguyễn Văn An',"
           "@ThamGia =N'',@MaDV =N'CNTT'";
  }
  // Everything the procedures may touch, as one text.
  std::string state() {
    // Concatenates every column of every row of the three tables in ID order, with NULL as "~" and
    // each value followed by "|". Any update, insert or delete changes this text, so equal text
    // before and after proves a refusal touched nothing.
    std::string out;
    f().db().read([&](store::Connection& c) {
      for (const char* sql : {R"(SELECT * FROM "KHThuyetMinh" ORDER BY "ID")", R"(SELECT * FROM "KHDeTaiCS" ORDER BY "ID")",
                              R"(SELECT * FROM "KHThamGia" ORDER BY "ID")"})
        for (const Row& r : c.query(sql).rows)
          for (const Value& v : r) out += (v.isNull() ? "~" : procs::toText(v)) + "|";
    });
    return out;
  }
  int64_t audits() { return f().count(R"(SELECT COUNT(*) FROM "Audit")"); }
  // A proposal of DK1 and a project from it, approved by the faculty in between.
  std::pair<int64_t, int64_t> proposalAndProject() {
    // The order matters: the participant is added while the proposal is still open, then faculty
    // approval is written straight to the table, because creating a project needs it. Returns the
    // IDs of the proposal and the project.
    as(kStudent, "Exec  USP_KHThuyetMinh_Insert 'DK1','23000001',1");
    const std::string tm = cell(proposals(), 0, "ThuyetMinhID").asText();
    as(kStudent, "Exec  USP_KHThamGia_Insert  '" + tm + "','23000002','23000001'");
    f().exec(R"(UPDATE "KHThuyetMinh" SET "DonViDuyet" = ?)", {Value::boolean(true)});
    as(kStudent, "Exec  USP_KHDeTaiNCKH_Insert '" + tm + "','23000001',1");
    return {cell(proposals(), 0, "ID").asInteger(), cell(projects(), 0, "ID").asInteger()};
  }

  std::unique_ptr<RegistrationFixture> f_;
};

TEST_P(ResearchWork, OneStudentFromRegistrationToAcceptedProject) {
  // Proposal from the registration: a copy of its form, led by the student.
  EXPECT_EQ(cell(as(kStudent, "Exec  USP_KHThuyetMinh_Insert 'DK1','23000001',1"), 0, "Err").asInteger(), 0);
  // Exactly one proposal exists after the insert.
  ResultSet tm = proposals();
  ASSERT_EQ(tm.rows.size(), 1u);
  const std::string tmID = cell(tm, 0, "ThuyetMinhID").asText();
  const int64_t tmKey = cell(tm, 0, "ID").asInteger();
  // The new code starts with "TM2026", and the notice's year comes through as NamTB.
  EXPECT_EQ(tmID.substr(0, 6), "TM2026");
  EXPECT_EQ(cell(tm, 0, "DangKyID").asText(), "DK1");
  EXPECT_EQ(cell(tm, 0, "NamTB").asInteger(), 2026);
  EXPECT_EQ(cell(tm, 0, "ChuNhiem").asText(), "Nguyễn Văn An");
  EXPECT_EQ(cell(tm, 0, "TenDonVi").asText(), "Khoa Công nghệ thông tin");
  EXPECT_EQ(cell(tm, 0, "TenLinhVuc").asText(), "Khoa học máy tính");
  // A new proposal starts with no mark, approval, file or expiry, even though DK1 itself was
  // stored done and approved.
  for (const char* flag : {"Xong", "DonViDuyet", "TruongDuyet", "CoFile", "CoFile2", "HetHan1", "HetHan3"})
    EXPECT_FALSE(cell(tm, 0, flag).asBoolean()) << flag;
  // The columns the client reads must exist even when empty.
  for (const char* c : {"TT", "SoTiet", "ThoiGian", "BatDau", "KetThuc", "KinhPhiTong", "KinhPhiNN", "KinhPhiKhac",
                        "LoaiHinhID", "LoaiHinh", "LinhVuc1", "MucTieu", "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao",
                        "MaDV", "NguoiHD", "GhiChu", "DanhGia", "YKienDieuChinh", "TenFile", "TenFile2"})
    EXPECT_GE(tm.columnIndex(c), 0) << c;
  // The registration leaves the list of those without a proposal.
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "KHDangKy" d WHERE NOT d."DangKyID" IN
                         (SELECT "DangKyID" FROM "KHThuyetMinh") AND d."MaSV" = ?)",
                      {T(kStudent)}),
            1);

  // The update with an empty bare value (NULL) and a quote in the title.
  as(kStudent, proposalUpdate(tmKey, kStudent, "Đề tài của ''nhóm''", "5"));
  // The doubled quote in the title comes back as one, and the field and type follow the new codes.
  tm = proposals();
  EXPECT_EQ(cell(tm, 0, "TenDeTai").asText(), "Đề tài của 'nhóm'");
  EXPECT_EQ(cell(tm, 0, "LinhVucID").asText(), "502");
  EXPECT_EQ(cell(tm, 0, "LoaiHinh").asText(), "Cơ bản");
  EXPECT_DOUBLE_EQ(cell(tm, 0, "KinhPhiNN").asFloat(), 5);
  EXPECT_TRUE(cell(tm, 0, "KinhPhiKhac").isNull());
  // With KinhPhiKhac NULL the total is still 5, so a NULL budget adds nothing instead of making
  // the total NULL.
  EXPECT_DOUBLE_EQ(cell(tm, 0, "KinhPhiTong").asFloat(), 5);
  EXPECT_EQ(cell(tm, 0, "KetThuc").asDateTime(), (DateTime{2027, 5, 31}));

  // Participants: the leader is there from the start; a student and a
  // lecturer are added; role numbers and periods typed in the list.
  ResultSet p = people(tmID);
  // The inserting student is listed as leader from the start.
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(cell(p, 0, "LoaiThamGia").asText(), "Chủ nhiệm");
  // The leader's code adds a student and a lecturer. Going by the roles seeded in SetUp, the
  // student gets role 2 and the lecturer role 4.
  as(kStudent, "Exec  USP_KHThamGia_Insert  '" + tmID + "','23000002','23000001'");
  as(kStudent, "Exec  USP_KHThamGia_Insert  '" + tmID + "','GV0001','23000001'");
  p = people(tmID);
  ASSERT_EQ(p.rows.size(), 3u);
  EXPECT_EQ(cell(p, 1, "HoTen").asText(), "Nguyễn Văn Bảo");
  EXPECT_EQ(cell(p, 1, "LoaiThamGia").asText(), "Thành viên");
  EXPECT_EQ(cell(p, 2, "HoTen").asText(), "Trần Văn Bình");
  EXPECT_EQ(cell(p, 2, "LoaiThamGia").asText(), "Người hướng dẫn");
  // The arguments are the participant row ID, role 3, NULL periods and the acting code.
  ResultSet saved = as(kStudent, "Exec USP_KHThamGia_Upd " + std::to_string(cell(p, 1, "ID").asInteger()) +
                                     " ,3,NULL,'23000001'");
  EXPECT_EQ(cell(saved, 0, "Err").asInteger(), 0);
  EXPECT_EQ(cell(people(tmID), 1, "LoaiThamGia").asText(), "Thư ký");
  // The member sees the proposal and its people too.
  EXPECT_EQ(proposals(kOther).rows.size(), 1u);
  EXPECT_EQ(people(tmID, kOther).rows.size(), 3u);

  // Done locks the details and the list; taking the mark back unlocks.
  as(kStudent, proposalUpdate(tmKey, kStudent, "Đề tài", "5", "True"));
  EXPECT_TRUE(cell(proposals(), 0, "Xong").asBoolean());
  // While the proposal is done, even a save that keeps Xong True is refused.
  EXPECT_EQ(refusalOf([&] { as(kStudent, proposalUpdate(tmKey, kStudent, "Khác", "5", "True")); }),
            procs::research::kProposalDone);
  // Unmarking is accepted but changes only Xong, so the title "Khác" is not stored.
  as(kStudent, proposalUpdate(tmKey, kStudent, "Khác", "5", "False"));
  EXPECT_FALSE(cell(proposals(), 0, "Xong").asBoolean());
  EXPECT_EQ(cell(proposals(), 0, "TenDeTai").asText(), "Đề tài");  // only the mark moved
  // Marked done again before approval, as a finished proposal would be.
  as(kStudent, proposalUpdate(tmKey, kStudent, "Đề tài", "5", "True"));

  // The faculty approves; the project carries the proposal on, with its people.
  EXPECT_TRUE(projects().rows.empty());
  // Faculty approval is written straight to the table; the project insert below needs it.
  f().exec(R"(UPDATE "KHThuyetMinh" SET "DonViDuyet" = ?)", {Value::boolean(true)});
  as(kStudent, "Exec  USP_KHDeTaiNCKH_Insert '" + tmID + "','23000001',1");
  ResultSet dt = projects();
  ASSERT_EQ(dt.rows.size(), 1u);
  const std::string dtID = cell(dt, 0, "DeTaiID").asText();
  const int64_t dtKey = cell(dt, 0, "ID").asInteger();
  EXPECT_EQ(cell(dt, 0, "ThuyetMinhID").asText(), tmID);
  // A new project shows XLs 0 and is not past its end.
  EXPECT_EQ(cell(dt, 0, "XLs").asInteger(), 0);
  EXPECT_FALSE(cell(dt, 0, "HetHan3").asBoolean());
  // The three participants are copied from the proposal to the project.
  EXPECT_EQ(people(dtID).rows.size(), 3u);

  // The project's details, abstracts in both languages, the periods of a
  // member, the member text rebuilt from the list.
  as(kStudent, projectUpdate(dtKey, kStudent));
  // The quotes in both abstracts are unescaped, the TienDo date is stored, and the NULL extension
  // stays NULL.
  dt = projects();
  EXPECT_EQ(cell(dt, 0, "TomTat").asText(), "Tóm tắt của 'nhóm'");
  EXPECT_EQ(cell(dt, 0, "Summary").asText(), "The team's abstract");
  EXPECT_EQ(cell(dt, 0, "TienDo").asDateTime(), (DateTime{2027, 3, 1}));
  EXPECT_TRUE(cell(dt, 0, "GiaHan").isNull());
  p = people(dtID);
  // kOther edits its own row on the project, setting role 2 and 20 periods.
  EXPECT_EQ(cell(as(kOther, "Exec USP_KHThamGia_Upd " + std::to_string(cell(p, 1, "ID").asInteger()) +
                                " ,2,20,'23000002'"),
                 0, "Err")
                .asInteger(),
            0);
  EXPECT_DOUBLE_EQ(cell(people(dtID), 1, "SoTiet").asFloat(), 20);
  as(kStudent, "Exec  USP_KHDeTai_UpThanhVien  '" + dtID + "'");
  // The rebuilt text lists each participant as name and role in brackets, joined by ", " in list
  // order.
  EXPECT_EQ(cell(projects(), 0, "ThamGia").asText(),
            "Nguyễn Văn An (Chủ nhiệm), Nguyễn Văn Bảo (Thành viên), Trần Văn Bình (Người hướng dẫn)");

  // A member may edit the open project; marking it done hands it over for acceptance.
  as(kOther, projectUpdate(dtKey, kOther, "True"));
  EXPECT_TRUE(cell(projects(), 0, "Xong").asBoolean());
  // Once the project is done, adding a participant is refused.
  EXPECT_EQ(refusalOf([&] { as(kStudent, "Exec  USP_KHThamGia_Insert  '" + dtID + "','23900000','23000001'"); }),
            procs::research::kProjectDone);
  // University approval is set directly; after it, even taking the mark back is refused.
  f().exec(R"(UPDATE "KHDeTaiCS" SET "TruongDuyet" = ?)", {Value::boolean(true)});
  EXPECT_EQ(refusalOf([&] { as(kStudent, projectUpdate(dtKey, kStudent, "False")); }),
            procs::research::kProjectApproved);
}

TEST_P(ResearchWork, EachRefusalIsAuditedAndChangesNothing) {
  const auto keys = proposalAndProject();
  const int64_t tmKey = keys.first, dtKey = keys.second;
  const std::string tmID = cell(proposals(), 0, "ThuyetMinhID").asText();
  const std::string dtID = cell(projects(), 0, "DeTaiID").asText();
  // Row 0 of the project's list is the leader and row 1 the member added in proposalAndProject.
  const int64_t leaderRow = cell(people(dtID), 0, "ID").asInteger();
  const int64_t memberRow = cell(people(dtID), 1, "ID").asInteger();
  // A second proposal, still open, for the rules of open work.
  as(kOther, "Exec  USP_KHThuyetMinh_Insert 'DK3','23000002',1");
  const int64_t otherKey = cell(proposals(kOther), 1, "ID").asInteger();
  const std::string otherID = cell(proposals(kOther), 1, "ThuyetMinhID").asText();
  // kStudent becomes a plain member of that proposal, so leader-only rules can be tried on it.
  as(kOther, "Exec  USP_KHThamGia_Insert  '" + otherID + "','23000001','23000002'");
  const std::string id = std::to_string(tmKey), other = std::to_string(otherKey);

  struct Case {
    const char* name;
    std::string who;
    std::string statement;
    std::string text;  // "" : any refusal
    // False gives the case a session whose password is not verified.
    bool verified = true;
  } cases[] = {
      {"outsider updates an open proposal", kOutsider, proposalUpdate(otherKey, kOutsider, "x"),
       procs::research::kNotTakingPart},
      {"outsider deletes it", kOutsider, "Exec USP_KHThuyetMinh_Del " + other, procs::research::kNotTakingPart},
      {"member deletes it", kStudent, "Exec USP_KHThuyetMinh_Del " + other, procs::research::kLeaderOnly},
      {"update in another student's name", kStudent, proposalUpdate(otherKey, kOther, "x"), procs::kNotYourRecord},
      {"password not verified", kOther, proposalUpdate(otherKey, kOther, "x"), procs::kNotSignedIn, false},
      {"outsider adds himself", kOutsider, "Exec  USP_KHThamGia_Insert  '" + otherID + "','23900000','23900000'",
       procs::research::kNotTakingPart},
      {"member adds someone", kStudent, "Exec  USP_KHThamGia_Insert  '" + otherID + "','23900000','23000001'",
       procs::research::kLeaderOnly},
      {"same person twice", kOther, "Exec  USP_KHThamGia_Insert  '" + otherID + "','23000001','23000002'",
       "Người này đã có trong danh sách tham gia đề tài."},
      {"nobody of that code", kOther, "Exec  USP_KHThamGia_Insert  '" + otherID + "','NOBODY','23000002'",
       "Không tìm thấy sinh viên hoặc giảng viên có mã NOBODY."},
      {"field of science unknown", kOther, proposalUpdate(otherKey, kOther, "x", "5", "False", "999"),
       "Lĩnh vực nghiên cứu không có trong danh mục: 999."},
      {"negative budget", kOther, proposalUpdate(otherKey, kOther, "x", "-5"), "Kinh phí Nhà nước không được âm."},
      {"bare value that is no number", kOther, proposalUpdate(otherKey, kOther, "x", "abc"),
       "Giá trị không hợp lệ trong nội dung thuyết minh: số tiền, loại hình, đánh giá phải là số, Xong phải là True "
       "hoặc False. Dữ liệu không được lưu."},
      {"participant's role that is no number", kOther,
       "Exec USP_KHThamGia_Upd " + std::to_string(memberRow) + " ,x,NULL,'23000002'",
       "Loại tham gia và số tiết phải là số. Dữ liệu không được lưu."},
      {"approved proposal", kStudent, proposalUpdate(tmKey, kStudent, "x"), procs::research::kProposalApproved},
      {"approved proposal deleted", kStudent, "Exec USP_KHThuyetMinh_Del " + id, procs::research::kProposalApproved},
      {"proposal from another's registration", kStudent, "Exec  USP_KHThuyetMinh_Insert 'DK3','23000001',1",
       "Không tìm thấy đăng ký đề tài DK3 của sinh viên 23000001."},
      {"proposal after the notice expired", kStudent, "Exec  USP_KHThuyetMinh_Insert 'DK2','23000001',1",
       "Thông báo của đăng ký DK2 đã hết hạn, không tạo được thuyết minh."},
      {"second proposal of one registration", kStudent, "Exec  USP_KHThuyetMinh_Insert 'DK1','23000001',1",
       "Đăng ký DK1 đã có thuyết minh."},
      {"project from an unapproved proposal", kOther, "Exec  USP_KHDeTaiNCKH_Insert '" + otherID + "','23000002',1",
       "Thuyết minh " + otherID + " chưa được Khoa hoặc Trường duyệt, chưa tạo được đề tài."},
      {"second project of one proposal", kStudent, "Exec  USP_KHDeTaiNCKH_Insert '" + tmID + "','23000001',1",
       "Thuyết minh " + tmID + " đã có đề tài."},
      {"project by a member", kOther, "Exec  USP_KHDeTaiNCKH_Insert '" + tmID + "','23000002',1", ""},
      {"project deleted by a member", kOther, "Exec USP_KHDeTaiNCKH_Del " + std::to_string(dtKey),
       procs::research::kLeaderOnly},
      {"leader removed", kStudent, "Exec USP_KHThamGia_Del " + std::to_string(leaderRow),
       "Không được xóa chủ nhiệm đề tài khỏi danh sách tham gia."},
      {"outsider removes a member", kOutsider, "Exec USP_KHThamGia_Del " + std::to_string(memberRow),
       procs::research::kNotTakingPart},
      {"outsider rebuilds the member text", kOutsider, "Exec  USP_KHDeTai_UpThanhVien  '" + dtID + "'",
       procs::research::kNotTakingPart},
      {"end before start", kStudent, projectUpdate(dtKey, kStudent, "False", "'20261101'"),
       "Thời gian kết thúc phải sau thời gian bắt đầu."},
  };
  // Each case must leave state() unchanged and add at least one Audit row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = state();
    const int64_t audited = audits();
    // A fresh session per case, so the acting code and the verification differ per case.
    auto session = RegistrationFixture::session(c.who, c.verified);
    std::string refusal = refusalOf([&] { f().run(session, c.statement); });
    if (c.text.empty())
      EXPECT_FALSE(refusal.empty());
    else
      EXPECT_EQ(refusal, c.text);
    EXPECT_EQ(state(), before);
    EXPECT_GT(audits(), audited);
  }

  // A participant save refused comes back as a verdict row.
  const std::string before = state();
  // A participant save reports a refusal as a result row with Err 1 and a message instead of
  // throwing; role 9 is not among the seeded roles.
  ResultSet v = as(kStudent, "Exec USP_KHThamGia_Upd " + std::to_string(memberRow) + " ,9,NULL,'23000001'");
  EXPECT_EQ(cell(v, 0, "Err").asInteger(), 1);
  EXPECT_EQ(cell(v, 0, "NoiDung").asText(),
            "Loại tham gia 9 không có (1 Chủ nhiệm, 2 Thành viên, 3 Thư ký, 4 Người hướng dẫn).");
  // The outsider gets the same kind of row, with kNotTakingPart as its text.
  v = as(kOutsider, "Exec USP_KHThamGia_Upd " + std::to_string(memberRow) + " ,2,NULL,'23900000'");
  EXPECT_EQ(cell(v, 0, "NoiDung").asText(), procs::research::kNotTakingPart);
  EXPECT_EQ(state(), before);
}

TEST_P(ResearchWork, PastItsEndAProjectIsLockedAndTheListsAnswerOnlyThoseTakingPart) {
  const auto keys = proposalAndProject();
  const int64_t tmKey = keys.first, dtKey = keys.second;
  const std::string dtID = cell(projects(), 0, "DeTaiID").asText();
  const std::string tmID = cell(proposals(), 0, "ThuyetMinhID").asText();
  // An end on 2026-12-11 is already past, so HetHan3 is set and the project save is refused.
  f().exec(R"(UPDATE "KHDeTaiCS" SET "KetThuc" = ?)", {D(2026, 12, 11)});
  EXPECT_TRUE(cell(projects(), 0, "HetHan3").asBoolean());
  EXPECT_EQ(refusalOf([&] { as(kStudent, projectUpdate(dtKey, kStudent)); }), procs::research::kProjectExpired);
  // The whole last day still counts; an extension moves the end.
  f().exec(R"(UPDATE "KHDeTaiCS" SET "KetThuc" = ?)", {D(2026, 12, 12)});
  EXPECT_FALSE(cell(projects(), 0, "HetHan3").asBoolean());
  // The end is in the past, but the extension to 2027-01-01 keeps the project open, so GiaHan
  // takes over as the deadline.
  f().exec(R"(UPDATE "KHDeTaiCS" SET "KetThuc" = ?, "GiaHan" = ?)", {D(2026, 11, 1), D(2027, 1, 1)});
  EXPECT_FALSE(cell(projects(), 0, "HetHan3").asBoolean());

  // Someone else's lists: empty answers.
  EXPECT_TRUE(as(kOutsider, "Select * From FC_KHThuyetMinh('23000001')").rows.empty());
  EXPECT_TRUE(as(kOutsider, "Select * From FC_KHDeTaiCS('23000001',1)").rows.empty());
  EXPECT_TRUE(people(tmID, kOutsider).rows.empty());
  // Without a verified password, even the leader gets an empty participant list.
  auto unverified = RegistrationFixture::session(kStudent, false);
  EXPECT_TRUE(f().run(unverified, "Select * From FC_KHThamGia('" + dtID + "')").rows.empty());
  // The project holds the leader and the one member added in proposalAndProject.
  EXPECT_EQ(people(dtID).rows.size(), 2u);

  // Deleting: the project first, then its proposal, with their people.
  f().exec(R"(UPDATE "KHDeTaiCS" SET "GiaHan" = NULL, "KetThuc" = ?)", {D(2027, 6, 1)});
  as(kStudent, "Exec USP_KHDeTaiNCKH_Del " + std::to_string(dtKey));
  EXPECT_TRUE(projects().rows.empty());
  // An approved proposal cannot be deleted, so approval and Xong are cleared before the delete.
  f().exec(R"(UPDATE "KHThuyetMinh" SET "DonViDuyet" = ?, "Xong" = ?)", {Value::boolean(false), Value::boolean(false)});
  as(kStudent, "Exec USP_KHThuyetMinh_Del " + std::to_string(tmKey));
  EXPECT_TRUE(proposals().rows.empty());
  // Deleting the project and the proposal also removed all their participant rows.
  EXPECT_EQ(f().count(R"(SELECT COUNT(*) FROM "KHThamGia")"), 0);
}

// A proposal's and a project's documents belong to everyone taking part:
// a member uploads and fetches them; someone outside neither.
TEST_P(ResearchWork, EveryoneTakingPartSharesTheWorksDocuments) {
  const auto keys = proposalAndProject();
  const int64_t tmKey = keys.first, dtKey = keys.second;
  // Same pattern as the registration test's helper: a verified session, the clock fixed at kNow,
  // and each audited refusal logged as one Audit row. The bytes reach the :para marker.
  auto send = [&](const std::string& who, const std::string& text, const std::string& bytes) {
    auto s = RegistrationFixture::session(who, true);
    catalog::ExecContext ctx(f().db(), s);
    ctx.now = [] { return kNow; };
    ctx.auditRefusal = [&](std::string_view, std::string_view) {
      f().exec(R"(INSERT INTO "Audit" ("ThoiDiem", "LoaiLenh", "NoiDung") VALUES (?, 'x', 'y'))", {Value::dateTime(kNow)});
    };
    return f().engine().run(text, bytes, ctx);
  };
  const std::string tm = std::to_string(tmKey), dt = std::to_string(dtKey);
  const std::string member = "23000002";
  // The proposal was approved to make the project: its files are closed to
  // everyone; the project's report is open to its members.
  send(member, "Exec USP_QLKH_UpFile " + dt + ",:para,N'Báo cáo.pdf','" + member + "',7", "%PDF report");
  // The leader and the member both read the same bytes back.
  for (const std::string& who : {std::string(kStudent), member}) {
    ResultSet r = as(who, "Exec USP_QLKH_LoadFile " + dt + ",7");
    EXPECT_EQ(cell(r, 0, "Err").asInteger(), 0) << who;
    EXPECT_EQ(cell(r, 0, "Data").asBlob(), "%PDF report") << who;
  }
  const int64_t before = audits();
  // The outsider's read is answered with a nonzero Err while its upload throws. Both refusals are
  // audited, hence two new Audit rows.
  EXPECT_NE(cell(as(kOutsider, "Exec USP_QLKH_LoadFile " + dt + ",7"), 0, "Err").asInteger(), 0);
  EXPECT_THROW(send(kOutsider, "Exec USP_QLKH_UpFile " + dt + ",:para,N'x.pdf','" + std::string(kOutsider) + "',7", "x"),
               std::exception);
  EXPECT_EQ(audits(), before + 2);
  EXPECT_EQ(cell(as(member, "Exec USP_QLKH_LoadFile " + dt + ",7"), 0, "Data").asBlob(), "%PDF report");
  // No file was uploaded under the proposal's ID, so the read answers Err 1.
  EXPECT_EQ(cell(as(member, "Exec USP_QLKH_LoadFile " + tm + ",5"), 0, "Err").asInteger(), 1);  // none uploaded
}

// Spells out the instance names for the two backends.
INSTANTIATE_TEST_SUITE_P(Backends, ResearchWork, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         [](const auto& info) { return info.param == store::Dialect::Sqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
}  // namespace qzv::test
