// Proposal and acceptance tabs without widgets: the statements byte for
// byte (empty bare values as NULL, quotes doubled, dates as yyyymmdd), and
// the lock, enabling and drop rules.
#include <gtest/gtest.h>

#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/research/work_rules.h"
#include "client/research/work_statements.h"
#include "qt_print.h"

using namespace qzv::client;
using namespace qzv::client::research;
using qzv::DateTime;
using qzv::Value;

namespace {

// One row of a proposal or project list, opened from a scripted answer.
struct Row1 {
  // The service is declared before the dataset, so it is built first and destroyed last. That
  // order matters because the dataset holds its address.
  ScriptedDataService svc;
  RemoteDataset ds{&svc, QStringLiteral("T")};
  // The constructor scripts one answer for the command "x" and then opens it, so ds already sits
  // on that single row.
  Row1(std::vector<std::string> names, qzv::Row values) {
    svc.answer(QStringLiteral("x"), oneRow(std::move(names), std::move(values)));
    ds.setCommandText(QStringLiteral("x"));
    ds.Open();
  }
};

// These short helpers keep the long rows readable; N is one shared null value.
const Value N = Value::null();
Value T(const char* s) { return Value::text(s); }
Value D(int y, int m, int d) { return Value::dateTime(DateTime{y, m, d}); }

TEST(ResearchWorkStatements, ProposalUpdateFilledAndEmpty) {
  const std::vector<std::string> names = {"ID",          "DanhMucID",      "LinhVucID",     "TenDeTai", "NguoiHD",
                                          "ThoiGian",    "LoaiHinhID",     "GhiChu",        "MucTieu",  "NoiDung",
                                          "SanPhamKhoaHoc", "SanPhamDaoTao", "DanhGia",      "YKienDieuChinh",
                                          "KinhPhiNN",   "KinhPhiKhac",    "MaDV",          "Xong",     "BatDau",
                                          "KetThuc"};
  // Like the registration update, this statement puts the second argument right after @ID as
  // @IDCB. DanhGia is a real here, so 8.5 prints bare. The text "2" for LoaiHinhID also prints
  // bare, while MaDV carries an N prefix.
  Row1 filled(names, {Value::integer(7), T("KH00000"), T("102"), T("Đề tài của 'nhóm'"), T("GV01"), T("9 tháng"),
                      T("2"), T("ghi"), T("mục"), T("nội"), T("sp'kh"), T("sp dt"), Value::real(8.5), T("ý"),
                      Value::real(8000000), Value::real(2000000), T("CNTT"), Value::boolean(true), D(2026, 3, 1),
                      D(2026, 11, 30)});
  EXPECT_EQ(sql::proposalUpdate(filled.ds, QStringLiteral("21000001")),
            QStringLiteral("Exec USP_KHThuyetMinh_Upd @ID=7,@IDCB ='21000001',@DanhMucID ='KH00000',@LinhVucID ='102',"
                           "@TenDeTai =N'Đề tài của ''nhóm''',@NguoiHD ='GV01',@ThoiGian ='9 tháng',@LoaiHinhID =2,"
                           "@GhiChu =N'ghi',@MucTieu =N'mục',@NoiDung =N'nội',@SanPhamKhoaHoc =N'sp''kh',"
                           "@SanPhamDaoTao =N'sp dt',@DanhGia =8.5,@YKienDieuChinh =N'ý',@KinhPhiNN =8000000,"
                           "@KinhPhiKhac =2000000,@MaDV =N'CNTT',@Xong =True,@BatDau ='20260301',"
                           "@KetThuc ='20261130'"));
  // Every column except ID and Xong is null. Text columns come out as '' or N'', while LoaiHinhID,
  // DanhGia and both KinhPhi values come out as NULL.
  Row1 empty(names, {Value::integer(8), N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, Value::boolean(false), N, N});
  EXPECT_EQ(sql::proposalUpdate(empty.ds, QStringLiteral("21000001")),
            QStringLiteral("Exec USP_KHThuyetMinh_Upd @ID=8,@IDCB ='21000001',@DanhMucID ='',@LinhVucID ='',"
                           "@TenDeTai =N'',@NguoiHD ='',@ThoiGian ='',@LoaiHinhID =NULL,@GhiChu =N'',@MucTieu =N'',"
                           "@NoiDung =N'',@SanPhamKhoaHoc =N'',@SanPhamDaoTao =N'',@DanhGia =NULL,"
                           "@YKienDieuChinh =N'',@KinhPhiNN =NULL,@KinhPhiKhac =NULL,@MaDV =N'',@Xong =False,"
                           "@BatDau =NULL,@KetThuc =NULL"));
}

TEST(ResearchWorkStatements, ProjectUpdateWithEveryDateEmptyEndsWithTheUnit) {
  std::vector<std::string> names;
  qzv::Row values;
  // The columns follow projectUpdateParameters' order, and ID is appended last. The indexes 2, 18,
  // 19 and 24 below rely on that order, so reordering the parameters would point them at other
  // columns.
  for (const auto& p : sql::projectUpdateParameters()) {
    names.push_back(p.field.toStdString());
    // Xong is given false and every other column null, so only the four texts set below and ID are
    // filled.
    values.push_back(p.field == QStringLiteral("Xong") ? Value::boolean(false) : N);
  }
  names.push_back("ID");
  values.push_back(Value::integer(3));
  values[2] = T("The team's");  // TenDeTai
  values[18] = T("Tóm 'tắt'");  // TomTat
  values[19] = T("It's");       // Summary
  values[24] = T("KT");         // MaDV
  Row1 row(names, values);
  // @ID still comes first even though ID is the last column, so the statement follows its own
  // order and not the row's. Unlike the proposal, it has no NguoiHD, DanhGia or YKienDieuChinh. It
  // adds three more dates, TienDo, GiaHan and NghiemThu, each NULL here, and ends with @MaDV.
  EXPECT_EQ(sql::projectUpdate(row.ds, QStringLiteral("21000001")),
            QStringLiteral("Exec USP_KHDeTaiNCKH_Upd @ID=3,@IDCB ='21000001',@DanhMucID ='',@LinhVucID ='',"
                           "@TenDeTai =N'The team''s',@ThoiGian ='',@LoaiHinhID =NULL,@GhiChu =N'',@MucTieu =N'',"
                           "@NoiDung =N'',@SanPhamKhoaHoc =N'',@SanPhamDaoTao =N'',@KinhPhiNN =NULL,"
                           "@KinhPhiKhac =NULL,@Xong =False,@BatDau =NULL,@KetThuc =NULL,@TienDo =NULL,"
                           "@GiaHan =NULL,@NghiemThu =NULL,@TomTat =N'Tóm ''tắt''',@Summary =N'It''s',"
                           "@EnglishTitle =N'',@MaSo =N'',@ChuNhiem =N'',@ThamGia =N'',@MaDV =N'KT'"));
}

TEST(ResearchWorkStatements, ListsCreationDeletionAndParticipants) {
  const QString sv = QStringLiteral("21000001");
  // Some of these pairs differ only in blanks or case. For example, " From" versus "  from"
  // separates proposalsWithoutProject from its AfterCreate form, and openRegistrationsAfterCreate
  // has no isnull wrapper. newProposal also ends with 1 where newRegistration ends with 0.
  const std::pair<QString, QString> cases[] = {
      {sql::proposals(sv), "Select * From FC_KHThuyetMinh('21000001')"},
      {sql::currentProposal(sv, "5"), "Select * From FC_KHThuyetMinh('21000001') where ID=5"},
      {sql::proposalsWithoutProject(sv),
       "Select * From FC_KHThuyetMinh('21000001') where not ThuyetMinhID in (Select isnull(ThuyetMinhID,char(32)) "
       "From FC_KHDeTaiCS('21000001',1))"},
      {sql::proposalsWithoutProjectAfterCreate(sv),
       "Select * From FC_KHThuyetMinh('21000001') where not ThuyetMinhID in (Select isnull(ThuyetMinhID,char(32))  "
       "from FC_KHDeTaiCS('21000001',1))"},
      {sql::openRegistrationsAfterCreate(sv),
       "Select * From FC_KHDangKy('21000001') where not DangKyID in (Select DangKyID  From "
       "FC_KHThuyetMinh('21000001'))"},
      {sql::newProposal("DK'1", sv), "Exec  USP_KHThuyetMinh_Insert 'DK''1','21000001',1"},
      {sql::deleteProposal("5"), "Exec USP_KHThuyetMinh_Del 5"},
      {sql::projects(sv), "Select * From FC_KHDeTaiCS('21000001',1)"},
      {sql::currentProject(sv, "9"), "Select * From FC_KHDeTaiCS('21000001',1) where ID=9"},
      {sql::newProject("TM1", sv), "Exec  USP_KHDeTaiNCKH_Insert 'TM1','21000001',1"},
      {sql::deleteProject("9"), "Exec USP_KHDeTaiNCKH_Del 9"},
      {sql::participants("TM1"), "Select * From FC_KHThamGia('TM1')"},
      {sql::addParticipant("TM1", "GV'01", sv), "Exec  USP_KHThamGia_Insert  'TM1','GV''01','21000001'"},
      {sql::saveParticipant("4", "2", "30", sv), "Exec USP_KHThamGia_Upd 4 ,2,30,'21000001'"},
      // The proposal's list has no periods: sent as NULL, not as ",,".
      {sql::saveParticipant("4", "", "", sv), "Exec USP_KHThamGia_Upd 4 ,NULL,NULL,'21000001'"},
      {sql::removeParticipant("4"), "Exec USP_KHThamGia_Del 4"},
      {sql::rebuildMembers("DT1"), "Exec  USP_KHDeTai_UpThanhVien  'DT1'"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// By the case labels, "notice expired" changes nothing. "Done" locks both bodies but neither
// header and turns upload off. "Project past deadline" locks only the project body and header and
// keeps upload on.
TEST(ResearchWorkRules, LocksPerState) {
  struct Case {
    const char* state;
    WorkFlags f;
    bool proposalLocked, proposalHeaderRO, projectLocked, projectHeaderRO, upload;
  } cases[] = {
      {"open", {}, false, false, false, false, true},
      {"open, notice expired", {false, false, false, true, false}, false, false, false, false, true},
      {"done", {true, false, false, false, false}, true, false, true, false, false},
      {"faculty approved", {false, true, false, false, false}, true, true, true, true, false},
      {"university approved", {false, false, true, false, false}, true, true, true, true, false},
      {"project past deadline", {false, false, false, false, true}, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(proposalLocked(c.f), c.proposalLocked);
    EXPECT_EQ(proposalHeaderReadOnly(c.f), c.proposalHeaderRO);
    EXPECT_EQ(projectLocked(c.f), c.projectLocked);
    EXPECT_EQ(projectHeaderReadOnly(c.f), c.projectHeaderRO);
    EXPECT_EQ(workUploadEnabled(c.f, true), c.upload);
    EXPECT_FALSE(workUploadEnabled(c.f, false));
  }
  // Creating is allowed only for the pair false, true.
  EXPECT_TRUE(createEnabled(false, true));
  EXPECT_FALSE(createEnabled(true, true));
  EXPECT_FALSE(createEnabled(false, false));
  // Of these four texts, only "12" enables the budget file; "", "0" and "x" do not.
  for (auto [xls, on] : std::vector<std::pair<QString, bool>>{{"", false}, {"0", false}, {"12", true}, {"x", false}})
    EXPECT_EQ(budgetFileEnabled(xls), on) << xls.toStdString();
}

TEST(ResearchWorkRules, DropsPerTargetAndKind) {
  // Only a drag from the grid is accepted by the participant list or adds to it. Passing true as
  // the second argument of participantsDropAdds blocks every source.
  for (auto [source, accepted] : std::vector<std::pair<std::optional<DragSource>, bool>>{
           {DragSource::Grid, true}, {DragSource::CodeBox, false}, {DragSource::Tree, false}, {std::nullopt, false}}) {
    EXPECT_EQ(participantsAccept(source), accepted);
    EXPECT_EQ(participantsDropAdds(source, false), accepted);
    EXPECT_FALSE(participantsDropAdds(source, true));
  }
  // A rebuild happens only for kDragCSThamGia with false. Likewise, a field is set only for
  // kDragLinhVucID with false, and kDragDanhMucID never sets it.
  EXPECT_TRUE(memberTextDropRebuilds(kDragCSThamGia, false));
  EXPECT_FALSE(memberTextDropRebuilds(kDragCSThamGia, true));
  EXPECT_FALSE(memberTextDropRebuilds(kDragLinhVucID, false));
  EXPECT_TRUE(fieldDropSets(kDragLinhVucID, false));
  EXPECT_FALSE(fieldDropSets(kDragLinhVucID, true));
  EXPECT_FALSE(fieldDropSets(kDragDanhMucID, false));
}

}  // namespace
