// Registration tab: local rules, grid colours, statements and the
// confirmation exchange.
#include <gtest/gtest.h>

#include "client/app/seams_doubles.h"
#include "client/data/data_error.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/registration/confirmation.h"
#include "client/registration/grid_colours.h"
#include "client/registration/rules.h"
#include "client/registration/statements.h"
#include "qt_print.h"

using namespace qzv::client;
using namespace qzv::client::registration;
using qzv::Value;
using qzv::ResultSet;

namespace {

// What the student reads, written out here: a changed text fails.
const QString kLockedText = QStringLiteral("Lớp học phần đã Khóa hoặc VIP");
const QString kPassedText = QStringLiteral("Học phần đã đạt!");
const QString kStateRefusedText = QStringLiteral("Trạng thái không cho phép!");


// sectionRefusal(diem, svLoai, trangThai, sl, slMax) returns a refusal text or nothing. The cases
// fix the order of checks. First, a mark of 5.5 or more refuses, unless svLoai is 3. Then a
// trangThai other than 1 refuses, and so does sl reaching slMax even when the section is open. 39
// of 40 passes.
TEST(RegistrationRules, SectionRefusalsInOrder) {
  struct Case {
    double diem;
    qint64 svLoai, trangThai, sl, slMax;
    std::optional<QString> reason;
  } cases[] = {
      {5.5, 1, 1, 0, 40, kPassedText},          // exactly 5.5 is a pass
      {5.49, 1, 1, 0, 40, std::nullopt},        // just below is not
      {8.0, 3, 1, 0, 40, std::nullopt},         // category 3 may take it again
      {8.0, 1, 0, 0, 40, kPassedText},          // the pass is said before the state
      {0, 1, 0, 0, 40, kStateRefusedText},      // closed section
      {0, 1, 2, 0, 40, kStateRefusedText},
      {0, 1, 1, 40, 40, kStateRefusedText},     // full although open
      {0, 1, 1, 41, 40, kStateRefusedText},
      {0, 1, 1, 39, 40, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diem);
    EXPECT_EQ(sectionRefusal(c.diem, c.svLoai, c.trangThai, c.sl, c.slMax), c.reason);
  }
}

// addVerdict pairs the server's code with its text. 0 accepts and drops the text, 99 accepts but
// keeps the text to show, and 1 and -1 refuse with the text.
TEST(RegistrationRules, ServerAddCheckVerdicts) {
  EXPECT_EQ(addVerdict(0, "ignored"), (AddVerdict{true, ""}));
  EXPECT_EQ(addVerdict(99, "Cảnh báo trùng lịch"), (AddVerdict{true, "Cảnh báo trùng lịch"}));
  EXPECT_EQ(addVerdict(1, "Hết chỗ"), (AddVerdict{false, "Hết chỗ"}));
  EXPECT_EQ(addVerdict(-1, "Lỗi"), (AddVerdict{false, "Lỗi"}));
}

// dropOffer(readOnly, window, state) returns whether dropping is enabled and what the label shows.
// States 0 and 1 enable it with a single blank as the label. States 2 and 3 disable it and show
// the locked text. A nullopt label is left as it is.
TEST(RegistrationRules, DropOfferFollowsStateAndWindow) {
  EXPECT_EQ(dropOffer(false, true, 0), (DropOffer{true, " "}));
  EXPECT_EQ(dropOffer(false, true, 1), (DropOffer{true, " "}));
  EXPECT_EQ(dropOffer(false, true, 2), (DropOffer{false, kLockedText}));
  EXPECT_EQ(dropOffer(false, true, 3), (DropOffer{false, kLockedText}));
  // Outside the window or read-only: disabled, the label keeps its text.
  EXPECT_EQ(dropOffer(false, false, 1), (DropOffer{false, std::nullopt}));
  EXPECT_EQ(dropOffer(true, true, 1), (DropOffer{false, std::nullopt}));
}

// In these cases waitOffered is true only when all of these hold: writable, inside the window,
// trangThai 1, sl at or over slMax, not passed unless svLoai is 3, and the course not already
// held. Each false case breaks one of them.
TEST(RegistrationRules, WaitingIsOfferedForAnOpenFullSectionOnly) {
  struct Case {
    bool readOnly, thoiGian;
    double diem;
    qint64 svLoai, trangThai, sl, slMax;
    bool held, offered;
  } cases[] = {
      {false, true, 0, 1, 1, 40, 40, false, true},   // full although open
      {false, true, 0, 1, 1, 41, 40, false, true},
      {false, true, 0, 1, 1, 39, 40, false, false},  // a seat: "Thêm" instead
      {false, true, 0, 1, 2, 40, 40, false, false},  // closed
      {false, true, 5.5, 1, 1, 40, 40, false, false},  // passed
      {false, true, 5.5, 3, 1, 40, 40, false, true},   // category 3 may take it again
      {false, true, 0, 1, 1, 40, 40, true, false},     // the course is registered already
      {false, true, 5.5, 3, 1, 40, 40, true, false},
      {true, true, 0, 1, 1, 40, 40, false, false},
      {false, false, 0, 1, 1, 40, 40, false, false},
  };
  // The streamed fields tell cases apart, since several differ in a single flag.
  for (const Case& c : cases)
    EXPECT_EQ(waitOffered(c.readOnly, c.thoiGian, c.diem, c.svLoai, c.trangThai, c.sl, c.slMax, c.held), c.offered)
        << c.readOnly << c.thoiGian << c.diem << c.svLoai << c.trangThai << c.sl << c.held;
  // offersWait is pinned only at 5 and 11. leaveOffered is true for false, false, 0, and setting
  // any one of the three turns it off.
  EXPECT_TRUE(offersWait(5));
  EXPECT_FALSE(offersWait(11));
  EXPECT_TRUE(leaveOffered(false, false, 0));
  EXPECT_FALSE(leaveOffered(false, false, 1));  // registered from the list
  EXPECT_FALSE(leaveOffered(false, true, 0));
  EXPECT_FALSE(leaveOffered(true, false, 0));
}

// The registered list holds a course when a row's MaHP begins with it, case
// counting (the rule of "Học phần đã đăng ký rồi!"); a closed list holds none.
TEST(RegistrationRules, ACourseHeldInTheRegisteredList) {
  // A dataset that was never opened holds no course, and asking it does not throw.
  ScriptedDataService svc;
  RemoteDataset list(&svc, "TKQDK");
  EXPECT_FALSE(holdsCourse(list, "MAT101"));
  svc.answer("kqdk", makeResult({"TenLopHP", "MaHP"}, {{Value::text("MAT101.2"), Value::text("MAT101")},
                                                      {Value::text("ENG102.1"), Value::text("ENG102")}}));
  list.setCommandText("kqdk");
  list.Open();
  // The cursor is put on row 2, so the check must scan every row, since MAT101 is on row 1. It
  // must also leave the cursor where it found it.
  list.setRecNo(2);
  for (const auto& [maHP, held] : std::vector<std::pair<QString, bool>>{
           {"MAT101", true}, {"ENG102", true}, {"mat101", false}, {"PHY101", false}, {"MAT1", true}})
    EXPECT_EQ(holdsCourse(list, maHP), held) << maHP.toStdString();
  EXPECT_EQ(list.RecNo(), 2);  // the list does not move
}

TEST(RegistrationRules, CreditFloor) {
  struct Case {
    double tbctl, tcdk;
    bool refused;
  } cases[] = {
      {1.9, 2, true}, {1.9, 3, false}, {1.9, 0, true}, {1.99, 2.5, false},
      {2.0, 4, true}, {2.0, 5, false}, {3.5, 4.5, false}, {0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tbctl << " " << c.tcdk);
    EXPECT_EQ(creditFloorRefuses(c.tbctl, c.tcdk), c.refused);
  }
}

// reasonWidths splits a panel width. The second box gets half, rounded down, and the first takes
// the rest, so a width of 1 leaves the second box at 0.
TEST(RegistrationRules, ReasonBoxesShareThePanel) {
  EXPECT_EQ(reasonWidths(600), std::pair(300, 300));
  EXPECT_EQ(reasonWidths(601), std::pair(301, 300));  // the drop box rounds down
  EXPECT_EQ(reasonWidths(1), std::pair(1, 0));
}

// programmeColour: a mark of 5.5 or more is grey even when just selected, so a passed course still
// shows as passed. Below that, KeHoachID 12 gives yellow. With KeHoachID 0, HocKy 3 gives money
// green and 4 gives aqua. Selection without focus removes yellow and aqua.
TEST(RegistrationGridColours, Programme) {
  const CellState normal{}, justSelected{true, false}, selectedFocused{true, true};
  struct Case {
    double diem;
    qint64 keHoachID, hocKy;
    CellState state;
    std::optional<Rgb> colour;
  } cases[] = {
      {5.5, 12, 1, justSelected, kGrey},  // passed stays grey when selected
      {5.5, 0, 2, normal, kGrey},
      {5.4, 12, 1, normal, kYellow},
      {5.4, 12, 1, justSelected, std::nullopt},
      {5.4, 12, 1, selectedFocused, kYellow},  // focused counts as not just selected
      {0, 0, 3, normal, kMoneyGreen},
      {0, 0, 4, normal, kAqua},
      {0, 0, 4, justSelected, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.diem << " " << c.keHoachID << " " << c.hocKy);
    EXPECT_EQ(programmeColour(c.diem, c.keHoachID, c.hocKy, c.state), c.colour);
  }
  // Read from a row; a NULL mark is no mark.
  const ResultSet rs = makeResult({"Diem", "KeHoachID", "HocKy"},
                                  {{Value::null(), Value::integer(0), Value::integer(1)},
                                   {Value::real(6), Value::integer(0), Value::integer(1)}});
  // The row overload reads Diem, KeHoachID and HocKy by name. A NULL Diem counts as no mark and
  // gives money green for HocKy 1, while a mark of 6 stays grey even when just selected.
  EXPECT_EQ(programmeColour(RecordView(&rs, 0), normal), kMoneyGreen);
  EXPECT_EQ(programmeColour(RecordView(&rs, 1), justSelected), kGrey);
  // The green is pinned to an exact RGB value, so any change of shade fails here.
  EXPECT_EQ(kMoneyGreen, (Rgb{192, 220, 192}));
}

// Rows 1 and 3 are striped and row 2 is not. On a striped row, only selection without focus
// removes the stripe.
TEST(RegistrationGridColours, StripedRows) {
  EXPECT_EQ(stripedColour(1, {}), kMoneyGreen);
  EXPECT_EQ(stripedColour(2, {}), std::nullopt);
  EXPECT_EQ(stripedColour(3, {true, false}), std::nullopt);
  EXPECT_EQ(stripedColour(3, {true, true}), kMoneyGreen);
}

// Codes go inside single quotes and numbers go bare, as with 4711 and the trailing 0 and 1. Each
// embedded quote is doubled, so X'1 reaches the procedure as the text X'1.
TEST(RegistrationStatements, QuoteTextValues) {
  EXPECT_EQ(sql::sections("INF101", "21001234", 1), "Exec SP_MaHP_KeHoachDK 'INF101','21001234',1");
  EXPECT_EQ(sql::addCheck("21001234", "INF101.1", 0), "Exec SP_HocPhanDK '21001234','INF101.1',0");
  EXPECT_EQ(sql::insertSection("21001234", "INF101.1", "PC-01"),
            "Exec SP_Insert_LopHP_SV '21001234','INF101.1','PC-01'");
  EXPECT_EQ(sql::deleteSection("21001234", 4711, "PC-01"), "Exec SP_Del_LopHP_SV '21001234',4711,'PC-01'");
  // A quote inside a value reaches the server as the text typed.
  EXPECT_EQ(sql::insertSection("21001234", "X'1", "O'Hara PC"),
            "Exec SP_Insert_LopHP_SV '21001234','X''1','O''Hara PC'");
}

// Each test scripts the code the server hands back and the text the dialog returns, then calls
// confirm with the dataset q.
struct ConfirmationTest : ::testing::Test {
  ScriptedDataService svc;
  ScriptedDialogs dialogs;
  RemoteDataset q{&svc, "Q"};

