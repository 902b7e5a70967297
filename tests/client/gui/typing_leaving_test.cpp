// What a student typed, whichever window goes away and why, over scripted
// seams: the research form and the profile editor post as their student
// before the run's end is reported or another student's sign-in logs them
// off; a refused post asks (go back or discard) when someone is there and
// is dropped at the run limit or on a signal; password windows are never
// sent, only asked about or dropped; a sign-in that fails leaves every
// window as it was.
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "client/account/gui/TFSVPass.h"
#include "client/app/gui/TFMsgBox.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/gui/profile_tab.h"
#include "client/research/gui/TFNCKHSV.h"
#include "client/research/gui/registration_tab.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

const QString kOther = QStringLiteral("21005678");
const QString kUpdate = QStringLiteral("Exec USP_KHDangKy_Upd @ID=1,");
const QString kProfileSave = QStringLiteral("SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='21001234'");
const QString kDisConnect = QStringLiteral("DisConnect");
const QString kLogOff = QStringLiteral("Exec SP_SVDK_LogOff 501");

const std::vector<std::string> kColumns = {
    "ID",         "DangKyID",    "DanhMucID",   "ThongBaoID",       "NamTB",          "TenDeTai",      "Loai",
    "ChuNhiem",   "Xong",        "DonViDuyet",  "TruongDuyet",      "KinhPhiTong",    "CoFile",        "HetHan1",
    "LinhVucID",  "TenLinhVuc",  "MucTieu",     "NoiDung",          "SanPhamKhoaHoc", "SanPhamDaoTao", "BatDau",
    "KetThuc",    "KinhPhiNN",   "KinhPhiKhac", "LoaiHinhID",       "ThoiGian",       "NguoiHD",       "GhiChu",
    "YKienDieuChinh", "LoaiHinh", "DanhGia",    "ThoiGianThucHien", "TenFile"};

Row registration(int id) {
  return {num(id), txt("DK0001"), txt("KH00000"), txt("TB202601"), num(2026), txt("Đề tài 1"), txt("Sinh viên"),
          txt("Nguyễn Văn An"), Value::boolean(false), Value::boolean(false), Value::boolean(false), Value::real(0),
          Value::boolean(false), Value::boolean(false), txt(""), txt(""), txt(""), txt(""), txt(""), txt(""),
          Value::null(), Value::null(), Value::real(0), Value::real(0), txt(""), txt(""), txt(""), txt(""), txt(""),
          txt(""), Value::null(), txt(""), txt("DangKy.docx")};
}

