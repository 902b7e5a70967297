// The summer, re-examination and English test tabs driven through their
// controls: the statements sent (blanks included), the window evaluated at
// each summer load, the time of day, Loai and the silent guards, the
// confirmation exchange and its Cancel, refusals shown as the server words
// them, and the English tab shown only to students who must take the test.
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include "../core/qt_print.h"
#include "client/app/gui/radio_group.h"
#include "client/extra_registration/gui/english_tab.h"
#include "client/extra_registration/gui/retake_tab.h"
#include "client/extra_registration/gui/summer_tab.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

// The statement whose KQ is the confirmation code; each test scripts a single answer for it
// through code().
const QString kCode5 = "Select left(newID(),5) as KQ ";
const QString kSummerCourses = "Exec SP_MaSV_CTDT_HocHe '21001234',0";
const QString kSummerMine = "Exec SP_DangKyHocHe '21001234', 2023";
const QString kSummerGone = "Select * From FC_DangKyHocHe_Del( '21001234')";
const QString kSummerCheck = "Select * From FC_DangKyHocHe_KT('21001234','MAT201')";
// %1 is the time of day from Buoi (item 0 sends 1, item 1 sends 2); %2 is the session's host name.
const QString kSummerAdd = "Exec SP_DangKyHocHe_Insert '21001234','MAT201',%1,'%2'";
const QString kPlans = "Select * From FC_KeHoachNLTA ()";
// The test-slot query for one plan; %1 is its KeHoachID.
const QString kSlot =
    "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP,case when BuoiThi=1 then N'Sáng' when "
    "BuoiThi=2 then N'Chiều' when BuoiThi=3 then N'Tối' else '' end as Buoi,dbo.FC_TenPhong(PhongThi) as Phong "
    "From BangDiemNLTA where MaSV='21001234' and KeHoachID=%1";
const QString kAllSlots =
    "Select *,dbo.FC_HoTenSV(MaSV) as HoTen,dbo.FC_TenHP(MaHP) as TenHP From BangDiemNLTA where MaSV='21001234'";

// Fixture for the summer, re-examination and English tabs. The constructor scripts every server
// answer these tabs need. registeredForTest is read each time the slot query is answered, so
// flipping it between clicks changes what the next reload returns.
struct ExtraTabsTest : MainWindowTest {
  SummerTab* summer = nullptr;
  RetakeTab* retake = nullptr;
  EnglishTab* english = nullptr;
  bool registeredForTest = false;