  // The statement text, including its trailing blank, is what confirm is expected to send.
  // answerOnce serves a single reply, so each confirmation needs its own call.
  void code(const char* kq) {
    svc.answerOnce("Select left(newID(),5) as KQ ", oneRow({"KQ"}, {Value::text(kq)}));
  }
};

// confirm fetches a five-character code, asks for it in an input dialog, and accepts only the same
// text. Wrong case, added blanks, an empty answer and a Cancel all fail.
TEST_F(ConfirmationTest, OnlyTheExactCodeConfirms) {
  struct Case {
    const char* name;
    std::optional<QString> typed;
    bool confirmed;
  } cases[] = {
      {"exact", QString("A1B2C"), true},
      {"lower case", QString("a1b2c"), false},
      {"leading blank", QString(" A1B2C"), false},
      {"trailing blank", QString("A1B2C "), false},
      {"cancel", std::nullopt, false},
      {"empty", QString(""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog and message records are cleared for each case, so the counts below describe that
    // case alone.
    dialogs.clear();
    code("A1B2C");
    dialogs.answerInput(c.typed);
    EXPECT_EQ(confirm(q, dialogs, kAdd), c.confirmed);
    // A refusal records the input dialog and then the message, which makes two entries. A
    // confirmation records only the dialog.
    ASSERT_EQ(dialogs.shown().size(), c.confirmed ? 1u : 2u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Thật sự cần Thêm ???");
    EXPECT_EQ(dialogs.shown()[0].text, "Hãy nhập Mã Code: A1B2C");
    EXPECT_EQ(dialogs.shown()[0].initial, "");
    EXPECT_EQ(dialogs.messages(), c.confirmed ? QStringList{} : QStringList{"Mã Code nhập vào không đúng!"});
  }
}

// A Cancel yields the dialog's initial text. For an added passed course that text is a warning,
// not a code, so it cannot match.
TEST_F(ConfirmationTest, CancelGivesTheInitialTextWhichNeverMatches) {
  code("9F3E1");
  dialogs.answerInput(std::nullopt);
  EXPECT_FALSE(confirm(q, dialogs, kAddPassedCourse));
  EXPECT_EQ(dialogs.shown()[0].caption, "Học phần đã đạt, Có thừa tiền để học lại ???");
  EXPECT_EQ(dialogs.shown()[0].text, "Phải nhập đúng Mã Code = 9F3E1");
  EXPECT_EQ(dialogs.shown()[0].initial, "Cảnh báo: Học phần đã ĐẠT!!");
}

// For the wait offer, a Cancel is a quiet decline with no message. A wrong or empty code is still
// answered with the message.
TEST_F(ConfirmationTest, TheWaitOfferIsDeclinedQuietlyButAWrongCodeIsTold) {
  const Confirmation wait = waitConfirmation("MAT101.3", 2);
  struct Case {
    const char* name;
    std::optional<QString> typed;
    QStringList said;
  } cases[] = {
      {"cancel", std::nullopt, {}},
      {"wrong code", QString("a1b2c"), {"Mã Code nhập vào không đúng!"}},
      {"empty", QString(""), {"Mã Code nhập vào không đúng!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    code("A1B2C");
    dialogs.answerInput(c.typed);
    EXPECT_FALSE(confirm(q, dialogs, wait));
    EXPECT_EQ(dialogs.messages(), c.said);
  }
  // The changes the student asked for still tell a Cancel.
  dialogs.clear();
  code("A1B2C");
  dialogs.answerInput(std::nullopt);
  // Unlike the wait offer, kLeaveWait reports a Cancel with the wrong-code message.
  EXPECT_FALSE(confirm(q, dialogs, kLeaveWait));
  EXPECT_EQ(dialogs.messages(), QStringList{"Mã Code nhập vào không đúng!"});
}

// The last field of a Confirmation sets the code length, 3 here, which shows in the statement
// sent. The caption, prompt and refusal text come from the same Confirmation. Only the code query
// goes to the server.
TEST_F(ConfirmationTest, ShortCodesAndTheirOwnTexts) {
  svc.answerOnce("Select left(newID(),3) as KQ ", oneRow({"KQ"}, {Value::text("7AB")}));
  dialogs.answerInput(QString("7AC"));
  Confirmation research{"Cap", "Hãy nhập nội dung: ", "", "Nội dung nhập vào không đúng!", 3};
  EXPECT_FALSE(confirm(q, dialogs, research));
  EXPECT_EQ(svc.statements(), QStringList{"Select left(newID(),3) as KQ "});
  EXPECT_EQ(dialogs.messages(), QStringList{"Nội dung nhập vào không đúng!"});
}

// The code query returns no row, so the code is empty, and typing nothing must still not match it.
TEST_F(ConfirmationTest, AnEmptyCodeNeverConfirms) {
  svc.answerOnce("Select left(newID(),5) as KQ ", makeResult({"KQ"}));
  dialogs.answerInput(QString(""));
  EXPECT_FALSE(confirm(q, dialogs, kDrop));
}

// When fetching the code fails, confirm throws a DataError whose text is the step, Select
// left(newID(),5), followed by the service's text. No dialog is opened.
TEST_F(ConfirmationTest, AFailedFetchNamesTheStepAndAsksNothing) {
  svc.failOn("Select left(newID(),5) as KQ ", "Mất kết nối");
  try {
    confirm(q, dialogs, kDrop);
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.text(), "Select left(newID(),5): Mất kết nối");
  }
  EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