struct TypingLeavingTest : MainWindowTest {
  TypingLeavingTest() {
    svc.answer(research::sql::kThongBao,
               makeResult({"ID", "ThongBaoID", "TieuDeTB", "NamTB", "NgayCuoi1", "HetHan1", "TenFile"},
                          {{num(1), txt("TB202601"), txt("Thông báo 2026"), num(2026), txt("15/01/2027"),
                            Value::boolean(false), txt("TB.rtf")}}));
    svc.answer(research::sql::catalogueSections(1), makeResult({"Phan", "TenDM"}, {{txt("KH00"), txt("Đề tài SV")}}));
    svc.answer(research::sql::catalogueItems(1, "KH00", false),
               makeResult({"Phan", "Muc", "DanhMucID", "NoiDung", "GioChuan", "DVT"},
                          {{txt("KH00"), txt("1"), txt("KH00000"), txt("Cấp Khoa"), num(50), txt("Đề tài")}}));
    for (const QString& list : {research::sql::registrations(kCode), research::sql::openRegistrations(kCode)})
      svc.answer(list, makeResult(kColumns, {registration(1)}));
    svc.answerPrefix(research::sql::registrations(kCode) + QStringLiteral(" where ID="),
                     makeResult(kColumns, {registration(1)}));
    for (const QString& list : {research::sql::proposals(kCode), research::sql::proposalsWithoutProject(kCode),
                                research::sql::projects(kCode)})
      svc.answer(list, makeResult({"ID", "ThuyetMinhID", "DeTaiID"}));
    svc.answerPrefix(kUpdate, oneRow({"Err", "NoiDung"}, {num(0), txt("")}));

    // The profile editor's lists and save.
    svc.answer("Select * From cbDanToc", makeResult({"madantoc", "t_dantoc"}, {{txt("01"), txt("Kinh")}}));
    svc.answer("Select * From cbtgiao", makeResult({"matgiao", "t_tgiao"}, {{txt("00"), txt("Không")}}));
    svc.answer("Select * From Tinh", makeResult({"MaTinh", "TenTinh"}, {{txt("46"), txt("Huế")}}));
    svc.answer("Select * From Huyen", makeResult({"MaTinh", "MaHuyen", "TenHuyen"}, {{txt("46"), txt("46001"), txt("Huế")}}));
    svc.answer("Select * From ThongBao where ID=1", oneRow({"ID", "ThongBao"}, {num(1), txt("Thông báo")}));
    svc.answerPrefix(kProfileSave, oneRow({"Err"}, {num(0)}));
    // The record with its profile status (open for changes).
    svc.answer(kRecord, makeResult({"MaSV", "HoTen", "TenLop", "CVHT", "TBCTL", "NgaySinh", "Pass", "NLTA", "EMail1",
                                    "SVXN", "NoiSinh"},
                                   {{txt("21001234"), txt("Nguyễn Văn An"), txt("K47 CNTT"), txt("Trần Bình"),
                                     Value::real(3.12), txt("05/09/2004"), txt("HASH(Abc@12345)"), num(0),
                                     txt("an@example.vn"), num(0), txt("Vinh")}}));
    svc.answerPrefix("Exec USP_QZV_LoadFile ", makeResult({"Err", "ErrorMessage", "Data"}));

    // A second student, 21005678 (password Xyz@12345), and what sign-in
    // opens for anyone.
    svc.answer(QStringLiteral("Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21005678')"),
               makeResult({"MaSV", "HoTen", "TenLop", "NgaySinh", "Pass", "NLTA", "EMail1", "SVXN"},
                          {{txt("21005678"), txt("Lê Thị Bình"), txt("K47 KT"), txt("01/01/2004"),
                            txt("HASH(Xyz@12345)"), num(0), txt("binh@example.vn"), num(0)}}));
    svc.answerPrefix(QStringLiteral("Exec SP_MaSV_CTDT '"), makeResult({"TT", "MaHP", "TenHP", "HocKy", "KeHoachID"}));
    svc.answerPrefix(QStringLiteral("Select * From dbo.FC_NganhSinhVien("), makeResult({"MaNganh", "TenNganh"}));
    svc.answerPrefix(QStringLiteral("SELECT Row_number() over (Order by TenLopHP)"),
                     makeResult({"TT", "TenLopHP", "TrangThai", "MaHP"}));
    svc.answerPrefix(QStringLiteral("SELECT Row_number() over (Order by ID) as TT,* FROM FC_DanhSachCho"),
                     makeResult({"TT", "TenLopHP", "TenHPS", "ViTri", "TrangThai", "TenTrangThai", "LyDo", "KeHoachID"}));
    svc.answerPrefix(QStringLiteral("Select * From FC_SVDK_KetQua("), makeResult({"TenLopHP", "Diem"}));
    svc.answerPrefix(QStringLiteral("Select * From FC_DangKyThiLai("), makeResult({"TT", "TenLopHP", "Loai"}));
    svc.answer(QStringLiteral("Exec SP_SnapClient_Connect_SVDK_Insert 5,'21005678'"), oneRow({"ID"}, {num(78)}));
    svc.answer(QStringLiteral("Exec SP_SVDK_LogOn '21005678'"), oneRow({"ID"}, {txt("502")}));
  }

  research::TFNCKHSV* r = nullptr;
  TFHSSV_ChiTiet* editor = nullptr;

  // Signed in as 21001234, the research window open and a title typed
  // into its registration form.
  void typeResearch(const QString& title = QStringLiteral("Gõ dở")) {
    start();
    signIn(kCode, "05/09/2004", "Abc@12345");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    w->BNCKH->click();
    r = w->FNCKHSV;
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    r->registration->ETenDeTai->setText(title);
    dialogs.clear();
    svc.clearCalls();
  }
  // The profile editor open, its place of birth typed.
  void typeProfile(const QString& text) {
    auto* tab = w->findChild<ProfileTab*>();
    ASSERT_NE(tab, nullptr);
    tab->HSSV_ChiTiet->click();
    editor = tab->editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    editor->setValue("NoiSinh", text);
    dialogs.clear();
    svc.clearCalls();
  }