  ExtraTabsTest() {
    // Summer window 01/08 .. 20/08/2023 and the re-examination window open
    // on the server's clock (10/08/2023 09:00).
    svc.answer(QStringLiteral("select * from FC_HeThong()"),
               oneRow({"HocKy", "NamHoc1", "ThoiGianToiDa", "ThiHocKy", "ThiNamHoc", "ThiNamHoc2", "BatDauDangKy",
                       "KetThucDangKy", "BatDauDKThiLai", "KetThucDKThiLai", "NamHocHe", "NamHocHe2", "BatDauDangKyHe",
                       "KetThucDangKyHe", "BatDauDangKyHeS", "KetThucDangKyHeS", "TinChiMax"},
                      {num(1), num(2023), num(30), txt("2"), txt("2022"), num(2023), dt(2023, 8, 1), dt(2023, 8, 20),
                       dt(2023, 8, 1), dt(2023, 8, 20), num(2023), num(2024), dt(2023, 8, 1), dt(2023, 8, 20, 17, 0),
                       txt("01/08/2023 07:30"), txt("20/08/2023 17:00"), num(12)}));
    // Two summer courses, both answered for the student code 21001234.
    svc.answer(kSummerCourses,
               makeResult({"TT", "MaHP", "MaHP_SL", "TenHP", "Diem", "HocKy"},
                          {{num(1), txt("MAT201"), txt("MAT201 (4)"), txt("Xác suất (3)"), Value::null(), num(3)},
                           {num(2), txt("INT201"), txt("INT201 (0)"), txt("CTDL (3)"), Value::real(4.5), num(2)}}));
    // Three registered rows give a TongTC of 9.
    summerMine(3);
    svc.answer(kSummerGone, makeResult({"TT", "TenHP", "TenBuoi", "NgayInsert", "NgayDelete"}));
    // Error 0 lets the summer check pass, so the confirmation step follows.
    svc.answer(kSummerCheck, oneRow({"Error", "NoiDung"}, {num(0), txt("")}));
    svc.answerPrefix("Exec SP_DangKyHocHe_Insert ", oneRow({"Err", "NoiDung"}, {num(0), txt("")}));
    svc.answerPrefix("Exec SP_DangKyHocHe_Del ", oneRow({"Err", "NoiDung"}, {num(0), txt("")}));
    // Re-examinations: a D to register, one registered, a registered row
    // the server still offers to register, a "P".
    svc.answer(kReExams, makeResult({"TT", "TenLopHP", "DiemChu", "DangKy", "Loai", "BangDiemID"},
                                    {{num(1), txt("MAT101.1"), txt("D"), txt(""), num(1), num(41)},
                                     {num(2), txt("PHY101.1"), txt("D+"), txt("X"), num(2), num(42)},
                                     {num(3), txt("CHE101.1"), txt("D"), txt("X"), num(1), num(43)},
                                     {num(4), txt("SPO101.1"), txt("P"), txt(""), num(0), num(44)}}));
    svc.answerPrefix("Exec SP_DangKyThilai_", oneRow({"Err", "KetQua"}, {num(0), txt("")}));
    // English test: plan 7 open (DK 0), plan 8 closed (DK -1).
    svc.answer(kPlans, makeResult({"KeHoachID", "NamHoc", "HocKy", "DK", "SL", "ThongBao"},
                                  {{num(7), num(2023), num(1), num(0), num(12),
                                    txt("{\\rtf1\\ansi KIỂM TRA\\par Đăng ký trước 3 ngày.}")},
                                   {num(8), num(2023), num(1), num(-1), num(40), txt("<b>Đợt 2</b>")}}));
    // The lambda runs for every slot query, so its answer follows registeredForTest at call time.
    svc.answerPrefix("Select *,dbo.FC_HoTenSV(MaSV)", [this](const QString&) {
      std::vector<Row> rows;
      if (registeredForTest) rows.push_back({num(7), txt("21001234"), txt("Sáng"), num(1)});
      return makeResult({"KeHoachID", "MaSV", "Buoi", "CaThi"}, std::move(rows));
    });
    svc.answer("Select * From QuiDoiNLTA", makeResult({"ID", "MaxDoc"}, {{num(1), num(40)}}));
    svc.answerPrefix("Select * From FC_DangKyNLTA_KT(", oneRow({"Error", "NoiDung"}, {num(0), txt("")}));
    svc.answerPrefix("Exec SP_DangKyNLTA_", oneRow({"Err", "NoiDung"}, {num(0), txt("")}));
  }

  // Row i gets ID 100+i, so the third row is 103, the ID the cancel test deletes. Row 2 has
  // TrangThai 0, and each row carries TongTC 3*rows (9 for three rows).
  void summerMine(int rows) {
    std::vector<Row> out;
    for (int i = 1; i <= rows; ++i)
      out.push_back({num(100 + i), num(i), txt("MAT201 (4)"), txt("Xác suất (3)"), txt("MAT201.263.01 (Sáng)"),
                     num(i == 2 ? 0 : 1), num(3 * rows)});
    svc.answer(kSummerMine, makeResult({"ID", "TT", "MaHP_SL", "TenHP", "TenBuoi", "TrangThai", "TongTC"}, out));
  }

  // The stored hash matches Abc@12345, so "wrong" signs in read-only. nlta is set before start.
  // Calls and dialogs are cleared at the end, leaving tests only their own traffic.
  void signInAs(const char* password = "Abc@12345", int nlta = 1) {
    setStudent(txt("HASH(Abc@12345)"), nlta);
    start();
    summer = w->findChild<SummerTab*>();
    retake = w->findChild<RetakeTab*>();
    english = w->findChild<EnglishTab*>();
    ASSERT_TRUE(summer && retake && english);
    signIn(kCode, "05/09/2004", password);
    svc.clearCalls();
    dialogs.clear();
  }
  void serverTime(const Value& t) {
    // The statement text, trailing spaces included, must match exactly. The reopen makes the new
    // time take effect at once rather than at some later refresh.
    svc.answer(QStringLiteral("select * from GetDateSrv  "), oneRow({"GetDateSrv"}, {t}));
    Session::reopen(session.TGetDateSrv, QStringLiteral("select * from GetDateSrv  "));
  }
  void loadSummer() {
    w->LoadHocHe->click();
    svc.clearCalls();
    dialogs.clear();
  }
  // The next confirmation code and what the student types back.
  void code(const char* server, std::optional<QString> typed) {
    // answerOnce covers only the next code request, so each confirmation gets a fresh script.
    svc.answerOnce(kCode5, oneRow({"KQ"}, {txt(server)}));
    dialogs.answerInput(std::move(typed));
  }
};

