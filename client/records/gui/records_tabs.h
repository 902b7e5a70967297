#pragma once
// The records tabs of the main window: "Kết quả học tập" (TabSheet4), "Học
// phí và lịch thi" (TabSheet5), "Thời khóa biểu" (TabSheet6) and "Tốt
// nghiệp" (TabSheet2). Read-only views of the browsed term (results, fees,
// exams, weeks) and of the student's choices (week, class section,
// graduation row), and the calendar export of the term. The main window owns
// the graduation button sign-in enables; this class lays it out and drives it.

#include <QObject>

#include "client/data/remote_dataset.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace qzv::client {

class DataGrid;
class Session;
class TFDangKy;

class RecordsTabs : public QObject {
  Q_OBJECT
 public:
  // Builds the four tabs into the window's pages.
  explicit RecordsTabs(TFDangKy& w);

  RemoteDataset TTKBTuan;   // weeks of the browsed term
  RemoteDataset TTKBSV;     // the student's timetable of one week
  RemoteDataset TTKBGV;     // one class section's timetable for the term
  RemoteDataset TKQSV;      // graduation requirements
  RemoteDataset TKQSVHPTC;  // courses of one elective requirement

  QToolButton* BitBtn4 = nullptr;  // results toolbar: the profile tab's photo change
  DataGrid* DBGrid2 = nullptr;     // results
  DataGrid* DBGrid3 = nullptr;     // fees and exams
  QPushButton* BXuatLichThi = nullptr;
  QComboBox* DBLookupComboBox4 = nullptr;
  QLabel* LThu2 = nullptr;
  QLabel* LThu8 = nullptr;
  QLabel* LHocKyTKB = nullptr;
  QToolButton* TKBPrior = nullptr;
  QToolButton* TKBNext = nullptr;
  QPushButton* BXuatLich = nullptr;
  DataGrid* DBGrid4 = nullptr;  // week timetable
  QPushButton* BitBtn32 = nullptr;
  DataGrid* GTKBGV = nullptr;   // section timetable
  DataGrid* DBGrid6 = nullptr;  // graduation requirements
  DataGrid* GHPTC = nullptr;    // elective courses

  // A term change: the week list of the new term, resting on its first
  // week. Failures leave the list empty and say nothing.
  void reloadWeeks();
  // Entering the timetable tab: the week in progress (or the coming one at
  // a weekend) and its timetable, once.
  void enterTimetable();
  // The student chose the week at this position of the chooser.
  void weekChosen(int index);
  // "TKB HP ": the whole term of the current row's class section.
  void BitBtn32Click();
  // "Xét điều kiện tốt nghiệp".
  void XetTotNghiepClick();
  // A graduation row: its elective courses, or none.
  void graduationScrolled();
  // A new sign-in: nothing of the previous student stays on screen; after
  // it, a student signing in on the timetable tab gets the week at once.
  void clearStudent();
  void afterSignIn();
  // "Xuất lịch (.ics)": the term's class meetings and exams to a file.
  void exportCalendar();

 private:
  void build();
  QWidget* buildTimetable();
  QWidget* buildGraduation();
  void showWeek();
  void showTerm();

  TFDangKy& w_;
  Session& S;
  bool weekChosen_ = false;
};

}  // namespace qzv::client
