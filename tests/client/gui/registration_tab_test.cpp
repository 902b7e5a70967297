// The regular-term registration tab: the row rules that offer "Thêm" and
// "Bớt", the majors, adding and dropping with the confirmation exchange, and
// how failures are reported.
#include <QGridLayout>
#include <QRadioButton>
#include <QResizeEvent>

#include "client/account/gui/TFSVPass.h"
#include "client/app/gui/radio_group.h"

#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/registration/gui/registration_tab.h"
#include "main_window_fixture.h"
#include "../core/qt_print.h"

namespace qzv::client::testing {
namespace {

// Tests of the tab, each driving the main window against a scripted service. The service `svc`
// answers each statement by exact text or by prefix, and `dialogs` supplies what the student
// types. Each test signs in, presses buttons or moves dataset cursors, then checks the statements
// sent and their order, the labels, the enabled buttons, the dialogs and the reported errors.
// Answers set on `svc` outlive `w.reset()`, so a loop can rebuild the window each case while
// keeping or overriding earlier answers. `svc.clearCalls()` and `dialogs.clear()` come before the
// step under test, so `sent()` holds only that step's statements.
const QString kProgramme0 = "Exec SP_MaSV_CTDT '21001234',0";
// The trailing number in these statements follows the index of the chosen major:
// MajorsChooseTheProgramme clicks item 1 and sees ",1", and MajorsAreATwoColumnRadioGroup clicks
// item 2 and sees ",2".
const QString kSectionsMAT = "Exec SP_MaHP_KeHoachDK 'MAT101','21001234',0";
const QString kSectionsPHY = "Exec SP_MaHP_KeHoachDK 'PHY101','21001234',0";
const QString kCheckMAT1 = "Exec SP_HocPhanDK '21001234','MAT101.1',0";
// Every add, drop, join and leave first fetches this five-character code and asks the student to
// type it back; nothing further is sent when the typed text differs.
const QString kCode5 = "Select left(newID(),5) as KQ ";
// `%1` is filled with `session.HostName` through `arg`, so each test builds the expected statement
// the same way.
const QString kInsertMAT1 = "Exec SP_Insert_LopHP_SV '21001234','MAT101.1','%1'";

Value real(double d) { return Value::real(d); }

// The constructor answers the sign-in data: a category 1 student with TBCTL 3.0 and TCDK 10, a
// two-course programme, three MAT101 sections, two registered rows, and passing add checks.
// Individual tests override single answers before or after `signInAs`.
struct RegistrationTabTest : MainWindowTest {
  RegistrationTab* tab = nullptr;

  RegistrationTabTest() {
    record(1, 3.0, 10);
    // Programme: an open course, then one passed at exactly 5.5.
    svc.answerPrefix("Exec SP_MaSV_CTDT '21001234'",
                     makeResult({"TT", "MaHP", "TenHP", "Diem", "HocKy", "KeHoachID"},
                                {{num(1), txt("MAT101"), txt("Giải tích (3)"), Value::null(), num(1), num(5)},
                                 {num(2), txt("PHY101"), txt("Vật lý (2)"), real(5.5), num(1), num(6)}}));
    // Sections: open, closed, full although open.
    svc.answer(kSectionsMAT, sections("MAT101", {{1, 10, 40}, {0, 0, 40}, {1, 40, 40}}));
    // PHY101 has one open section with seats, so picking PHY101 in the programme lands on
    // PHY101.1.
    svc.answer(kSectionsPHY, sections("PHY101", {{1, 10, 40}}));
    // ENG101.1 has state 1 and counts as an open row. INF101.1 has state 2, which `registeredRows`
    // marks approved and the tab treats as locked for "Bớt".
    registered({{"ENG101.1", "ENG101", 1, 900}, {"INF101.1", "INF101", 2, 901}});
    // By default the add check for MAT101.1 under major 0 passes, with error 0 and no text.
    check(0, "");
    // Answered by prefix so the PHY101.1 check passes under any major suffix.
    svc.answerPrefix("Exec SP_HocPhanDK '21001234','PHY101.1'", oneRow({"Error", "NoiDung"}, {num(0), txt("")}));
  }

  // Varies the student category, average and registered credits. `kRecord` is reopened at the end
  // of every add and drop, so changing this answer after sign-in is what that refresh shows, for
  // example TCDK 10 to 13 in AddSendsTheSectionAfterTheCodeAndRefreshes.
  void record(int svLoai, double tbctl, double tcdk) {
    svc.answer(kRecord,
               makeResult({"MaSV", "HoTen", "NgaySinh", "Pass", "NLTA", "SVLoai", "TBCTL", "TCDK", "EMail1"},
                          {{txt("21001234"), txt("Nguyễn Văn An"), txt("05/09/2004"), txt("HASH(Abc@12345)"), num(0),
                            num(svLoai), real(tbctl), real(tcdk), txt("an@example.vn")}}));
  }
  // One section's state, seat count and seat limit. In these tests 1 is open and 0 is closed; `sl
  // == slMax` makes an open section full.
  struct S3 {
    int trangThai, sl, slMax;
  };
  // Numbers the sections `maHP.1`, `maHP.2` and so on, in order. For example,
  // {{1,10,40},{0,0,40},{1,40,40}} gives MAT101.1 open with 10 of 40 seats, MAT101.2 closed, and
  // MAT101.3 full. The last column is the argument, so answering the MAT101 query with
  // `sections("INF101", ...)` yields INF101 rows.
  static ResultSet sections(const char* maHP, std::vector<S3> rows) {
    std::vector<Row> out;
    int i = 1;
    for (const S3& s : rows) {
      const std::string code = std::string(maHP) + "." + std::to_string(i);
      out.push_back({num(i), Value::text(code), txt("x"), txt("10/40"), txt("K47 (Sáng)"), txt("GV"),
                     num(s.trangThai), num(s.sl), num(s.slMax), Value::text(maHP)});
      ++i;
    }
    return makeResult({"TT", "TenLopHP", "TenHP", "SLS", "LopBuoi", "GV", "TrangThai", "SL", "SLMax", "MaHP"},
                      std::move(out));
  }
  // One registered row: the section name, its course, its state and the KeHoachID that a drop
  // statement sends.
  struct Reg {
    const char *tenLopHP, *maHP;
    int trangThai;
    int keHoachID;
  };
  // TT counts from 1. Duyet is true exactly when the state is 2, which GridsAndPanel reads back as
  // a checked approval box.
  static ResultSet registeredRows(std::vector<Reg> rows) {
    std::vector<Row> out;
    int i = 1;
    for (const Reg& r : rows)
      out.push_back({num(i++), txt(r.tenLopHP), num(r.trangThai), txt(r.maHP), txt("21001234"), num(r.keHoachID),
                     Value::boolean(r.trangThai == 2)});
    return makeResult({"TT", "TenLopHP", "TrangThai", "MaHP", "MaSV", "KeHoachID", "Duyet"}, std::move(out));
  }
  // The new answer is seen only the next time the registered list is opened.
  void registered(std::vector<Reg> rows) { svc.answer(kRegistered, registeredRows(std::move(rows))); }
  // Sets the verdict of the MAT101.1 add check under major 0 only; the other majors' checks are
  // answered separately.
  void check(int error, const char* noiDung) {
    svc.answer(kCheckMAT1, oneRow({"Error", "NoiDung"}, {num(error), txt(noiDung)}));
  }