TEST_F(ExtraTabsTest, SummerLoadSendsItsThreeStatementsAndJudgesTheWindowEachTime) {
  signInAs();
  EXPECT_TRUE(w->LoadHocHe->isEnabled());
  EXPECT_FALSE(summer->AddHe->isEnabled());
  w->LoadHocHe->click();
  EXPECT_EQ(sent(), (QStringList{"Open: " + kSummerCourses, "Open: " + kSummerMine, "Open: " + kSummerGone}));
  EXPECT_EQ(summer->LTongTC->text(), "9");
  EXPECT_EQ(summer->LHeader->text(),
            "Học kỳ:  Hè   Năm học:2023-2024   Đăng ký từ ngày: 01/08/2023 07:30  Đến "
            "ngày: 20/08/2023 17:00  Nhiều nhất: 12 Tín chỉ.");
  // 17:00 on 20/08 is still open, so the end is inclusive to the minute. 17:01 is closed, and a
  // minute before 01/08 is closed too.
  struct Case {
    Value now;
    bool open;
  } cases[] = {{dt(2023, 8, 10, 9, 0), true},
               {dt(2023, 8, 20, 17, 1), false},
               {dt(2023, 8, 20, 17, 0), true},
               {dt(2023, 7, 31, 23, 59), false}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    serverTime(c.now);
    w->LoadHocHe->click();
    // The window is judged again at each load, following serverTime rather than a value fixed at
    // sign-in.
    EXPECT_EQ(session.ThoiGianDKHe, c.open);
    for (QWidget* b : {summer->PDKHe, static_cast<QWidget*>(summer->AddHe), static_cast<QWidget*>(summer->DelHe)})
      EXPECT_EQ(b->isEnabled(), c.open);
  }
}

TEST_F(ExtraTabsTest, SummerButtonsStayOffWhileReadOnly) {
  signInAs("wrong");
  EXPECT_FALSE(w->LoadHocHe->isEnabled());
  // Calling the handler directly still leaves Add and Delete off.
  summer->LoadHocHeClick();
  EXPECT_FALSE(summer->AddHe->isEnabled());
  EXPECT_FALSE(summer->DelHe->isEnabled());
}

TEST_F(ExtraTabsTest, SummerAddSendsTheTimeOfDayAndRefreshesBothLists) {
  signInAs();
  loadSummer();
  // Row 2 is selected, and the test later checks it is still current after both lists are
  // refreshed.
  summer->TKQDKHe.setRecNo(2);
  for (auto [item, value] : {std::pair{0, 1}, std::pair{1, 2}}) {
    SCOPED_TRACE(value);
    summer->Buoi->setCurrentIndex(item);
    code("9F3A2", QString("9F3A2"));
    svc.clearCalls();
    summer->AddHe->click();
    // Add sends, in order: the check, the code, the insert, then reloads of the registrations and
    // the courses.
    EXPECT_EQ(sent(), (QStringList{"Open: " + kSummerCheck, "Open: " + kCode5,
                                   "Open: " + kSummerAdd.arg(value).arg(session.HostName), "Open: " + kSummerMine,
                                   "Open: " + kSummerCourses}));
    EXPECT_EQ(dialogs.shown().at(0).caption, "Thật sự cần Thêm ???");
    EXPECT_EQ(dialogs.shown().at(0).text, "Hãy nhập nội dung: 9F3A2");
    EXPECT_EQ(summer->TKQDKHe.RecNo(), 2);
    dialogs.clear();
  }
}

