// The records tabs: the week the timetable opens on, choosing weeks and
// terms, the section timetable, the graduation check with its electives,
// clearing at a new sign-in, and the calendar export.
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include "../core/qt_print.h"
#include "client/data/gui/data_grid.h"
#include "client/records/gui/records_tabs.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

// The statements are matched exactly as text, so spacing and case here must match what the tabs
// send; %1 takes a TuanID, a KeHoachID or a group's Ma.
const QString kWeeks = "Select * from TKBTuan_Nam (1,2023) order by TuanID";
const QString kWeek = "Select * From FC_TKB_SV('21001234',1,2023,%1)";
const QString kSection =
    "Select ROW_NUMBER () over(order by TuanThu,Thu,Buoi) as TT, * From FC_TKB_GV(2023,1,'GV07') where KeHoachID=%1";
const QString kGraduation = "Select * From FC_XetTotNghiep_SV ('21001234')";
const QString kElectives = "Select * From  FC_XetTotNghiep_SV_TuChon ('21001234',%1)";

struct RecordsTabsTest : MainWindowTest {
  RecordsTabs* tab = nullptr;

  RecordsTabsTest() {
    // Any other week query, such as term 2's after HocKyNext, falls back to this prefix answer
    // with the same columns.
    svc.answerPrefix("Select * from TKBTuan_Nam (", makeResult({"TuanID", "Tuan0", "Thu2", "Thu8"}));
    // Weeks of term 1 of 2023: gone, in progress, coming, later.
    svc.answer(kWeeks,
               makeResult({"TuanID", "Tuan0", "Thu2", "Thu8"}, {{num(101), num(-1), dt(2023, 7, 31), dt(2023, 8, 6)},
                                                                {num(102), num(0), dt(2023, 8, 7), dt(2023, 8, 13)},
                                                                {num(103), num(1), dt(2023, 8, 14), dt(2023, 8, 20)},
                                                                {num(104), num(2), dt(2023, 8, 21), dt(2023, 8, 27)}}));
    // Each week answers with its own meeting, so a loaded KeHoachID reveals which week was
    // fetched: week 102 gives 1020, week 104 gives 1040.
    for (int id : {101, 102, 103, 104}) svc.answer(kWeek.arg(id), week(id));
    // Only plan 1020 has a section answer, which ties the section test to week 102 being the
    // loaded week.
    svc.answer(
        kSection.arg(1020),
        makeResult({"TT", "TenLop", "TenHP", "Thu", "Ngay", "TenBuoi", "Tiet", "Phong"},
                   {{num(1), txt("K47"), txt("Giải tích"), num(2), dt(2023, 8, 7), txt("Sáng"), num(3), txt("A101")}}));
    // Row 1 has Loai 1 and no electives; row 2's Ma 12 is the argument the elective query must
    // carry, and its TCDat 0 against TCCan 3 makes it the unmet row.
    svc.answer(kGraduation,
               makeResult({"ID", "Ma", "Ten", "Loai", "TCCan", "TCDat", "KQ"},
                          {{num(1), num(11), txt("Các học phần bắt buộc"), num(1), num(120), num(120), num(1)},
                           {num(2), num(12), txt("Tự chọn nhóm 1"), num(2), num(3), num(0), num(0)}}));
    svc.answer(kElectives.arg(12),
               makeResult({"ID", "Ma", "Ten", "Loai", "TCCan", "TCDat", "KQ"},
                          {{num(1), txt("CNTT311"), txt("Chuyên đề 1"), num(2), num(3), num(0), num(0)}}));
  }