  // `start` builds the window and the tab must exist before signing in. With `pick`, Load is
  // clicked so the first section is judged again now that the registered list is open. Calls and
  // dialogs are then cleared, so tests see only their own statements. With `pick` false, the state
  // is exactly what sign-in left.
  void signInAs(const char* password = "Abc@12345", bool pick = true) {
    start();
    tab = w->findChild<RegistrationTab*>();
    ASSERT_NE(tab, nullptr);
    signIn(kCode, "05/09/2004", password);
    // The registered list opens after the sections, so the first section
    // is judged when the student picks the programme again.
    if (pick) {
      w->Load->click();
      svc.clearCalls();
      dialogs.clear();
    }
  }
  // Moves the planned sections to another row and back: the add check runs
  // again.
  void reselectFirstSection() {
    // Moving to row 2 and back to row 1 re-runs the first section's checks. Clearing in between
    // leaves in `sent()` only what the move back to row 1 sent.
    tab->TLopHocPhan.setRecNo(2);
    svc.clearCalls();
    dialogs.clear();
    tab->TLopHocPhan.setRecNo(1);
  }
  QString lThem() const { return w->LThem->text(); }
};

// Sign-in without the extra pick shows the load order and the state it leaves; the Load click then
// shows what the pick adds.
TEST_F(RegistrationTabTest, SignInLoadsTheFirstCourseThenTheRegisteredList) {
  signInAs("Abc@12345", false);
  const QStringList s = sent();
  // Returns the position of a statement in the sent list, or -1 when it was never opened, so the
  // EXPECT_LT lines check order.
  const auto at = [&](const QString& t) { return s.indexOf("Open: " + t); };
  ASSERT_GE(at(kProgramme0), 0) << s.join("\n").toStdString();
  EXPECT_LT(at(kProgramme0), at(kSectionsMAT));
  EXPECT_LT(at(kSectionsMAT), at(kRegistered));
  // The registered list was not open yet when the first section came up:
  // no add check, nothing offered until the student picks again.
  EXPECT_EQ(at(kCheckMAT1), -1);
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_EQ(lThem(), "");
  // The reload runs the MAT101.1 add check exactly once, and its error 0 enables Add.
  w->Load->click();
  EXPECT_EQ(svc.countStatement(kCheckMAT1), 1);
  EXPECT_TRUE(w->Add->isEnabled());
  // First registered row is open: "Bớt" offered with a blank reason.
  EXPECT_TRUE(w->Del->isEnabled());
  // An open row shows a single space, not an empty string. The closed-window test expects an empty
  // string to stay when nothing was judged.
  EXPECT_EQ(w->LBot->text(), " ");
  EXPECT_EQ(tab->LTCDK->text(), "10");
}

// Row 2 is closed and row 3 is full. Both get the same refusal text from the tab itself, and the
// empty sent list proves no add check was opened.
TEST_F(RegistrationTabTest, SectionRulesDecideBeforeTheServerIsAsked) {
  signInAs();
  struct Case {
    int row;
    QString reason;
  } cases[] = {{2, "Trạng thái không cho phép!"}, {3, "Trạng thái không cho phép!"}};
  for (const Case& c : cases) {
    svc.clearCalls();
    tab->TLopHocPhan.setRecNo(c.row);
    EXPECT_EQ(lThem(), c.reason);
    EXPECT_FALSE(w->Add->isEnabled());
    EXPECT_TRUE(sent().isEmpty()) << sent().join("\n").toStdString();
  }
}

// Three verdicts are tried. Error 0 enables Add and hides the server text, so "bỏ qua" never
// shows. Error 1 disables Add and shows the text. Error 99 enables Add but still shows the text.
TEST_F(RegistrationTabTest, ServerVerdictsOfTheAddCheck) {
  signInAs();
  struct Case {
    int error;
    const char* noiDung;
    bool enabled;
    QString shown;
  } cases[] = {{99, "Trùng lịch học!", true, "Trùng lịch học!"},
               {1, "Chưa học học phần tiên quyết!", false, "Chưa học học phần tiên quyết!"},
               {0, "bỏ qua", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    check(c.error, c.noiDung);
    // `check` replaces the answer and `reselectFirstSection` re-asks it, so each case sees exactly
    // one check statement.
    reselectFirstSection();
    EXPECT_EQ(sent(), QStringList{"Open: " + kCheckMAT1});
    EXPECT_EQ(w->Add->isEnabled(), c.enabled);
    EXPECT_EQ(lThem(), c.shown);
  }
}

// PHY101 was passed at 5.5. Category 3 gets the server check for PHY101.1 and Add enabled.
// Category 1 is refused by the tab after the sections open, with no check sent.
TEST_F(RegistrationTabTest, APassedCourseIsOfferedOnlyToCategoryThree) {
  for (int svLoai : {1, 3}) {
    SCOPED_TRACE(svLoai);
    record(svLoai, 3.0, 10);
    signInAs();
    svc.clearCalls();
    session.TChuongTrinh.setRecNo(2);
    if (svLoai == 3) {
      EXPECT_EQ(sent(), (QStringList{"Open: " + kSectionsPHY, "Open: Exec SP_HocPhanDK '21001234','PHY101.1',0"}));
      EXPECT_TRUE(w->Add->isEnabled());
    } else {
      EXPECT_EQ(sent(), QStringList{"Open: " + kSectionsPHY});
      EXPECT_EQ(lThem(), "Học phần đã đạt!");
      EXPECT_FALSE(w->Add->isEnabled());
    }
    // The window is rebuilt for the next category, while the `record` answer set at the loop top
    // replaces the previous one.
    w.reset();
  }
}

TEST_F(RegistrationTabTest, ACourseAlreadyRegisteredMovesTheRegisteredListToIt) {
  // Answering the MAT101 query with an INF101 row makes the first section belong to a course
  // already in the registered list, on that list's row 2.
  svc.answer(kSectionsMAT, sections("INF101", {{1, 0, 40}}));
  signInAs();
  EXPECT_EQ(lThem(), "Học phần đã đăng ký rồi!");
  EXPECT_FALSE(w->Add->isEnabled());
  // The tab moves the registered list's cursor to the row holding that course.
  EXPECT_EQ(session.TKQDK.RecNo(), 2);
  // The locked row it moved to withdraws "Bớt".
  EXPECT_FALSE(w->Del->isEnabled());
  EXPECT_EQ(w->LBot->text(), "Lớp học phần đã Khóa hoặc VIP");
  // A course found registered is never sent to the server check.
  EXPECT_EQ(svc.countStatement("Exec SP_HocPhanDK '21001234','INF101.1',0"), 0);
  EXPECT_TRUE(errors().isEmpty());
}

// The row state alone decides "Bớt": state 2 on row 2 disables Del, and state 1 on row 1 enables
// it.
TEST_F(RegistrationTabTest, RegisteredRowsOfferBotByTheirState) {
  signInAs();
  session.TKQDK.setRecNo(2);
  EXPECT_FALSE(w->Del->isEnabled());
  EXPECT_EQ(w->LBot->text(), "Lớp học phần đã Khóa hoặc VIP");
  session.TKQDK.setRecNo(1);
  EXPECT_TRUE(w->Del->isEnabled());
  EXPECT_EQ(w->LBot->text(), " ");
}

TEST_F(RegistrationTabTest, WithTheWindowClosedNothingIsOffered) {
  // With this server date answered, sign-in leaves `session.ThoiGian` false. The sections still
  // open, but no check runs and neither button is offered.
  svc.answer(QStringLiteral("select * from GetDateSrv  "), oneRow({"GetDateSrv"}, {dt(2023, 8, 21, 0, 0)}));
  signInAs();
  EXPECT_FALSE(session.ThoiGian);
  w->Load->click();
  EXPECT_EQ(svc.countStatement(kSectionsMAT), 1);
  EXPECT_EQ(svc.countStatement(kCheckMAT1), 0);
  EXPECT_EQ(lThem(), "");
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_FALSE(w->Del->isEnabled());
  session.TKQDK.setRecNo(2);
  // When nothing is judged, LBot keeps its earlier empty text rather than showing a reason.
  EXPECT_EQ(w->LBot->text(), "");  // left as it was
}

// A failed password check never opens the sections dataset, so nothing can be offered.
TEST_F(RegistrationTabTest, WithoutAVerifiedPasswordTheSectionsStayClosed) {
  signInAs("sai", false);
  EXPECT_FALSE(tab->TLopHocPhan.Active());
  EXPECT_EQ(svc.countStatement(kSectionsMAT), 0);
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_FALSE(w->Del->isEnabled());
}

// An empty majors result leaves the radio group empty and Load hidden. Add then sends nothing and
// opens no dialog, even when clicked directly.
TEST_F(RegistrationTabTest, WithoutAMajorThereIsNoSectionToAdd) {
  svc.answer(kMajors, makeResult({"MaNganh", "TenNganh", "FileCTDT"}));
  signInAs("Abc@12345", false);
  EXPECT_EQ(w->Nganh->count(), 0);
  EXPECT_FALSE(w->Load->isVisibleTo(w.get()));
  // The programme keeps the sign-in load, without a major.
  EXPECT_EQ(session.TChuongTrinh.CommandText(), kProgramme);
  svc.clearCalls();
  w->Add->click();
  EXPECT_TRUE(sent().isEmpty()) << sent().join("\n").toStdString();
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_TRUE(dialogs.shown().empty());
}

// With no section rows, no row is ever judged, so LThem keeps "..." and Add stays off.
TEST_F(RegistrationTabTest, AnEmptySectionListLeavesTheLoadingMark) {
  svc.answer(kSectionsMAT, sections("MAT101", {}));
  signInAs();
  EXPECT_EQ(lThem(), "...");
  EXPECT_FALSE(w->Add->isEnabled());
}

// The first half needs at least two majors from the default answer. Clicking item 1 reopens the
// programme first, then the sections and the check, all with suffix 1.
TEST_F(RegistrationTabTest, MajorsChooseTheProgramme) {
  svc.answer("Exec SP_MaHP_KeHoachDK 'MAT101','21001234',1", sections("MAT101", {{1, 10, 40}}));
  svc.answer("Exec SP_HocPhanDK '21001234','MAT101.1',1", oneRow({"Error", "NoiDung"}, {num(0), txt("")}));
  signInAs();
  EXPECT_TRUE(w->Load->isVisibleTo(w.get()));
  svc.clearCalls();
  w->Nganh->item(1)->click();
  ASSERT_FALSE(sent().isEmpty());
  EXPECT_EQ(sent()[0], "Open: Exec SP_MaSV_CTDT '21001234',1");
  EXPECT_TRUE(sent().contains("Open: Exec SP_MaHP_KeHoachDK 'MAT101','21001234',1"));
  EXPECT_TRUE(sent().contains("Open: Exec SP_HocPhanDK '21001234','MAT101.1',1"));
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
  w.reset();

  // The second half uses a single major with a null FileCTDT. Load stays hidden and the programme
  // is opened once, with suffix 0.
  svc.answer(kMajors, makeResult({"MaNganh", "TenNganh", "FileCTDT"},
                                 {{txt("7480201"), txt("Công nghệ thông tin"), Value::null()}}));
  signInAs("Abc@12345", false);
  EXPECT_FALSE(w->Load->isVisibleTo(w.get()));
  EXPECT_EQ(svc.countStatement(kProgramme0), 1);
}

TEST_F(RegistrationTabTest, AddSendsTheSectionAfterTheCodeAndRefreshes) {
  signInAs();
  // Changed after sign-in, this answer is seen only through the refresh that follows the add.
  record(1, 3.0, 13);  // the server counts the new credits
  // The cursor is moved off row 1 to show the refresh puts it back where it was.
  session.TKQDK.setRecNo(2);
  svc.clearCalls();
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
  svc.answer(kInsertMAT1.arg(session.HostName), oneRow({"Err", "NoiDung"}, {num(0), txt("")}));
  dialogs.answerInput(QString("A1B2C"));
  w->Add->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
  // Order of an add: code, insert, then the registered list, waiting list and record. After the
  // add, Add is off until a section is judged again.
  EXPECT_EQ(sent(), (QStringList{"Open: " + kCode5, "Open: " + kInsertMAT1.arg(session.HostName),
                                 "Open: " + kRegistered, "Open: " + kWaiting, "Open: " + kRecord}));
  EXPECT_TRUE(dialogs.messages().isEmpty());
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_EQ(tab->LTCDK->text(), "13");
  EXPECT_EQ(session.TKQDK.RecNo(), 2);  // back on the row it was on
}

// The server died with the add unanswered: the registered list says whether
// it was made, and only an add that is not there is sent again.
void addCutByADyingServer(RegistrationTabTest& t, bool madeBeforeTheCut, int sends) {
  // Signs in and scripts a successful code exchange before the add.
  t.signInAs();
  t.svc.clearCalls();
  t.svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
  // The counter is held by `shared_ptr` so the handler stored by `svc` shares it. The first insert
  // throws an Unavailable error and later ones succeed.
  auto calls = std::make_shared<int>(0);
  const QString insert = kInsertMAT1.arg(t.session.HostName);
  t.svc.answer(insert, [calls](const QString&) -> ResultSet {
    if (++*calls == 1)
      throw DataError(QStringLiteral("Không kết nối được máy chủ: Socket closed"), DataError::Kind::Unavailable);
    return oneRow({"Err", "NoiDung"}, {num(0), txt("")});
  });
  // When the add was made before the cut, the registered list already holds MAT101.1. The tab then
  // sends the insert only once; otherwise it sends it a second time.
  if (madeBeforeTheCut)
    t.registered({{"ENG101.1", "ENG101", 1, 900}, {"INF101.1", "INF101", 2, 901}, {"MAT101.1", "MAT101", 1, 902}});
  t.dialogs.answerInput(QString("A1B2C"));
  t.w->Add->click();
  // Neither outcome reports an error or shows a message.
  EXPECT_TRUE(t.errors().isEmpty()) << t.errors().join("; ").toStdString();
  EXPECT_EQ(t.svc.countStatement(insert), sends);
  EXPECT_TRUE(t.dialogs.messages().isEmpty());
}

TEST_F(RegistrationTabTest, AnAddCutByADyingServerThatWasMadeIsNotSentAgain) { addCutByADyingServer(*this, true, 1); }

TEST_F(RegistrationTabTest, AnAddCutByADyingServerThatWasNotMadeIsSentOnceMore) {
  addCutByADyingServer(*this, false, 2);
}

TEST_F(RegistrationTabTest, ARefusedAddShowsTheServerTextAndStillRefreshes) {
  signInAs();
  svc.clearCalls();
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
  // Err 1 refuses the add. Its NoiDung becomes the only message, yet the registered list and
  // record are still reopened once each.
  svc.answer(kInsertMAT1.arg(session.HostName), oneRow({"Err", "NoiDung"}, {num(1), txt("Lớp đã đủ sĩ số!")}));
  dialogs.answerInput(QString("A1B2C"));
  w->Add->click();
  EXPECT_EQ(dialogs.messages(), QStringList{"Lớp đã đủ sĩ số!"});
  EXPECT_EQ(svc.countStatement(kRegistered), 1);
  EXPECT_EQ(svc.countStatement(kRecord), 1);
  EXPECT_FALSE(w->Add->isEnabled());
}

TEST_F(RegistrationTabTest, AWrongOrCancelledCodeSendsNothing) {
  // The empty optional is a cancelled box, and "a1b2c" differs from "A1B2C" only in case. Both
  // count as a wrong code.
  for (std::optional<QString> typed : {std::optional<QString>(), std::optional<QString>("a1b2c")}) {
    signInAs();
    svc.clearCalls();
    svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
    dialogs.answerInput(typed);
    w->Add->click();
    // Only the code fetch goes out, and Add stays enabled because no add was attempted.
    EXPECT_EQ(sent(), QStringList{"Open: " + kCode5});
    EXPECT_EQ(dialogs.messages(), QStringList{"Mã Code nhập vào không đúng!"});
    EXPECT_TRUE(w->Add->isEnabled());  // nothing happened
    w.reset();
  }
}

// For a passed course, category 3 faces two boxes. The first asks for code 11111 with a warning as
// its initial text. The second, shown only after a match, asks for 22222. The insert is sent only
// when both match.
TEST_F(RegistrationTabTest, CategoryThreeConfirmsAPassedCourseWithTwoCodes) {
  record(3, 3.0, 10);
  const QString insert = "Exec SP_Insert_LopHP_SV '21001234','PHY101.1','%1'";
  struct Case {
    const char* name;
    std::optional<QString> first, second;
    bool sentAdd;
  } cases[] = {
      {"OK on the warning text", std::nullopt, std::nullopt, false},
      {"both typed", QString("11111"), QString("22222"), true},
      {"second wrong", QString("11111"), QString("11111"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signInAs();
    session.TChuongTrinh.setRecNo(2);
    svc.clearCalls();
    svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("11111")}));
    // A second code is queued only for cases that get past the first box.
    if (c.first) svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("22222")}));
    svc.answer(insert.arg(session.HostName), oneRow({"Err", "NoiDung"}, {num(0), txt("")}));
    // OK without editing answers the initial text.
    dialogs.answerInput(c.first ? c.first : QString("Cảnh báo: Học phần đã ĐẠT!!"));
    if (c.first) dialogs.answerInput(c.second);
    w->Add->click();
    const auto boxes = dialogs.texts(ScriptedDialogs::Kind::InputBox);
    EXPECT_EQ(boxes[0], "Phải nhập đúng Mã Code = 11111");
    if (c.first) {
      EXPECT_EQ(boxes[1], "Hãy nhập Mã Code: 22222");
    }
    EXPECT_EQ(svc.countStatement(insert.arg(session.HostName)), c.sentAdd ? 1 : 0);
    EXPECT_EQ(dialogs.messages(), c.sentAdd ? QStringList{} : QStringList{"Mã Code nhập vào không đúng!"});
    w.reset();
  }
}