TEST_F(ExtraTabsTest, SummerRefusalsAndCancelledConfirmationsSendNoChange) {
  signInAs();
  loadSummer();
  // A refused check shows the server's text and asks for no code.
  svc.answer(kSummerCheck, oneRow({"Error", "NoiDung"}, {num(5), txt("Vượt quá số tín chỉ tối đa (15/12)!")}));
  summer->AddHe->click();
  EXPECT_EQ(sent(), QStringList{"Open: " + kSummerCheck});
  EXPECT_EQ(dialogs.messages(), QStringList{"Vượt quá số tín chỉ tối đa (15/12)!"});

  svc.answer(kSummerCheck, oneRow({"Error", "NoiDung"}, {num(0), txt("")}));
  // Cancel, a lower-case code and a leading space are all refused, so the typed code must match
  // exactly. Both buttons are checked for each.
  for (std::optional<QString> typed :
       {std::optional<QString>(), std::optional<QString>("9f3a2"), std::optional<QString>(" 9F3A2")}) {
    for (QPushButton* b : {summer->AddHe, summer->DelHe}) {
      svc.clearCalls();
      dialogs.clear();
      code("9F3A2", typed);
      b->click();
      EXPECT_EQ(dialogs.messages(), QStringList{"Nội dung nhập vào không đúng!"});
      for (const QString& s : sent()) EXPECT_FALSE(s.contains("Exec SP_DangKyHocHe_")) << s.toStdString();
    }
  }
  // A failed change shows the server's text without a prefix.
  svc.failOnPrefix("Exec SP_DangKyHocHe_Insert ", "Lớp học kỳ hè buổi Sáng của học phần MAT201 đã đủ số lượng!");
  dialogs.clear();
  code("9F3A2", QString("9F3A2"));
  summer->AddHe->click();
  EXPECT_EQ(dialogs.messages(), QStringList{"Lớp học kỳ hè buổi Sáng của học phần MAT201 đã đủ số lượng!"});
  EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ExtraTabsTest, SummerCancelKeepsItsPlaceOrFallsToTheLastRow) {
  signInAs();
  loadSummer();
  // Last on three rows is ID 103. The reload then returns two rows, so the selection falls to row
  // 2, now the last.
  summer->TKQDKHe.Last();
  summerMine(2);
  code("ABCDE", QString("ABCDE"));
  summer->DelHe->click();
  // Delete, unlike Add, also reloads the removed-registrations list.
  EXPECT_EQ(sent(), (QStringList{"Open: " + kCode5, "Open: Exec SP_DangKyHocHe_Del 103", "Open: " + kSummerMine,
                                 "Open: " + kSummerGone, "Open: " + kSummerCourses}));
  EXPECT_EQ(summer->TKQDKHe.RecNo(), 2);
  // Nothing registered: no question at all.
  summerMine(0);
  w->LoadHocHe->click();
  svc.clearCalls();
  dialogs.clear();
  summer->DelHe->click();
  EXPECT_TRUE(sent().isEmpty());
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ExtraTabsTest, RetakeButtonsFollowLoaiAndTheGuardsAreSilent) {
  signInAs();
  EXPECT_TRUE(w->PDK->isEnabled());
  struct Case {
    int row;
    bool ins, del;
  } cases[] = {{1, true, false}, {2, false, true}, {3, true, false}, {4, false, false}};
  for (const Case& c : cases) {
    session.TDKThiLai.setRecNo(c.row);
    EXPECT_EQ(w->BThiLai_Ins->isEnabled(), c.ins) << c.row;
    EXPECT_EQ(w->BThiLai_Del->isEnabled(), c.del) << c.row;
  }
  // "P" ignores both; a registered row ignores "Đăng ký" even when offered.
  for (int row : {3, 4}) {
    session.TDKThiLai.setRecNo(row);
    svc.clearCalls();
    // Calling the handlers directly shows the guards inside them, which return without sending or
    // asking.
    retake->BThiLai_InsClick();
    if (row == 4) retake->BThiLai_DelClick();
    EXPECT_TRUE(sent().isEmpty()) << row;
    EXPECT_TRUE(dialogs.shown().empty()) << row;
  }
}