  // Where in what was sent a statement (by its start) or a method is.
  int at(const QString& what) const {
    const QStringList s = sent();
    for (int i = 0; i < s.size(); ++i)
      if (s[i].startsWith(QStringLiteral("Open: ") + what) || s[i].startsWith(what + QLatin1Char('('))) return i;
    return -1;
  }
  QStringList questions() const { return dialogs.texts(ScriptedDialogs::Kind::Question); }
  // A sign-in whose question about the typing is answered `discard`.
  void signInAnswering(const QString& code, const QString& date, const QString& password, bool discard) {
    dialogs.clear();
    dialogs.answerQuestion(discard);
    svc.clearCalls();
    w->EMaSV->setText(code);
    w->ENgaySinh->setText(date);
    w->EPass->setText(password);
    w->BOK->click();
  }
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

TEST_F(TypingLeavingTest, ClosingTheMainWindowPostsTheResearchTypingBeforeTheRunEnds) {
  typeResearch(QStringLiteral("Gõ rồi đóng chương trình"));
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(w->isClosed());
  ASSERT_GE(at(kUpdate), 0) << sent().join("\n").toStdString();
  EXPECT_TRUE(sent()[at(kUpdate)].contains(QStringLiteral("@TenDeTai =N'Gõ rồi đóng chương trình'")));
  // Posted while the session lived: before the run's end is reported.
  EXPECT_LT(at(kUpdate), at(kDisConnect));
  EXPECT_LT(at(kUpdate), at(QStringLiteral("Exec SP_SnapClient_Connect_SVDK_LogOut")));
  EXPECT_TRUE(questions().isEmpty());
}

TEST_F(TypingLeavingTest, ARefusedPostOnTheCloseButtonLetsTheStudentGoBackOrDiscard) {
  typeResearch();
  svc.failOnPrefix(kUpdate, "Thời gian kết thúc phải sau thời gian bắt đầu");
  // Back to the window: nothing closes, the run goes on, the typing stays.
  dialogs.answerQuestion(false);
  EXPECT_FALSE(w->close());
  EXPECT_FALSE(w->isClosed());
  EXPECT_TRUE(errors().value(0).contains("Thời gian kết thúc phải sau thời gian bắt đầu"));
  ASSERT_EQ(questions().size(), 1);
  EXPECT_TRUE(questions()[0].startsWith(QStringLiteral("Nội dung vừa nhập trong cửa sổ \"")));
  EXPECT_EQ(at(kDisConnect), -1);
  ASSERT_TRUE(w->FNCKHSV);
  EXPECT_TRUE(r->isVisible());
  EXPECT_EQ(r->registration->ETenDeTai->text(), QStringLiteral("Gõ dở"));

  // Discarded: the run ends, the window goes.
  dialogs.clear();
  dialogs.answerQuestion(true);
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(w->isClosed());
  EXPECT_GE(at(kDisConnect), 0);
  EXPECT_TRUE(dialogs.allAnswersUsed());
}

TEST_F(TypingLeavingTest, AtTheRunLimitAndOnASignalARefusalIsDroppedUnasked) {
  for (typing::Leaving why : {typing::Leaving::RunLimit, typing::Leaving::Signal}) {
    SCOPED_TRACE(static_cast<int>(why));
    typeResearch();
    svc.failOnPrefix(kUpdate, "bị từ chối");
    w->closeFor(why);
    EXPECT_TRUE(w->isClosed());
    EXPECT_GE(at(kUpdate), 0);
    EXPECT_LT(at(kUpdate), at(kDisConnect));
    // Nobody is there: nothing waits for a click.
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown().front().text.toStdString();
    w.reset();
    svc.clearFailures();
  }
}

TEST_F(TypingLeavingTest, TheExpiryBoxEndsTheRunAndTheTypingIsPostedFirst) {
  svc.answer(QStringLiteral("select * from FC_HeThong()"), systemRow(1));
  typeResearch(QStringLiteral("Hết giờ"));
  clock.advance(std::chrono::minutes(1));
  ASSERT_TRUE(w->FMsgBox);
  // The gauge's 500 ticks of 5 ms.
  clock.advance(std::chrono::milliseconds(2600));
  EXPECT_TRUE(w->isClosed());
  ASSERT_GE(at(kUpdate), 0);
  EXPECT_TRUE(sent()[at(kUpdate)].contains(QStringLiteral("@TenDeTai =N'Hết giờ'")));
  EXPECT_LT(at(kUpdate), at(kDisConnect));
}

// The real message box is closed by the signal; the scripted one answers
// as that box then does ("No").
struct SignalDuringQuestion : ScriptedDialogs {
  std::function<void()> whileAsked;
  bool question(const QString& caption, const QString& text) override {
    ScriptedDialogs::question(caption, text);
    if (whileAsked) whileAsked();
    return false;
  }
};

TEST_F(TypingLeavingTest, ASignalWhileTheStudentIsAskedEndsTheProgram) {
  SignalDuringQuestion asking;
  asking.answerQuestion(false);
  Session s(svc, asking, clock, identity, settings);
  TFDangKy main(s);
  main.newVersion = [] {};
  main.show();
  main.EMaSV->setText(kCode);
  main.ENgaySinh->setText("05/09/2004");
  main.EPass->setText("Abc@12345");
  main.BOK->click();
  main.BNCKH->click();
  ASSERT_TRUE(main.FNCKHSV);
  main.FNCKHSV->registration->ETenDeTai->setText(QStringLiteral("Gõ dở"));
  svc.failOnPrefix(kUpdate, "bị từ chối");
  svc.clearCalls();
  asking.whileAsked = [&] { main.closeFor(typing::Leaving::Signal); };
  // The close button: refused, asked, and the signal comes meanwhile.
  main.close();
  EXPECT_EQ(asking.texts(ScriptedDialogs::Kind::Question).size(), 1);
  EXPECT_TRUE(main.isClosed());
  EXPECT_EQ(svc.count(kDisConnect), 1);
}

TEST_F(TypingLeavingTest, AnotherStudentsSignInPostsFirstAndClosesTheWindowsOnlyWhenItSucceeds) {
  typeResearch(QStringLiteral("Trước người sau"));
  typeProfile(QStringLiteral("Huế"));
  // Unknown code: posted before the previous logon was closed, and every
  // window stays as it was.
  signIn("21009999", "01/01/2004", "x");
  ASSERT_GE(at(kUpdate), 0) << sent().join("\n").toStdString();
  EXPECT_LT(at(kUpdate), at(kLogOff));
  ASSERT_GE(at(kProfileSave), 0);
  EXPECT_LT(at(kProfileSave), at(kLogOff));
  EXPECT_TRUE(sent()[at(kProfileSave)].contains(QStringLiteral("@NoiSinh =N'Huế'")));
  settle();
  ASSERT_TRUE(w->FNCKHSV);
  EXPECT_TRUE(r->isVisible());
  EXPECT_TRUE(r->windowTitle().startsWith(kCode + QLatin1Char('_')));
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->value("NoiSinh"), QStringLiteral("Huế"));