// Each failing step surfaces as one error prefixed "Cuối: ". Statements are named up to the
// procedure, the code fetch by its SELECT without its alias, and the list reloads as "Refresh".
// The drop cases rely on the constructor's open row 1 for Del.
TEST_F(RegistrationTabTest, FailuresNameTheirStep) {
  struct Case {
    const char* name;
    std::function<void(RegistrationTabTest&)> script;
    bool drop;
    QString error;
  } cases[] = {
      {"add statement",
       [](RegistrationTabTest& t) { t.svc.failOnPrefix("Exec SP_Insert_LopHP_SV ", "Hết thời gian chờ"); }, false,
       "Cuối: Exec SP_Insert_LopHP_SV: Hết thời gian chờ"},
      {"add code", [](RegistrationTabTest& t) { t.svc.failOn(kCode5, "Mất kết nối"); }, false,
       "Cuối: Select left(newID(),5): Mất kết nối"},
      {"add refresh", [](RegistrationTabTest& t) { t.svc.failOn(kRegistered, "Lỗi FC_KQDK"); }, false,
       "Cuối: Refresh: Lỗi FC_KQDK"},
      {"drop statement", [](RegistrationTabTest& t) { t.svc.failOnPrefix("Exec SP_Del_LopHP_SV ", "Từ chối"); },
       true, "Cuối: Exec SP_Del_LopHP_SV: Từ chối"},
      {"drop refresh", [](RegistrationTabTest& t) { t.svc.failOn(kRecord, "Lỗi"); }, true, "Cuối: Refresh: Lỗi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signInAs();
    svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
    svc.answer(kInsertMAT1.arg(session.HostName), oneRow({"Err", "NoiDung"}, {num(0), txt("")}));
    // Any drop arguments succeed, so only the scripted failure can stop a drop.
    svc.answerPrefix("Exec SP_Del_LopHP_SV ", oneRow({"Err"}, {num(0)}));
    dialogs.clear();
    dialogs.answerInput(QString("A1B2C"));
    c.script(*this);
    (c.drop ? w->Del : w->Add)->click();
    EXPECT_EQ(errors(), QStringList{c.error});
    // Failures stay on `svc` across `w.reset()` and would otherwise break the next case's sign-in.
    svc.clearFailures();
    w.reset();
  }
}

// On the passed-course path a failing code fetch reports its step once, without the "Cuối: "
// prefix.
TEST_F(RegistrationTabTest, AFailedPassedCourseCodeIsNotWrappedTwice) {
  record(3, 3.0, 10);
  signInAs();
  session.TChuongTrinh.setRecNo(2);
  svc.failOn(kCode5, "Mất kết nối");
  dialogs.clear();
  w->Add->click();
  EXPECT_EQ(errors(), QStringList{"Select left(newID(),5): Mất kết nối"});
}

// A failing add check names the procedure, leaves LThem empty and Add off, and the sections stay
// open.
TEST_F(RegistrationTabTest, AFailedAddCheckIsShownAndOffersNothing) {
  signInAs();
  svc.failOn(kCheckMAT1, "Không tìm thấy lớp");
  // Reloading the programme: the failure is shown, the reload still ends.
  w->Load->click();
  EXPECT_EQ(errors(), QStringList{"Exec SP_HocPhanDK: Không tìm thấy lớp"});
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_EQ(lThem(), "");
  EXPECT_TRUE(tab->TLopHocPhan.Active());
}

// The floor is checked before any code is fetched. At TBCTL 1.9, TCDK 2 is refused and 3 passes;
// at 2.0, 4 is refused and 5 passes. A passing case fetches the code, and the cancelled box then
// reports a wrong code.
TEST_F(RegistrationTabTest, TheCreditFloorStopsADropBeforeAnyCode) {
  struct Case {
    double tbctl, tcdk;
    bool refused;
  } cases[] = {{1.9, 2, true}, {1.9, 3, false}, {2.0, 4, true}, {2.0, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tbctl << " " << c.tcdk);
    record(1, c.tbctl, c.tcdk);
    signInAs();
    svc.clearCalls();
    svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("C0DE5")}));
    dialogs.answerInput(std::nullopt);
    w->Del->click();
    if (c.refused) {
      EXPECT_EQ(dialogs.messages(),
                QStringList{"Không thể xóa học phần vì số tín chỉ còn lại dưới mức quy định!"});
      EXPECT_TRUE(sent().isEmpty());
    } else {
      EXPECT_EQ(dialogs.messages(), QStringList{"Mã Code nhập vào không đúng!"});
      EXPECT_EQ(sent(), QStringList{"Open: " + kCode5});
    }
    w.reset();
  }
}