  static Value monday(int id) {
    // Weeks are seven days apart from 31/07/2023, e.g. monday(103) is 31/07 plus 14 days,
    // 14/08/2023, matching its Thu2 in kWeeks.
    const QDate d = QDate(2023, 7, 31).addDays((id - 101) * 7);
    return dt(d.year(), d.month(), d.day());
  }
  // One meeting a week: the section of plan 10 x TuanID.
  static ResultSet week(int id) {
    return makeResult(
        {"TT", "KeHoachID", "TenHPS", "Thu", "Buois", "Ngays", "Tiet", "Phongs", "TenGV", "IDCB", "TietBD", "SoTiet"},
        {{num(1), num(id * 10), txt("Giải tích (40)"), num(2), txt("Sáng"), monday(id), txt("1-3"), txt("A101"),
          txt("Trần Bình"), txt("GV07"), num(1), num(3)}});
  }

  void signInAt(const QDate& day) {
    // The clock is set before start so the window computes its opening week from this day at
    // 09:00.
    clock.setNow(QDateTime(day, QTime(9, 0)));
    // A window is created only when none exists, so a test can reset `w` to get a fresh one for
    // another day.
    if (!w) start();
    tab = w->records;
    signIn(kCode, "05/09/2004", "Abc@12345");
    // Clearing here leaves only the statements caused after sign-in for the expectations.
    svc.clearCalls();
  }
  void enterTimetable() {
    // Passing through TabSheet3 first makes selecting TabSheet6 a real page change even when it
    // was already current.
    w->PageControl2->setCurrentWidget(w->TabSheet3);
    w->PageControl2->setCurrentWidget(w->TabSheet6);
  }
  QStringList weekStatements() const {
    QStringList out;
    // Only student-timetable statements are kept, so sign-in, term and result queries do not
    // disturb the comparison.
    for (const QString& s : svc.statements())
      if (s.startsWith("Select * From FC_TKB_SV(")) out << s;
    return out;
  }
};

TEST_F(RecordsTabsTest, TheTimetableOpensOnTheWeekInProgressOrAtAWeekendOnTheComingOne) {
  struct Case {
    QDate day;
    int tuanID;
    const char *from, *to;
  } cases[] = {
      {QDate(2023, 8, 9), 102, "07/08/2023", "13/08/2023"},   // Wednesday
      {QDate(2023, 8, 11), 102, "07/08/2023", "13/08/2023"},  // Friday
      {QDate(2023, 8, 12), 103, "14/08/2023", "20/08/2023"},  // Saturday
      {QDate(2023, 8, 13), 103, "14/08/2023", "20/08/2023"},  // Sunday
  };
  for (const Case& c : cases) {
    // A fresh window per case, since the opening week is chosen when the window starts.
    w.reset();
    signInAt(c.day);
    enterTimetable();
    // Exactly one week query is expected, so the tab loads only the chosen week and nothing else
    // on entry.
    EXPECT_EQ(svc.statements(), QStringList{kWeek.arg(c.tuanID)}) << c.day.toString().toStdString();
    EXPECT_EQ(tab->DBLookupComboBox4->currentText(), QString::number(c.tuanID));
    EXPECT_EQ(tab->LThu2->text(), c.from);
    EXPECT_EQ(tab->LThu8->text(), c.to);
    // Entering again reloads nothing.
    svc.clearCalls();
    enterTimetable();
    EXPECT_TRUE(svc.statements().isEmpty());
  }
}

TEST_F(RecordsTabsTest, BeforeSignInTheTimetableTabDoesNothing) {
  start();
  svc.clearCalls();
  // With no one signed in, switching to the tab must send no statement.
  w->PageControl2->setCurrentWidget(w->TabSheet6);
  EXPECT_TRUE(svc.statements().isEmpty());
  EXPECT_FALSE(w->records->TTKBSV.Active());
  // The week list of the browsed term is there all the same.
  EXPECT_EQ(w->records->TTKBTuan.RecordCount(), 4);
  EXPECT_EQ(w->records->DBLookupComboBox4->currentText(), "101");
}