  // The same student again keeps the windows; nothing more is posted.
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_EQ(at(kUpdate), -1);
  settle();
  ASSERT_TRUE(w->FNCKHSV);
  EXPECT_TRUE(editor->isVisible());

  // Another student signed in: their windows go, nothing of theirs is sent
  // under the new code.
  r->registration->ETenDeTai->setText(QStringLiteral("Lần hai"));
  signIn(kOther, "01/01/2004", "Xyz@12345");
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_FALSE(session.ReadOnly);
  ASSERT_GE(at(kUpdate), 0);
  EXPECT_TRUE(sent()[at(kUpdate)].contains(QStringLiteral("@TenDeTai =N'Lần hai'")));
  EXPECT_LT(at(kUpdate), at(QStringLiteral("Exec SP_SVDK_LogOff ")));
  settle();
  EXPECT_TRUE(!w->FNCKHSV || !w->FNCKHSV->isVisible());
  EXPECT_FALSE(editor->isVisible());
  for (const QString& s : sent()) EXPECT_FALSE(s.contains("'21005678'") && s.contains("Upd")) << s.toStdString();
}

TEST_F(TypingLeavingTest, ARefusedPostAtAnotherStudentsSignInCanCallTheSignInOff) {
  typeResearch();
  svc.failOnPrefix(kUpdate, "bị từ chối");
  signInAnswering(kOther, "01/01/2004", "Xyz@12345", false);
  // Back to the form: nothing of the sign-in was sent.
  EXPECT_EQ(questions().size(), 1);
  EXPECT_EQ(at(QStringLiteral("Exec SP_SVDK_LogOff ")), -1);
  EXPECT_EQ(session.MaSV(), kCode);
  EXPECT_FALSE(session.ReadOnly);
  EXPECT_EQ(r->registration->ETenDeTai->text(), QStringLiteral("Gõ dở"));

  // Discarded: the form shows the row again and the sign-in goes on.
  signInAnswering(kOther, "01/01/2004", "Xyz@12345", true);
  EXPECT_TRUE(dialogs.allAnswersUsed());
  EXPECT_TRUE(errors().value(0).contains("bị từ chối"));
  EXPECT_EQ(session.MaSV(), kOther);
  settle();
  EXPECT_TRUE(!w->FNCKHSV || !w->FNCKHSV->isVisible());
}