// The locked row is dropped by KeHoachID 901, not by section name.
TEST_F(RegistrationTabTest, DroppingTheLastRowRestsOnTheFirst) {
  signInAs();
  session.TKQDK.setRecNo(2);
  svc.clearCalls();
  // The server lets the locked row go too (its rules decide); the list
  // comes back one row shorter.
  registered({{"ENG101.1", "ENG101", 1, 900}});
  const QString drop = QStringLiteral("Exec SP_Del_LopHP_SV '21001234',901,'%1'").arg(session.HostName);
  svc.answer(drop, oneRow({"Err"}, {num(0)}));
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("D3L01")}));
  dialogs.answerInput(QString("D3L01"));
  // Row 2 is locked, so Del is enabled by hand to let the click through.
  w->Del->setEnabled(true);
  w->Del->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
  // The waiting lists reload with the registered list: a drop may have
  // promoted someone.
  EXPECT_EQ(sent(), (QStringList{"Open: " + kCode5, "Open: " + drop, "Open: " + kRegistered, "Open: " + kWaiting,
                                 "Open: " + kRecord}));
  // With one row left after the refresh, the cursor rests on row 1.
  EXPECT_EQ(session.TKQDK.RecNo(), 1);
  EXPECT_TRUE(w->Del->isEnabled());

  // Nothing left: nothing to drop.
  registered({});
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("D3L02")}));
  dialogs.answerInput(QString("D3L02"));
  svc.answerPrefix("Exec SP_Del_LopHP_SV ", oneRow({"Err"}, {num(0)}));
  w->Del->click();
  EXPECT_EQ(session.TKQDK.RecNo(), 0);
  EXPECT_FALSE(w->Del->isEnabled());
}