TEST_F(RecordsTabsTest, AChosenWeekStaysAcrossATermChangeUntilAnotherIsChosen) {
  signInAt(QDate(2023, 8, 9));
  enterTimetable();
  // Index 3 is the fourth week, 104, whose Monday 21/08/2023 then appears in LThu2.
  emit tab->DBLookupComboBox4->activated(3);
  EXPECT_EQ(weekStatements(), (QStringList{kWeek.arg(102), kWeek.arg(104)}));
  EXPECT_EQ(tab->LThu2->text(), "21/08/2023");

  // The next term: weeks and results reload, the timetable does not.
  svc.answerPrefix("Select * From FC_SVDK_KetQua(", makeResult({"TenLopHP"}));
  svc.clearCalls();
  w->HocKyNext->click();
  enterTimetable();
  EXPECT_EQ(svc.statements(), (QStringList{"Select * from TKBTuan_Nam (2,2023) order by TuanID",
                                           "Select * From FC_SVDK_KetQua('21001234',2,2023)"}));
  // 1040 is week 104's plan, so the earlier choice survived the term change without a reload.
  EXPECT_EQ(tab->TTKBSV.FieldByName("KeHoachID").AsInteger(), 1040);
  EXPECT_EQ(tab->LHocKyTKB->text(), "Học kỳ: 2  Năm học: 2023-2024");
  // Back to the first term and its first week, chosen: now it reloads.
  w->HocKyPrior->click();
  svc.clearCalls();
  emit tab->DBLookupComboBox4->activated(0);
  EXPECT_EQ(svc.statements(), QStringList{kWeek.arg(101)});
}

TEST_F(RecordsTabsTest, TheSectionTimetableTakesTheYearFirstAndSwallowsFailures) {
  signInAt(QDate(2023, 8, 9));
  // Nothing loaded: nothing to ask.
  tab->BitBtn32->click();
  EXPECT_TRUE(svc.statements().isEmpty());
  enterTimetable();
  svc.clearCalls();
  tab->BitBtn32->click();
  // The KeHoachID comes from the loaded week 102's row, 1020; the section query puts the year
  // before the term, unlike the week query.
  EXPECT_EQ(svc.statements(), QStringList{kSection.arg(1020)});
  EXPECT_EQ(tab->TTKBGV.FieldByName("TenHP").AsString(), "Giải tích");

  svc.failOn(kSection.arg(1020), "Invalid column name 'TuanThu'.");
  tab->BitBtn32->click();
  // A failing section query closes the grid's dataset and reports no error.
  EXPECT_FALSE(tab->TTKBGV.Active());
  EXPECT_TRUE(errors().isEmpty());
}

TEST_F(RecordsTabsTest, TheWeekTimetableReportsItsFailures) {
  signInAt(QDate(2023, 8, 9));
  // Week 102 is the one the Wednesday opens on, so entering the tab hits this failure.
  svc.failOn(kWeek.arg(102), "Hết thời gian chờ.");
  enterTimetable();
  EXPECT_EQ(errors(), QStringList{"Hết thời gian chờ."});
  EXPECT_FALSE(tab->TTKBSV.Active());
}