TEST_F(ExtraTabsTest, RetakeRegisterAndCancelReloadOnTheSameRow) {
  signInAs();
  session.TDKThiLai.setRecNo(2);
  code("1A2B3", QString("1A2B3"));
  svc.clearCalls();
  w->BThiLai_Del->click();
  // Delete uses the row's BangDiemID (42) and reloads the list; the selection stays on row 2.
  EXPECT_EQ(sent(), (QStringList{"Open: " + kCode5, "Open: Exec SP_DangKyThilai_Del 42", "Open: " + kReExams}));
  EXPECT_EQ(dialogs.shown().at(0).caption, "Thật sự cần Hủy Đăng ký thi điểm D ???");
  EXPECT_EQ(session.TDKThiLai.RecNo(), 2);

  session.TDKThiLai.setRecNo(1);
  dialogs.clear();
  code("1A2B3", QString("1A2B3"));
  svc.clearCalls();
  w->BThiLai_Ins->click();
  // Insert sends BangDiemID 41 and the quoted host name.
  EXPECT_EQ(sent(), (QStringList{"Open: " + kCode5, "Open: Exec SP_DangKyThilai_insert 41,'" + session.HostName + "'",
                                 "Open: " + kReExams}));
  EXPECT_EQ(dialogs.shown().at(0).caption, "Thật sự cần Đăng ký thi điểm D ???");
  EXPECT_EQ(dialogs.shown().at(0).text, "Hãy nhập Mã Code: 1A2B3");

  // A refusal shows KetQua and keeps the list; Cancel sends nothing.
  svc.answerPrefix("Exec SP_DangKyThilai_", oneRow({"Err", "KetQua"}, {num(7), txt("Đã quá hạn!")}));
  dialogs.clear();
  code("1A2B3", QString("1A2B3"));
  svc.clearCalls();
  w->BThiLai_Ins->click();
  EXPECT_EQ(sent(),
            (QStringList{"Open: " + kCode5, "Open: Exec SP_DangKyThilai_insert 41,'" + session.HostName + "'"}));
  EXPECT_EQ(dialogs.messages(), QStringList{"Đã quá hạn!"});
  dialogs.clear();
  // A cancelled code sends only the code request and shows the wrong-code message.
  code("1A2B3", std::nullopt);
  svc.clearCalls();
  w->BThiLai_Ins->click();
  EXPECT_EQ(sent(), QStringList{"Open: " + kCode5});
  EXPECT_EQ(dialogs.messages(), QStringList{"Mã Code nhập vào không đúng!"});
}

TEST_F(ExtraTabsTest, RetakeListShowsButThePanelStaysOffWithAWrongPassword) {
  signInAs("wrong");
  // A wrong password still loads all four rows but leaves the panel off.
  EXPECT_TRUE(session.TDKThiLai.Active());
  EXPECT_EQ(session.TDKThiLai.RecordCount(), 4);
  EXPECT_FALSE(w->PDK->isEnabled());
}

TEST_F(ExtraTabsTest, TheEnglishTabShowsOnlyWhenTheStudentMustTakeTheTest) {
  for (int nlta : {0, 1}) {
    signInAs("Abc@12345", nlta);
    EXPECT_EQ(w->tabShown(w->TabNLTA), nlta > 0) << nlta;
    // The window is dropped so the next pass starts and signs in afresh with the other nlta.
    w.reset();
  }
}