// Column 6 is headed "CVHT". Model row 1 (INF101, state 2) shows a checked box and row 0 an
// unchecked one.
TEST_F(RegistrationTabTest, GridsAndPanel) {
  signInAs();
  // The adviser's approval is a check box.
  DataGrid* g = tab->DBGrid1;
  const int duyet = 6;
  ASSERT_EQ(g->model()->headerData(duyet, Qt::Horizontal).toString(), "CVHT");
  const CellPaint approved = g->cellPaint(g->model()->index(1, duyet), {});
  const CellPaint pending = g->cellPaint(g->model()->index(0, duyet), {});
  EXPECT_TRUE(approved.checkBox && approved.checked);
  EXPECT_TRUE(pending.checkBox && !pending.checked);
  // Striping and the programme colours reach the grids.
  EXPECT_EQ(pending.background, QColor(192, 220, 192));
  EXPECT_EQ(g->cellPaint(g->model()->index(1, 1), {}).background, std::nullopt);
  EXPECT_EQ(tab->DBGrid7->cellPaint(tab->DBGrid7->model()->index(0, 1), {}).background, QColor(255, 255, 0));
  EXPECT_EQ(tab->DBGrid7->cellPaint(tab->DBGrid7->model()->index(1, 1), {true, false}).background,
            QColor(128, 128, 128));

  // A 501-pixel panel is split 250 to LoiBot and 251 to LoiThem, so the odd pixel goes to LoiThem.
  tab->PanelLoi->resize(501, 60);
  QResizeEvent resize(QSize(501, 60), QSize());
  QCoreApplication::sendEvent(tab->PanelLoi, &resize);
  EXPECT_EQ(w->LoiBot->width(), 250);
  EXPECT_EQ(w->LoiThem->width(), 251);
}

// The header takes HocKyDangKy 1 and NamHocDangKy 2023 with NamHocDangKy2 2024 to give
// "2023-2024". The date columns ending in S and 1S are shown as the text they hold. No sign-in is
// needed.
TEST_F(RegistrationTabTest, HeaderShowsTheRegistrationTerm) {
  svc.answer(QStringLiteral("select * from FC_HeThong()"),
             oneRow({"HocKy", "NamHoc1", "ThoiGianToiDa", "ThiHocKy", "ThiNamHoc", "BatDauDangKy", "KetThucDangKy",
                     "BatDauDKThiLai", "KetThucDKThiLai", "HocKyDangKy", "NamHocDangKy", "NamHocDangKy2",
                     "BatDauDangKyS", "KetThucDangKy1S", "BatDauDangKy1S", "KetThucDangKyS"},
                    {num(1), num(2023), num(30), txt("2"), txt("2022"), dt(2023, 8, 1), dt(2023, 8, 20),
                     dt(2023, 9, 1), dt(2023, 9, 10), num(1), num(2023), num(2024), txt("01/08/2023"),
                     txt("15/08/2023"), txt("16/08/2023"), txt("20/08/2023")}));
  start();
  tab = w->findChild<RegistrationTab*>();
  EXPECT_EQ(tab->LHocKyDangKy->text(), "Đăng ký học phần Học kỳ: 1  Năm học: 2023-2024");
  EXPECT_EQ(tab->LDangKySom->text(), "Đăng ký Sớm và Bình thường từ ngày:  01/08/2023  Đến ngày: 15/08/2023");
  EXPECT_EQ(tab->LDangKyMuon->text(),
            "Đăng ký Muộn từ ngày: 16/08/2023  Đến ngày: 20/08/2023  (Chỉ cho phép THÊM↓hoặc BỚT↑ lớp học phần "
            "chưa học)");
}

TEST_F(RegistrationTabTest, ATermChangeTouchesOnlyTheResults) {
  signInAs();
  svc.answerPrefix("Select * From FC_SVDK_KetQua(", makeResult({"TenLopHP", "Diem"}));
  svc.clearCalls();
  // Moving from term 1 to 2 of 2023 reopens only the timetable and the results, and leaves Add as
  // it was.
  w->HocKyNext->click();
  EXPECT_EQ(sent(), (QStringList{"Open: Select * from TKBTuan_Nam (2,2023) order by TuanID",
                                 "Open: Select * From FC_SVDK_KetQua('21001234',2,2023)"}));
  EXPECT_TRUE(w->Add->isEnabled());
}