TEST_F(RecordsTabsTest, GraduationCheckAndItsElectiveDrillDown) {
  start();
  tab = w->records;
  // The check stays disabled until someone signs in.
  EXPECT_FALSE(w->XetTotNghiep->isEnabled());
  EXPECT_EQ(w->XetTotNghiep->text(), "Xét điều kiện tốt nghiệp");
  signIn(kCode, "05/09/2004", "Abc@12345");
  ASSERT_TRUE(w->XetTotNghiep->isEnabled());
  svc.clearCalls();
  w->XetTotNghiep->click();
  // The first row is the required courses: no electives.
  EXPECT_EQ(svc.statements(), QStringList{kGraduation});
  EXPECT_TRUE(tab->GHPTC->isHidden());
  EXPECT_FALSE(tab->TKQSVHPTC.Active());
  // An elective group lists its courses by its Ma.
  tab->TKQSV.Next();
  EXPECT_EQ(svc.statements().last(), kElectives.arg(12));
  EXPECT_FALSE(tab->GHPTC->isHidden());
  EXPECT_EQ(tab->TKQSVHPTC.FieldByName("Ma").AsString(), "CNTT311");
  tab->TKQSV.Prior();
  EXPECT_TRUE(tab->GHPTC->isHidden());
  EXPECT_FALSE(tab->TKQSVHPTC.Active());

  // Unmet requirements are fuchsia until selected; met ones stripe sky blue.
  const QModelIndex unmet = tab->DBGrid6->model()->index(1, 2), met = tab->DBGrid6->model()->index(0, 2);
  EXPECT_EQ(tab->DBGrid6->cellPaint(unmet, {}).background, QColor(255, 0, 255));
  // With both state flags set, the cell has no background override.
  EXPECT_EQ(tab->DBGrid6->cellPaint(unmet, {true, true}).background, std::nullopt);
  EXPECT_EQ(tab->DBGrid6->cellPaint(met, {}).background, QColor(166, 202, 240));

  // Editing the code box disables the check until the next sign-in.
  w->EMaSV->setText("2100123");
  EXPECT_FALSE(w->XetTotNghiep->isEnabled());
  w->EMaSV->setText(kCode);
  EXPECT_FALSE(w->XetTotNghiep->isEnabled());
  signIn(kCode, "05/09/2004", "Abc@12345");
  EXPECT_TRUE(w->XetTotNghiep->isEnabled());
}

TEST_F(RecordsTabsTest, AGraduationRefusalIsShownAndLeavesTheGridsEmpty) {
  start();
  signIn(kCode, "05/09/2004", "Abc@12345");
  w->XetTotNghiep->click();
  tab = w->records;
  tab->TKQSV.Next();
  ASSERT_TRUE(tab->TKQSVHPTC.Active());
  // The second click fails after electives were loaded, which shows that a refusal also clears the
  // drill-down.
  svc.failOn(kGraduation, "Lỗi máy chủ");
  w->XetTotNghiep->click();
  EXPECT_EQ(errors(), QStringList{"Lỗi máy chủ"});
  EXPECT_FALSE(tab->TKQSV.Active());
  EXPECT_EQ(tab->DBGrid6->model()->rowCount(), 0);
  // The electives of the row no longer shown go with it.
  EXPECT_FALSE(tab->TKQSVHPTC.Active());
  EXPECT_TRUE(tab->GHPTC->isHidden());
}

TEST_F(RecordsTabsTest, ANewSignInClearsThePreviousStudentsRecords) {
  signInAt(QDate(2023, 8, 9));
  enterTimetable();
  tab->BitBtn32->click();
  w->XetTotNghiep->click();
  tab->TKQSV.Next();
  // Every result dataset is loaded first so the clearing below is observable.
  ASSERT_TRUE(tab->TTKBSV.Active() && tab->TTKBGV.Active() && tab->TKQSV.Active() && tab->TKQSVHPTC.Active());
  // Someone else at the same computer, with an unknown code.
  dialogs.clear();
  w->EMaSV->setText("21009999");
  // The sign-in with the unknown code still clears the previous student's datasets and grids.
  w->BOK->click();
  for (RemoteDataset* ds : {&tab->TTKBSV, &tab->TTKBGV, &tab->TKQSV, &tab->TKQSVHPTC, &session.TKetQua})
    EXPECT_FALSE(ds->Active()) << ds->name().toStdString();
  EXPECT_TRUE(tab->GHPTC->isHidden());
  EXPECT_EQ(tab->DBGrid4->model()->rowCount(), 0);
  EXPECT_EQ(tab->DBGrid2->model()->rowCount(), 0);
  // The term's weeks stay, back on the first week.
  EXPECT_EQ(tab->DBLookupComboBox4->currentText(), "101");
}

