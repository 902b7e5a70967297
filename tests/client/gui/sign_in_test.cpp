// Student sign-in: every outcome, what it sends, shows and enables.
#include <QRadioButton>

#include "client/account/gui/TFSVPass.h"
#include "client/account/sign_in_rules.h"
#include "client/app/gui/radio_group.h"
#include "main_window_fixture.h"
#include "../core/qt_print.h"

namespace qzv::client::testing {
namespace {

// What the student reads, written out here: a changed text fails.
const QString kWrongDateText = QStringLiteral("Không đúng ngày tháng năm sinh!");
// Texts are written out here, so a changed wording fails.
const QString kWrongPasswordText = QStringLiteral("Sai mật khẩu!");
const QString kMustChangeText = QStringLiteral("Bạn cần phải đổi mật khẩu trước khi sử dụng!");

// The lists every sign-in that found the student opens, in order.
const QStringList kLists = {
    "Open: " + kMajors,
    "Open: " + kProgramme + ",0",
    "Open: " + kRegistered,
    "Open: " + kResults,
    "Open: " + kReExams,
};

// One sign-in attempt. storedPass is what setStudent stores as the password, with null meaning
// none set yet. sent is every statement in order, messages are the texts shown, and the flags give
// the expected read-only state and the password-change window.
struct Outcome {
  const char* name;
  QString code, date, password;
  Value storedPass;
  QStringList sent;
  QStringList messages;
  bool readOnly;
  bool opensPasswordChange;
};

TEST_F(MainWindowTest, EveryOutcomeOfSignInSendsAndShowsItsOwn) {
  // "no password" uses spaces only and is treated as empty. "signed in" has a leading space: the
  // hash uses the trimmed password, while the strength check takes it as typed.
  const Outcome cases[] = {
      {"unknown code", "21009999", "05/09/2004", "x", txt("HASH(Abc@12345)"),
       {"Open: Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21009999')"},
       {"Mã sinh viên 21009999 không tồn tại!"}, true, false},
      {"wrong date", kCode, "06/09/2004", "Abc@12345", txt("HASH(Abc@12345)"),
       {"Open: " + kRecord}, {kWrongDateText}, true, false},
      {"no password", kCode, "05/09/2004", "   ", txt("HASH(Abc@12345)"),
       QStringList{"Open: " + kRecord} + kLists, {}, true, false},
      {"wrong password", kCode, "05/09/2004", "sai", txt("HASH(Abc@12345)"),
       QStringList{"Open: " + kRecord, "Open: " + kProgramme, "Open: " + kHashes.arg("sai")} + kLists,
       {kWrongPasswordText}, true, false},
      {"initial password", kCode, "05/09/2004", "21001234", Value::null(),
       QStringList{"Open: " + kRecord, "Open: " + kProgramme,
                   "Open: Select dbo.FC_MD5('21001234') as PassNull ", "Open: " + kHashes.arg("21001234")} +
           kLists,
       {kMustChangeText}, true, true},
      {"signed in", kCode, "05/09/2004", " Abc@12345", txt("HASH(Abc@12345)"),
       QStringList{"Open: " + kRecord, "Open: " + kProgramme, "Open: " + kHashes.arg("Abc@12345"),
                   // The strength check takes the password as typed.
                   "Open: " + kCheckPass.arg(" Abc@12345"), "Open: " + kSessionRow, "Open: " + kLogOn,
                   // The whole record and the programme answer only now; the
                   // programme's first course reloads its sections.
                   "Open: " + kRecord, "Open: " + kProgramme, "Open: Exec SP_MaHP_KeHoachDK 'INF101','21001234',-1",
                   "Open: " + kProgramme,
                   // The syllabus tab's versions of the first course.
                   "Open: Select * From FC_DCCTHP_MaHP('INF101') where Duyet=1", kLists[0], kLists[1],
                   // The registration tab reloads the first course's sections.
                   "Open: Exec SP_MaHP_KeHoachDK 'INF101','21001234',0"} +
           QStringList{kLists[2], "Open: " + kWaiting} + kLists.mid(3),
       {}, false, false},
  };
  for (const Outcome& c : cases) {
    SCOPED_TRACE(c.name);
    // IDLogOn and IDConnect_SVDK are reset each pass, so the earlier case's sign-in adds no
    // log-off statements to this case's list.
    setStudent(c.storedPass);
    session.IDLogOn = "0";
    session.IDConnect_SVDK = 0;
    start();
    signIn(c.code, c.date, c.password);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
    EXPECT_EQ(session.ReadOnly, c.readOnly);
    EXPECT_EQ(w->FSVPass != nullptr, c.opensPasswordChange);
    EXPECT_EQ(w->DoiMatKhau->isEnabled(), !c.readOnly);
    EXPECT_EQ(w->LoadHocHe->isEnabled(), !c.readOnly);
    EXPECT_EQ(w->tabShown(w->TabThongTinSinhVien), !c.readOnly);
    EXPECT_EQ(w->BNCKH->isEnabled(), !c.readOnly);
    // "501" appears only after a completed sign-in. Any read-only outcome leaves the "0" set
    // above.
    EXPECT_EQ(session.IDLogOn, c.readOnly ? "0" : "501");
    // The next case starts a new window.
    w.reset();
  }
}

TEST_F(MainWindowTest, UnknownCodeOrWrongDateEmptyTheEdits) {
  start();
  signIn("21009999", "05/09/2004", "x");
  EXPECT_EQ(w->EMaSV->text(), "");
  EXPECT_EQ(w->EPass->text(), "");
  EXPECT_FALSE(w->tabShown(w->TabNLTA));

  // An empty password still opens the lists, so the wrong date below has something to close.
  signIn(kCode, "05/09/2004", "");
  ASSERT_TRUE(session.TKQDK.Active());
  // "5/9/2004" against the stored "05/09/2004" counts as a wrong date.
  signIn(kCode, "5/9/2004", "Abc@12345");
  EXPECT_EQ(dialogs.messages(), QStringList{kWrongDateText});
  EXPECT_EQ(w->EMaSV->text(), "");
  EXPECT_FALSE(session.TLLSV.Active());
  // A wrong date leaves every one of these lists closed.
  for (RemoteDataset* ds : {&session.TChuongTrinh, &session.THocPhan, &session.TNganh, &session.TKQDK,
                            &session.TKetQua, &session.TDKThiLai})
    EXPECT_FALSE(ds->Active()) << ds->name().toStdString();
  EXPECT_FALSE(w->DoiMatKhau->isEnabled());
  EXPECT_FALSE(w->BResetPass->isVisible());
}

TEST_F(MainWindowTest, ARecordDateAgainstAZeroPaddedTypedDateFails) {
  // The record holds the unpadded date, and the typed padded one does not match it either.
  setStudent(txt("HASH(Abc@12345)"), 0, "5/9/2004");
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_EQ(dialogs.messages(), QStringList{kWrongDateText});
  EXPECT_TRUE(session.ReadOnly);
}

TEST_F(MainWindowTest, NoPasswordShowsTheRecordsReadOnly) {
  start();
  signIn(kCode, "05/09/2004", "");
  EXPECT_FALSE(w->DoiMatKhau->isEnabled());
  EXPECT_FALSE(w->BResetPass->isVisible());
  EXPECT_TRUE(w->XetTotNghiep->isEnabled());
  EXPECT_FALSE(w->PDK->isEnabled());
  EXPECT_EQ(w->HoTen->text(), "Nguyễn Văn An     -  K47 CNTT");
  EXPECT_EQ(w->CVHT->text(), "Trần Bình");
  // Two majors: both listed, the first one's programme loaded, Load offered.
  EXPECT_EQ(w->Nganh->count(), 2);
  EXPECT_EQ(w->Nganh->itemText(1), "7340101 Quản trị kinh doanh");
  EXPECT_EQ(w->Nganh->currentIndex(), 0);
  EXPECT_FALSE(w->Load->isHidden());
  // Both majors were read to the end of TNganh to fill the list.
  EXPECT_TRUE(session.TNganh.Eof());
  svc.clearCalls();
  w->Nganh->item(1)->click();
  EXPECT_EQ(w->Nganh->currentIndex(), 1);
  // Choosing the second major reloads the programme with its index, 1.
  EXPECT_EQ(sent(), QStringList{"Open: " + kProgramme + ",1"});
}

TEST_F(MainWindowTest, WrongPasswordOffersRecoveryAndSaysWhy) {
  start();
  signIn(kCode, "05/09/2004", "sai");
  EXPECT_EQ(w->LMatKhau->text(), "Mật khẩu sai!!");
  EXPECT_EQ(w->LThem->text(), "Sai mật khẩu!");
  EXPECT_EQ(w->LoiThem->title(), "Lý do không cho đăng ký (Sai mật khẩu)");
  EXPECT_TRUE(w->BResetPass->isVisible());
  EXPECT_TRUE(w->BResetPass->isEnabled());
  EXPECT_FALSE(w->Add->isEnabled());
  // Editing the code hides the offer again.
  w->EMaSV->setText("2100123");
  EXPECT_FALSE(w->BResetPass->isVisible());
  EXPECT_FALSE(w->XetTotNghiep->isEnabled());
}

TEST_F(MainWindowTest, InitialPasswordDemandsAChange) {
  setStudent(Value::null());
  start();
  signIn(kCode, "05/09/2004", "21001234");
  EXPECT_EQ(w->LMatKhau->text(), "Phải đổi Mật khẩu!!");
  EXPECT_EQ(w->LThem->text(), kMustChangeText);
  EXPECT_EQ(w->LoiThem->title(), "Lý do không cho đăng ký (Phải đổi mật khẩu)");
  // With no stored password, the session keeps the hash of the typed one.
  EXPECT_EQ(session.Pass, "HASH(21001234)");
}

TEST_F(MainWindowTest, AWeakPasswordIsNamedButTheSignInCompletes) {
  // A check answer that starts with "1" counts as weak. The notice shows, but the sign-in
  // completes.
  svc.answerPrefix("Select dbo.FC_CheckPass(", oneRow({"KQ"}, {txt("1 Mật khẩu quá ngắn")}));
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_EQ(dialogs.messages(), QStringList{signin::weakPasswordNotice("1 Mật khẩu quá ngắn")});
  EXPECT_NE(w->FSVPass, nullptr);
  EXPECT_FALSE(session.ReadOnly);
  EXPECT_EQ(session.IDLogOn, "501");
  // The registration tab's first programme row then takes the reason box.
  EXPECT_EQ(w->LThem->text(), "...");
  // The completed sign-in restores the label and the reasons' caption.
  EXPECT_EQ(w->LMatKhau->text(), "Mật khẩu:");
  EXPECT_EQ(w->LoiThem->title(), "Lý do Thêm không được (nếu có)");
}

TEST_F(MainWindowTest, SignedInEnablesChangesByTheServersClock) {
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_TRUE(session.ThoiGian);
  EXPECT_FALSE(session.ThoiGian2);
  // "Thêm" then waits for a section the registration tab offers.
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_TRUE(w->Del->isEnabled());
  EXPECT_FALSE(w->BThiLai_Ins->isEnabled());
  EXPECT_TRUE(w->PDK->isEnabled());
  EXPECT_EQ(session.IDConnect_SVDK, 77);
  EXPECT_TRUE(session.THocPhan.Active());

  // The same sign-in on a server clock past the window.
  svc.answer("select * from GetDateSrv  ", oneRow({"GetDateSrv"}, {dt(2023, 8, 20, 0, 0)}));
  clock.advance(std::chrono::minutes(1));
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_TRUE(session.ThoiGian);  // the end day itself, at midnight
  svc.answer("select * from GetDateSrv  ", oneRow({"GetDateSrv"}, {dt(2023, 8, 20, 0, 1)}));
  clock.advance(std::chrono::minutes(1));
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_FALSE(session.ThoiGian);
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_FALSE(w->Del->isEnabled());
}

TEST_F(MainWindowTest, ASecondSignInLogsTheFirstOffBeforeAnythingElse) {
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  ASSERT_EQ(session.IDLogOn, "501");
  signIn(kCode, "05/09/2004", "Abc@12345");
  const QStringList s = sent();
  ASSERT_GE(s.size(), 3);
  // The earlier log-on and connection are ended first, by their ids 501 and 77, before the record
  // is read.
  EXPECT_EQ(s[0], "Open: Exec SP_SVDK_LogOff 501");
  EXPECT_EQ(s[1], "Open: Exec SP_SnapClient_Connect_SVDK_LogOut 77");
  EXPECT_EQ(s[2], "Open: " + kRecord);
  EXPECT_EQ(s.count("Open: " + kLogOn), 1);

  // A failed attempt afterwards still leaves the client signed out.
  signIn(kCode, "05/09/2004", "sai");
  EXPECT_EQ(sent().mid(0, 2), (QStringList{"Open: Exec SP_SVDK_LogOff 501",
                                            "Open: Exec SP_SnapClient_Connect_SVDK_LogOut 77"}));
  // The failed attempt leaves the ids at zero, so nothing is left to log off.
  EXPECT_EQ(session.IDLogOn, "0");
  EXPECT_EQ(session.IDConnect_SVDK, 0);
  EXPECT_FALSE(w->tabShown(w->TabThongTinSinhVien));
}

// A failure in the log-off, connect or log-on step ends the attempt, and the error text carries
// that step's prefix.
TEST_F(MainWindowTest, FailingSessionStepsEndTheAttemptWithTheirPrefix) {
  struct Case {
    const char* statement;
    const char* error;
    int programmes;  // programme statements sent before the attempt ended
  } cases[] = {
      {"Exec SP_SVDK_LogOff 501", "SP_SVDK_LogOff: không được", 0},
      {"Exec SP_SnapClient_Connect_SVDK_Insert 5,'21001234'", "Exec SP_SnapClient_Connect_SVDK_Insert: không được",
       1},
      {"Exec SP_SVDK_LogOn '21001234'", "Exec SP_SVDK_LogOn: không được", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    svc.clearFailures();
    session.IDLogOn = "0";
    session.IDConnect_SVDK = 0;
    start();
    signIn(kCode, "05/09/2004", "Abc@12345");
    // The first sign-in succeeds, so the second one runs log-off first and meets the failure at
    // its own step.
    svc.failOn(c.statement, "không được");
    signIn(kCode, "05/09/2004", "Abc@12345");
    EXPECT_EQ(errors(), QStringList{c.error});
    // ReadOnly keeps the value it had when the step failed: false from the
    // first sign-in, or from this one's verified password.
    EXPECT_FALSE(session.ReadOnly);
    // The attempt ended: no course list, no lists of the common end.
    EXPECT_EQ(svc.countStatement("Exec SP_MaSV_CTDT '21001234'") +
                  svc.countStatement("Exec SP_MaSV_CTDT '21001234',0"),
              c.programmes);
    // No attempt reaches the majors list, which only the common end opens.
    EXPECT_EQ(svc.countStatement(kMajors), 0);
    w.reset();
  }
}

TEST_F(MainWindowTest, TheEnglishTestTabShowsForStudentsWhoTakeIt) {
  // The second argument stored with the student decides whether the English test tab shows.
  setStudent(txt("HASH(Abc@12345)"), 1);
  start();
  signIn(kCode, "05/09/2004", "");
  EXPECT_TRUE(w->tabShown(w->TabNLTA));
  setStudent(txt("HASH(Abc@12345)"), 0);
  signIn(kCode, "05/09/2004", "");
  EXPECT_FALSE(w->tabShown(w->TabNLTA));
}

}  // namespace
}  // namespace qzv::client::testing