TEST_F(RegistrationTabTest, WhileReadOnlyThemAndBotDoNothing) {
  signInAs();
  ASSERT_TRUE(w->Add->isEnabled());
  ASSERT_TRUE(w->Del->isEnabled());
  // As a changed password or a failed re-sign-in leaves it, buttons still
  // lit on an older screen.
  session.ReadOnly = true;
  svc.clearCalls();
  emit w->Add->clicked();
  emit w->Del->clicked();
  EXPECT_TRUE(sent().isEmpty()) << sent().join("\n").toStdString();
  EXPECT_TRUE(dialogs.shown().empty());

  // A sign-in that finds nobody takes the offer back at once.
  session.ReadOnly = false;
  w->Add->setEnabled(true);
  // An unknown code at sign-in turns both buttons off, even though Add was enabled by hand just
  // before.
  signIn("21009999", "05/09/2004", "x");
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_FALSE(w->Del->isEnabled());
}

// An empty registered list shows the open-row text " ", yet Del stays off because there is no row
// to drop.
TEST_F(RegistrationTabTest, AnEmptyRegisteredListReadsAsAnOpenRow) {
  registered({{"INF101.1", "INF101", 2, 901}});
  signInAs();
  EXPECT_EQ(w->LBot->text(), "Lớp học phần đã Khóa hoặc VIP");
  registered({});
  signInAs();
  EXPECT_EQ(w->LBot->text(), " ");
  EXPECT_FALSE(w->Del->isEnabled());
}

TEST_F(RegistrationTabTest, ASignInClearsThePreviousStudentsListsWhateverItComesTo) {
  struct Case {
    const char* name;
    QString code, password;
    // Refusing the majors makes the wrong-password case report exactly one error.
    bool refuseMajors;  // as the server does before a verified password
  } cases[] = {{"unknown code", "21009999", "x", false}, {"wrong password, majors refused", kCode, "sai", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signInAs();
    ASSERT_TRUE(tab->TLopHocPhan.Active());
    ASSERT_EQ(tab->DBGrid1->model()->rowCount(), 2);
    if (c.refuseMajors) svc.failOn(kMajors, "Chưa đăng nhập");
    signIn(c.code, "05/09/2004", c.password);
    svc.clearFailures();
    EXPECT_EQ(errors().size(), c.refuseMajors ? 1 : 0);
    EXPECT_EQ(tab->DBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(tab->DBGrid8->model()->rowCount(), 0);
    EXPECT_EQ(w->Nganh->count(), 0);
    EXPECT_FALSE(w->Load->isVisibleTo(w.get()));
    // Every list tied to the previous student is closed, whatever the new sign-in came to.
    for (RemoteDataset* ds : {&session.THocPhan, &session.TNganh, &session.TKQDK, &session.TKetQua,
                              &session.TDKThiLai, &tab->TLopHocPhan})
      EXPECT_FALSE(ds->Active()) << ds->name().toStdString();
    // A typed password loads the programme of the student found, no other.
    if (!c.refuseMajors) {
      EXPECT_FALSE(session.TChuongTrinh.Active());
    }
    w.reset();
  }
}

// Three majors in two columns fill column by column, giving two rows in the first column and one
// in the second. The first major starts checked.
TEST_F(RegistrationTabTest, MajorsAreATwoColumnRadioGroup) {
  svc.answer(kMajors, makeResult({"MaNganh", "TenNganh", "FileCTDT"},
                                 {{txt("7480201"), txt("Công nghệ thông tin"), Value::null()},
                                  {txt("7340101"), txt("Quản trị kinh doanh"), Value::null()},
                                  {txt("7340301"), txt("Kế toán"), Value::null()}}));
  signInAs();
  RadioGroup* g = w->Nganh;
  EXPECT_EQ(g->title(), "Ngành học");
  EXPECT_EQ(g->columns(), 2);
  ASSERT_EQ(g->count(), 3);
  EXPECT_TRUE(g->item(0)->isChecked());
  EXPECT_TRUE(g->item(2)->isVisibleTo(w.get()));
  // Filled column by column: two in the first, one in the second.
  auto* grid = qobject_cast<QGridLayout*>(g->layout());
  ASSERT_NE(grid, nullptr);
  const auto cell = [&](int i) {
    int row, col, rs, cs;
    grid->getItemPosition(grid->indexOf(g->item(i)), &row, &col, &rs, &cs);
    return std::pair{row, col};
  };
  EXPECT_EQ(cell(0), (std::pair{0, 0}));
  EXPECT_EQ(cell(1), (std::pair{1, 0}));
  EXPECT_EQ(cell(2), (std::pair{0, 1}));
  svc.clearCalls();
  // The third major reloads the programme with suffix 2.
  g->item(2)->click();
  ASSERT_FALSE(sent().isEmpty());
  EXPECT_EQ(sent()[0], "Open: Exec SP_MaSV_CTDT '21001234',2");
}


// Waiting lists: a full section is offered to wait for (also after an add
// the section filled up under), the list shows place, state and reason, and
// a waiting row may be left.
const QString kWaitCheckMAT3 = "Exec SP_HocPhanCho '21001234','MAT101.3'";
// The join statement for the full section MAT101.3; `%1` takes `session.HostName`.
const QString kJoinMAT3 = "Exec SP_Insert_Cho_LopHP_SV '21001234','MAT101.3','%1'";

// Each tuple is section, place, state and reason. Place 0 becomes a null ViTri, state 0 gets the
// waiting name, and an empty reason becomes null. `i` has already been incremented when KeHoachID
// is built, so row 1 gets 32 and row 2 gets 33.
ResultSet waitingRows(std::vector<std::tuple<const char*, int, int, const char*>> rows) {
  std::vector<Row> out;
  int i = 1;
  for (const auto& [section, place, state, reason] : rows)
    out.push_back({num(i++), txt(section), txt("Giải tích (3)"), place > 0 ? num(place) : Value::null(), num(state),
                   txt(state == 0 ? "Đang chờ" : "Đã đăng ký"), *reason ? txt(reason) : Value::null(), num(30 + i)});
  return makeResult({"TT", "TenLopHP", "TenHPS", "ViTri", "TrangThai", "TenTrangThai", "LyDo", "KeHoachID"},
                    std::move(out));
}

// Only the full open section enables Cho. On it, Add is refused with the status text.
TEST_F(RegistrationTabTest, AFullSectionIsOfferedToWaitWithThePlaceInLine) {
  signInAs();
  // Open with seats, closed, full: only the full one is offered.
  for (auto [row, offered] : std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, true}}) {
    tab->TLopHocPhan.setRecNo(row);
    EXPECT_EQ(tab->Cho->isEnabled(), offered) << row;
  }
  EXPECT_EQ(lThem(), "Trạng thái không cho phép!");
  EXPECT_FALSE(w->Add->isEnabled());

  svc.clearCalls();
  // A join sends the wait check, the code, the join and a waiting-list reload, with no registered
  // or record refresh. The join's NoiDung is shown even with Err 0.
  svc.answer(kWaitCheckMAT3, oneRow({"Error", "NoiDung", "ViTri"}, {num(0), txt(""), num(4)}));
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("C0DE5")}));
  svc.answer(kJoinMAT3.arg(session.HostName),
             oneRow({"Err", "NoiDung", "ViTri"}, {num(0), txt("Đã vào danh sách chờ lớp học phần MAT101.3, thứ tự 4."), num(4)}));
  svc.answer(kWaiting, waitingRows({{"MAT101.3", 4, 0, ""}}));
  dialogs.answerInput(QString("C0DE5"));
  tab->Cho->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
  EXPECT_EQ(sent(), (QStringList{"Open: " + kWaitCheckMAT3, "Open: " + kCode5,
                                 "Open: " + kJoinMAT3.arg(session.HostName), "Open: " + kWaiting}));
  const auto boxes = dialogs.shown();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Lớp học phần MAT101.3 đã đủ số lượng! Đăng ký chờ ???");
  EXPECT_TRUE(boxes[0].text.startsWith("Bạn sẽ đứng thứ 4 trong danh sách chờ. Khi có chỗ trống, hệ thống tự động "
                                       "đăng ký lớp học phần cho bạn"));
  EXPECT_TRUE(boxes[0].text.endsWith("Hãy nhập Mã Code: C0DE5"));
  EXPECT_EQ(dialogs.messages(), QStringList{"Đã vào danh sách chờ lớp học phần MAT101.3, thứ tự 4."});
  // The reloaded waiting row has state 0, so "Rời" becomes available.
  EXPECT_EQ(tab->TDSCho.FieldByName("ViTri").AsInteger(), 4);
  EXPECT_TRUE(tab->RoiCho->isEnabled());

  // Any other rule refusing: its reason, no code, nothing joined.
  svc.clearCalls();
  dialogs.clear();
  // Error 11 from the wait check shows its reason, asks for no code and joins nothing; the waiting
  // list is still reopened.
  svc.answer(kWaitCheckMAT3, oneRow({"Error", "NoiDung", "ViTri"}, {num(11), txt("Trùng lịch học với lớp học phần X!"), num(0)}));
  tab->Cho->click();
  EXPECT_EQ(sent(), (QStringList{"Open: " + kWaitCheckMAT3, "Open: " + kWaiting}));
  EXPECT_EQ(dialogs.messages(), QStringList{"Trùng lịch học với lớp học phần X!"});
}