TEST_F(ExtraTabsTest, EnglishPlanRowsOfferOneButtonByTheRegistration) {
  signInAs();
  w->PageControl2->setCurrentWidget(w->TabNLTA);
  // Showing the tab loads the plans, the slot of the current plan 7, and QuiDoiNLTA.
  EXPECT_EQ(sent(), (QStringList{"Open: " + kPlans, "Open: " + kSlot.arg(7), "Open: Select * From QuiDoiNLTA"}));
  EXPECT_TRUE(english->AddNLTA->isEnabled());
  EXPECT_FALSE(english->DelNLTA->isEnabled());
  // The RTF notice and the HTML notice of plan 8 both show as plain text.
  EXPECT_EQ(english->ThongBao->toPlainText(), "KIỂM TRA\nĐăng ký trước 3 ngày.");
  english->TKeHoachNLTA.setRecNo(2);
  // Plan 8 has DK -1, which turns off both buttons.
  EXPECT_FALSE(english->AddNLTA->isEnabled());
  EXPECT_FALSE(english->DelNLTA->isEnabled());
  EXPECT_EQ(english->ThongBao->toPlainText(), "Đợt 2");

  english->TKeHoachNLTA.setRecNo(1);
  dialogs.clear();
  code("77AB1", QString("77AB1"));
  // Set before the click so that the reload after the insert finds the slot and enables Delete.
  registeredForTest = true;
  svc.clearCalls();
  english->AddNLTA->click();
  // The insert reloads the slot, then the plans, and then the slot and QuiDoiNLTA again.
  EXPECT_EQ(sent(), (QStringList{"Open: Select * From FC_DangKyNLTA_KT('21001234',7)", "Open: " + kCode5,
                                 "Open: Exec SP_DangKyNLTA_Insert '21001234',7", "Open: " + kSlot.arg(7),
                                 "Open: " + kPlans, "Open: " + kSlot.arg(7), "Open: Select * From QuiDoiNLTA"}));
  EXPECT_EQ(dialogs.shown().at(0).caption, "Nếu thật sự cần đăng ký thi ???");
  EXPECT_EQ(dialogs.shown().at(0).text, "Phải nhập đúng Mã Code: 77AB1");
  EXPECT_FALSE(english->AddNLTA->isEnabled());
  EXPECT_TRUE(english->DelNLTA->isEnabled());

  // Cancel in the confirmation sends nothing; a confirmed cancel names the
  // registration row.
  dialogs.clear();
  code("77AB1", std::nullopt);
  svc.clearCalls();
  english->DelNLTA->click();
  EXPECT_EQ(sent(), QStringList{"Open: " + kCode5});
  EXPECT_EQ(dialogs.messages(), QStringList{"Mã Code nhập vào không đúng!"});
  dialogs.clear();
  code("77AB1", QString("77AB1"));
  // Cleared before the confirmed cancel so its reload finds no slot and Add returns; only the
  // first two statements are checked.
  registeredForTest = false;
  svc.clearCalls();
  english->DelNLTA->click();
  EXPECT_EQ(sent().mid(0, 2), (QStringList{"Open: " + kCode5, "Open: Exec SP_DangKyNLTA_Delete '21001234',7"}));
  EXPECT_EQ(dialogs.shown().at(0).caption, "Nếu thật sự cần hủy đăng ký thi ???");
  EXPECT_TRUE(english->AddNLTA->isEnabled());

  // A refused check shows its text and asks nothing.
  svc.answerPrefix("Select * From FC_DangKyNLTA_KT(", oneRow({"Error", "NoiDung"}, {num(6), txt("Đã đủ!")}));
  dialogs.clear();
  svc.clearCalls();
  english->AddNLTA->click();
  EXPECT_EQ(sent(), QStringList{"Open: Select * From FC_DangKyNLTA_KT('21001234',7)"});
  EXPECT_EQ(dialogs.messages(), QStringList{"Đã đủ!"});
  EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ExtraTabsTest, ASignInWithTheTabOnScreenShowsThePlansAgain) {
  signInAs();
  w->PageControl2->setCurrentWidget(w->TabNLTA);
  ASSERT_TRUE(english->TKeHoachNLTA.Active());
  // A second sign-in while the tab is shown reloads the plans and leaves Add enabled.
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_TRUE(english->TKeHoachNLTA.Active());
  EXPECT_GE(svc.countStatement(kPlans), 1);
  EXPECT_TRUE(english->AddNLTA->isEnabled());
}

TEST_F(ExtraTabsTest, TheStudentRecordLoadsEveryTestRegistrationAndLoadKQTheResults) {
  svc.answer("Select * From FC_BangDiem_NLTA('21001234')", makeResult({"TT", "TenLopHP"}, {{num(1), txt("ENG")}}));
  setStudent(txt("HASH(Abc@12345)"), 1);
  start();
  english = w->findChild<EnglishTab*>();
  signIn(kCode, "05/09/2004", "Abc@12345");
  // Sign-in loads every test slot of the student, with no plan filter.
  EXPECT_GE(svc.countStatement(kAllSlots), 1);
  svc.clearCalls();
  english->LoadKQ->click();
  // LoadKQ sends only the results query and lists its one row.
  EXPECT_EQ(sent(), QStringList{"Open: Select * From FC_BangDiem_NLTA('21001234')"});
  EXPECT_EQ(english->TKetQuaNLTA.RecordCount(), 1);
}

}  // namespace
}  // namespace qzv::client::testing