TEST_F(TypingLeavingTest, PasswordsAreNeverSentOnlyAskedAboutOrDropped) {
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  w->DoiMatKhau->click();
  TFSVPass* p = w->FSVPass;
  ASSERT_NE(p, nullptr);
  p->OldPass->setText("Abc@12345");
  p->NewPass1->setText("Moi@2026x");
  svc.clearCalls();
  dialogs.clear();
  // The close button: asked; back to the window.
  dialogs.answerQuestion(false);
  EXPECT_FALSE(w->close());
  EXPECT_EQ(questions().value(0), QStringLiteral("Cửa sổ \"Thay đổi mật khẩu sinh viên\" có nội dung đang nhập, chưa "
                                                 "gửi (chỉ gửi khi bấm OK).\rBỏ nội dung này? Chọn \"Không\" để quay "
                                                 "lại cửa sổ."));
  ASSERT_TRUE(w->FSVPass);
  EXPECT_EQ(p->NewPass1->text(), "Moi@2026x");
  for (const QString& s : sent()) EXPECT_FALSE(s.contains("USP_PassSV_Reset") || s.contains("FC_CheckPass"));

  // A failed sign-in of another student leaves it as it was, its student's.
  signIn("21009999", "01/01/2004", "x");
  settle();
  ASSERT_TRUE(w->FSVPass);
  EXPECT_EQ(p->DBEdit2->text(), kCode);
  EXPECT_EQ(p->NewPass1->text(), "Moi@2026x");
  // Its OK does nothing for a student who is not the one on screen.
  dialogs.clear();
  svc.clearCalls();
  p->OKBtn->click();
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::SystemMessage),
            QStringList{QStringLiteral("Sinh viên đăng nhập đã thay đổi: mật khẩu của sinh viên trong cửa sổ này "
                                       "không được đổi.")});
  EXPECT_TRUE(svc.statements().isEmpty());

  // Another student's sign-in that succeeds drops it, unasked.
  dialogs.clear();
  signIn(kOther, "01/01/2004", "Xyz@12345");
  settle();
  EXPECT_TRUE(questions().isEmpty());
  EXPECT_FALSE(w->FSVPass);
  for (const QString& s : sent()) EXPECT_FALSE(s.contains("USP_PassSV_Reset"));
}

TEST_F(TypingLeavingTest, TheProfileEditorPostsWhenItClosesAndAskedWhenRefused) {
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  typeProfile(QStringLiteral("Đà Nẵng"));
  EXPECT_TRUE(editor->close());
  ASSERT_GE(at(kProfileSave), 0);
  const QString save = sent()[at(kProfileSave)];
  EXPECT_TRUE(save.contains(QStringLiteral("@NoiSinh =N'Đà Nẵng'")));
  // Leaving never declares the profile complete.
  EXPECT_FALSE(save.contains("@SVXN"));
  EXPECT_FALSE(editor->isVisible());

  typeProfile(QStringLiteral("Quảng Nam"));
  editor->CXacNhan->setChecked(true);
  svc.failOnPrefix(kProfileSave, "Số CMND không hợp lệ");
  dialogs.answerQuestion(false);
  EXPECT_FALSE(editor->close());
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->value("NoiSinh"), QStringLiteral("Quảng Nam"));
  dialogs.answerQuestion(true);
  EXPECT_TRUE(editor->close());
  EXPECT_TRUE(dialogs.allAnswersUsed());
  // Opened again: what is stored, not the discarded typing.
  svc.clearFailures();
  auto* tab = w->findChild<ProfileTab*>();
  tab->HSSV_ChiTiet->click();
  EXPECT_NE(editor->value("NoiSinh"), QStringLiteral("Quảng Nam"));
}

}  // namespace
}  // namespace qzv::client::testing