// An add refused with Err 5 turns into the waiting offer: the check, a second code and the join,
// then the usual refresh. A refusal with Err 11 only shows its text.
TEST_F(RegistrationTabTest, AnAddRefusedForAFullSectionOffersToWait) {
  signInAs();
  svc.clearCalls();
  const QString check = "Exec SP_HocPhanCho '21001234','MAT101.1'";
  const QString join = "Exec SP_Insert_Cho_LopHP_SV '21001234','MAT101.1','%1'";
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("D3E4F")}));
  svc.answer(kInsertMAT1.arg(session.HostName),
             oneRow({"Err", "NoiDung"}, {num(5), txt("Lớp học phần MAT101.1 đã đủ số lượng!")}));
  svc.answer(check, oneRow({"Error", "NoiDung", "ViTri"}, {num(0), txt(""), num(1)}));
  svc.answer(join.arg(session.HostName), oneRow({"Err", "NoiDung", "ViTri"}, {num(0), txt("Đã vào, thứ tự 1."), num(1)}));
  dialogs.answerInput(QString("A1B2C"));
  dialogs.answerInput(QString("D3E4F"));
  w->Add->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
  // One question in place of the refusal: the section is full, the place.
  const QStringList captions{dialogs.shown()[0].caption, dialogs.shown()[1].caption};
  EXPECT_EQ(captions, (QStringList{"Thật sự cần Thêm ???", "Lớp học phần MAT101.1 đã đủ số lượng! Đăng ký chờ ???"}));
  EXPECT_TRUE(dialogs.shown()[1].text.startsWith("Bạn sẽ đứng thứ 1 trong danh sách chờ."));
  EXPECT_EQ(dialogs.messages(), QStringList{"Đã vào, thứ tự 1."});
  EXPECT_EQ(sent(), (QStringList{"Open: " + kCode5, "Open: " + kInsertMAT1.arg(session.HostName), "Open: " + check,
                                 "Open: " + kCode5, "Open: " + join.arg(session.HostName), "Open: " + kRegistered,
                                 "Open: " + kWaiting, "Open: " + kRecord}));
  EXPECT_FALSE(w->Add->isEnabled());

  // Another refusal of the add offers nothing.
  reselectFirstSection();
  ASSERT_TRUE(w->Add->isEnabled());
  svc.clearCalls();
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
  svc.answer(kInsertMAT1.arg(session.HostName), oneRow({"Err", "NoiDung"}, {num(11), txt("Trùng lịch học!")}));
  dialogs.answerInput(QString("A1B2C"));
  w->Add->click();
  EXPECT_EQ(dialogs.messages(), QStringList{"Trùng lịch học!"});
  EXPECT_EQ(svc.countStatement(check), 0);
}

// Whatever the offer after a full section comes to, the add ends as every
// add does: the lists refreshed and "Thêm" off; the offer speaks once, in
// place of the refusal, and a failure of it is its own.
TEST_F(RegistrationTabTest, TheOfferAfterAFullSectionNeverSkipsTheRefreshAndSpeaksOnce) {
  const QString full = "Lớp học phần MAT101.1 đã đủ số lượng (40/40)!";
  const QString check = "Exec SP_HocPhanCho '21001234','MAT101.1'";
  const QString join = "Exec SP_Insert_Cho_LopHP_SV '21001234','MAT101.1','%1'";
  using T = RegistrationTabTest;
  // Scripts an offer: the wait check gives place 3, and the offer's code is D3E4F.
  const auto offered = [check](T& t) {
    t.svc.answer(check, oneRow({"Error", "NoiDung", "ViTri"}, {num(0), txt(""), num(3)}));
    t.svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("D3E4F")}));
  };
  struct Case {
    const char* name;
    std::function<void(T&)> script;
    // The outer optional is absent when the offer's box is never shown; an empty inner optional
    // cancels the box.
    std::optional<std::optional<QString>> typed;  // in the offer's box, when it is shown
    QStringList messages;
    QStringList errors;
  } cases[] = {
      {"declined", offered, std::optional<QString>{}, {}, {}},
      {"wrong code", offered, QString("x"), {"Mã Code nhập vào không đúng!"}, {}},
      {"the check refuses",
       [check](T& t) {
         t.svc.answer(check, oneRow({"Error", "NoiDung", "ViTri"},
                                    {num(21), txt("Bạn đã có trong danh sách chờ lớp học phần MAT101.1 (thứ 2)!"), num(2)}));
       },
       std::nullopt, {"Bạn đã có trong danh sách chờ lớp học phần MAT101.1 (thứ 2)!"}, {}},
      {"the check fails", [check](T& t) { t.svc.failOn(check, "Mất kết nối"); }, std::nullopt, {full},
       {"Đăng ký chờ: Exec SP_HocPhanCho: Mất kết nối"}},
      {"joining fails",
       [&](T& t) {
         offered(t);
         t.svc.failOn(join.arg(t.session.HostName), "Hết thời gian chờ");
       },
       QString("D3E4F"), {}, {"Đăng ký chờ: Exec SP_Insert_Cho_LopHP_SV: Hết thời gian chờ"}},
      {"its code fails",
       [check](T& t) {
         t.svc.answer(check, oneRow({"Error", "NoiDung", "ViTri"}, {num(0), txt(""), num(3)}));
         // The add's own code comes from the once-only answer queued before this script runs. Only
         // the offer's fetch reaches this throwing handler.
         t.svc.answer(kCode5, [](const QString&) -> ResultSet {
           throw DataError(QStringLiteral("Mất kết nối"), DataError::Kind::Server);
         });
       },
       std::nullopt, {full}, {"Đăng ký chờ: Select left(newID(),5): Mất kết nối"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signInAs();
    ASSERT_TRUE(w->Add->isEnabled());
    svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
    svc.answer(kInsertMAT1.arg(session.HostName), oneRow({"Err", "NoiDung"}, {num(5), Value::text(full.toStdString())}));
    c.script(*this);
    dialogs.answerInput(QString("A1B2C"));
    if (c.typed) dialogs.answerInput(*c.typed);
    w->Add->click();
    svc.clearFailures();
    // Two input boxes appear only when the offer got as far as its own code.
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::InputBox).size(), c.typed ? 2 : 1);
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(errors(), c.errors);
    const QStringList s = sent();
    ASSERT_GE(s.size(), 3);
    // Whatever happened, the last three statements are the usual refresh.
    EXPECT_EQ(s.mid(s.size() - 3), (QStringList{"Open: " + kRegistered, "Open: " + kWaiting, "Open: " + kRecord}));
    EXPECT_FALSE(w->Add->isEnabled());
    const bool joined = c.typed && *c.typed == QString("D3E4F");
    EXPECT_EQ(svc.countStatement(join.arg(session.HostName)), joined ? 1 : 0);
    w.reset();
  }
}