TEST_F(RecordsTabsTest, SigningInOnTheTimetableTabShowsTheNewStudentsWeek) {
  start();
  // The timetable tab is already current before sign-in, so the sign-in itself must load the week.
  w->PageControl2->setCurrentWidget(w->TabSheet6);
  clock.setNow(QDateTime(QDate(2023, 8, 12), QTime(9, 0)));
  signIn(kCode, "05/09/2004", "Abc@12345");
  // The clock is on Saturday 12/08, so the week shown is the coming one, 103.
  EXPECT_EQ(weekStatements(), QStringList{kWeek.arg(103)});
  EXPECT_EQ(w->records->TTKBSV.RecordCount(), 1);
}

TEST_F(RecordsTabsTest, TheResultGridsShowTheirColumns) {
  start();
  auto titles = [](DataGrid* g) {
    QStringList out;
    for (int c = 0; c < g->model()->columnCount(); ++c) out << g->model()->headerData(c, Qt::Horizontal).toString();
    return out;
  };
  EXPECT_EQ(titles(w->records->DBGrid2), (QStringList{" ", "Lớp HP", "Tên lớp", "Tên HP (TC)", "Bộ phận", "Thi1",
                                                      "Điểm 1", "Thi2", "Điểm 2", "Điểm max", "Điểm chữ", "Điểm số"}));
  EXPECT_EQ(titles(w->records->DBGrid3), (QStringList{" ", "Lớp HP", "Tên lớp", "Tên HP (TC)", "Học phí", "Đã nộp",
                                                      "Buổi 1", "Ngày 1", "Phòng thi 1", "Buổi 2", "Ngày 2"}));
  EXPECT_EQ(titles(w->records->GTKBGV),
            (QStringList{" ", "Lớp", "Học phần", "Thứ", "Ngày", "Buổi", "Số tiết", "Phòng"}));
  EXPECT_EQ(titles(w->records->DBGrid6), (QStringList{"TT", "Mã", "Tên", "Loại", "TC cần", "TC đạt", "KQ"}));
}

TEST_F(RecordsTabsTest, TheCalendarExportSavesEveryWeekAndTheExams) {
  // This result supplies the single exam, which becomes the fifth calendar event after the four
  // weekly meetings.
  svc.answer(kResults, makeResult({"TenLopHP", "TenHPs", "Buoi1", "Ngay1", "PhongThi1", "KeHoachID"},
                                  {{txt("MAT101.1"), txt("Giải tích (3)"), txt("Sáng"), dt(2023, 12, 20, 7, 30),
                                    txt("A101"), num(1020)}}));
  start();
  // Nobody signed in: nothing to save.
  w->records->BXuatLich->click();
  // With nobody signed in, the export only shows a message.
  EXPECT_EQ(dialogs.messages().size(), 1);
  signInAt(QDate(2023, 8, 9));
  QTemporaryDir dir;
  const QString path = dir.filePath("tkb.ics");
  dialogs.answerSaveFile(path);
  tab->BXuatLichThi->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  // The export fetches every week of the term, not just the one shown.
  EXPECT_EQ(weekStatements(), (QStringList{kWeek.arg(101), kWeek.arg(102), kWeek.arg(103), kWeek.arg(104)}));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray ics = f.readAll();
  // Five events: one meeting from each of the four weeks plus the one exam.
  EXPECT_EQ(ics.count("BEGIN:VEVENT"), 5);
  EXPECT_TRUE(ics.contains("SUMMARY:Thi lần 1: Giải tích (3)"));
  // The exam's 20/12/2023 07:30 is written as local time in that time zone.
  EXPECT_TRUE(ics.contains("DTSTART;TZID=Asia/Ho_Chi_Minh:20231220T073000"));
  // The summary message joins its two lines with a carriage return.
  EXPECT_EQ(dialogs.messages().last(), "Đã lưu lịch học kỳ vào tệp " + path + "\r4 buổi học, 1 buổi thi.");
  // A cancelled dialog saves nothing.
  dialogs.answerSaveFile(std::nullopt);
  svc.clearCalls();
  tab->BXuatLich->click();
  // A cancelled save dialog sends no week query.
  EXPECT_TRUE(svc.statements().isEmpty());
}

}  // namespace
}  // namespace qzv::client::testing