// "Đăng ký chờ" was offered to the student signed in: it goes with them.
TEST_F(RegistrationTabTest, WaitingIsOfferedOnlyWhileTheSignInLasts) {
  // Lets the password change succeed, which leaves the session read-only.
  svc.answerPrefix("Exec USP_PassSV_Reset @Loai=2,", oneRow({"Err", "NoiDung"}, {num(0), txt("Đổi mật khẩu thành công!")}));
  struct Case {
    const char* name;
    std::function<void(RegistrationTabTest&)> change;
  } cases[] = {
      {"another student", [](RegistrationTabTest& t) { t.signIn("21009999", "05/09/2004", "x"); }},
      {"a wrong password", [](RegistrationTabTest& t) { t.signIn(kCode, "05/09/2004", "sai"); }},
      {"the password changed",
       [](RegistrationTabTest& t) {
         t.w->DoiMatKhau->click();
         TFSVPass* p = t.w->FSVPass;
         ASSERT_NE(p, nullptr);
         p->OldPass->setText("Abc@12345");
         p->NewPass1->setText("Moi@2026x");
         p->NewPass2->setText("Moi@2026x");
         p->OKBtn->click();
         ASSERT_TRUE(t.session.ReadOnly);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signInAs();
    tab->TLopHocPhan.setRecNo(3);
    // Row 3 is the full MAT101.3, offered to the student who just signed in.
    ASSERT_TRUE(tab->Cho->isEnabled());
    c.change(*this);
    EXPECT_FALSE(tab->Cho->isEnabled());
    // Pressed anyway, it sends nothing.
    svc.clearCalls();
    tab->Cho->click();
    // After the change, a click on Cho sends no wait check.
    EXPECT_EQ(svc.countStatement("Exec SP_HocPhanCho '21001234','MAT101.3'"), 0);
    w.reset();
  }
}

TEST_F(RegistrationTabTest, WaitingIsNotOfferedForACourseRegisteredAlready) {
  // MAT101 held in another section: its full section offers neither.
  registered({{"MAT101.2", "MAT101", 1, 902}});
  signInAs();
  tab->TLopHocPhan.setRecNo(3);
  EXPECT_FALSE(tab->Cho->isEnabled());
  EXPECT_FALSE(w->Add->isEnabled());
  // Another course's full section is offered.
  registered({{"PHY101.1", "PHY101", 1, 903}});
  // Reopening the registered list picks up the PHY101 answer. Moving the sections to row 1 and
  // back to row 3 re-judges Cho.
  session.TKQDK.Close();
  session.TKQDK.Open();
  tab->TLopHocPhan.setRecNo(1);
  tab->TLopHocPhan.setRecNo(3);
  EXPECT_TRUE(tab->Cho->isEnabled());
}

TEST_F(RegistrationTabTest, AWaitingRowMayBeLeftAPromotedOneNot) {
  // Row 1 is waiting (state 0) with a reason and can be left. Row 2 was promoted (state 1) and
  // cannot.
  svc.answer(kWaiting, waitingRows({{"MAT101.3", 1, 0, "Sinh viên còn nợ học phí các học kỳ trước!"},
                                    {"PHY101.2", 0, 1, ""}}));
  signInAs();
  ASSERT_EQ(tab->TDSCho.RecordCount(), 2);
  EXPECT_EQ(tab->TDSCho.FieldByName("LyDo").AsString(), "Sinh viên còn nợ học phí các học kỳ trước!");
  EXPECT_TRUE(tab->RoiCho->isEnabled());
  tab->TDSCho.setRecNo(2);
  EXPECT_FALSE(tab->RoiCho->isEnabled());
  tab->TDSCho.setRecNo(1);

  svc.clearCalls();
  // Row 1's KeHoachID is 32 from `waitingRows`.
  const QString leave = "Exec SP_Del_Cho_LopHP_SV '21001234',32,'%1'";
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
  svc.answer(leave.arg(session.HostName), oneRow({"Err", "NoiDung"}, {num(0), txt("Đã rời danh sách chờ.")}));
  svc.answer(kWaiting, waitingRows({{"PHY101.2", 0, 1, ""}}));
  dialogs.answerInput(QString("A1B2C"));
  tab->RoiCho->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
  EXPECT_EQ(dialogs.shown().at(0).caption, "Thật sự cần Rời danh sách chờ ???");
  EXPECT_EQ(sent(), (QStringList{"Open: " + kCode5, "Open: " + leave.arg(session.HostName), "Open: " + kWaiting}));
  EXPECT_TRUE(dialogs.messages().isEmpty());
  // After leaving, only the promoted row remains, so "Rời" goes off.
  EXPECT_FALSE(tab->RoiCho->isEnabled());

  // A wrong code leaves nothing.
  svc.clearCalls();
  svc.answer(kWaiting, waitingRows({{"MAT101.3", 1, 0, ""}}));
  // Reopening the registered list also reloads the waiting list, here with one waiting row, so
  // "Rời" has a row to leave.
  session.TKQDK.Close();
  session.TKQDK.Open();
  svc.clearCalls();
  svc.answerOnce(kCode5, oneRow({"KQ"}, {txt("A1B2C")}));
  // The lowercase code does not match, so only the code fetch is sent.
  dialogs.answerInput(QString("a1b2c"));
  tab->RoiCho->click();
  EXPECT_EQ(sent(), QStringList{"Open: " + kCode5});
}

}  // namespace
}  // namespace qzv::client::testing
