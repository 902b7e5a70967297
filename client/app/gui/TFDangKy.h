#pragma once
// The main window: header bar, sign-in bar, student bar and the tabs, and
// the run it carries: create (connect and register the machine), show
// (settings, term list, server clock, version and database checks), the
// one-minute session tick with the run limit, and close (report the end of
// the run). The tabs' contents live in their rooms and share `S`.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "client/app/clock_timer.h"
#include "client/app/session.h"
#include "client/app/typing.h"
#include "client/research/research_state.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;
class QTabWidget;
class QToolButton;

namespace qzv::client {

class RadioGroup;
class RecordsTabs;
class SignIn;
class TFMsgBox;
class TFSVPass;
class TFSVResetPass;
class TurnWaitPanel;
namespace research {
class TFNCKHSV;
}

class TFDangKy : public QMainWindow {
  Q_OBJECT
 public:
  // Runs the creation steps: connects, reports the machine and registers the
  // run; failures are shown and the window is still made.
  explicit TFDangKy(Session& session, QWidget* parent = nullptr);
  ~TFDangKy() override;

  Session& S;

  // Header bar.
  QLabel* Label11 = nullptr;       // "Thời gian:  " (click: machine identifiers)
  QLabel* LGetDateSrv = nullptr;   // server time
  QLabel* LHocKy = nullptr;        // term box
  QToolButton* HocKyPrior = nullptr;
  QToolButton* HocKyNext = nullptr;
  QPushButton* BQuiChe = nullptr;
  QPushButton* BHuongDan = nullptr;
  QPushButton* BPhienBanMoi = nullptr;

  // Sign-in bar.
  QLineEdit* EMaSV = nullptr;
  QLineEdit* ENgaySinh = nullptr;
  QLabel* LMatKhau = nullptr;
  QLineEdit* EPass = nullptr;
  QPushButton* BOK = nullptr;
  QPushButton* DoiMatKhau = nullptr;
  QPushButton* BClose = nullptr;
  QPushButton* BResetPass = nullptr;
  QPushButton* BNCKH = nullptr;
  QPushButton* BHDPMQLKH = nullptr;
  QPushButton* BSHCD = nullptr;
  // Under the sign-in bar while the password check waits its turn.
  TurnWaitPanel* PChoLuot = nullptr;

  // Student bar.
  QLabel* CVHT = nullptr;
  RadioGroup* Nganh = nullptr;  // "Ngành học", one item per major
  QLabel* HoTen = nullptr;
  QLabel* TBCTL = nullptr;

  QTabWidget* PageControl2 = nullptr;
  QWidget *TabSheet3, *TabHocHe, *TabSheet4, *TabSheet5, *TabSheet6, *TabSheet1, *TabSheet2, *TabSheet7, *TabSheet8,
      *TabNLTA, *TabThongTinSinhVien, *TabSheet12, *TabThuVien;

  // Controls of the tabs that sign-in enables and labels; their tabs grow
  // around them.
  QPushButton* Load = nullptr;  // registration: reload the programme
  QPushButton* Add = nullptr;
  QPushButton* Del = nullptr;
  QGroupBox* LoiThem = nullptr;
  QLabel* LThem = nullptr;
  QGroupBox* LoiBot = nullptr;
  QLabel* LBot = nullptr;
  QPushButton* LoadHocHe = nullptr;     // summer term
  QPushButton* XetTotNghiep = nullptr;  // graduation
  QWidget* PDK = nullptr;               // re-examination buttons' panel
  QPushButton* BThiLai_Ins = nullptr;
  QPushButton* BThiLai_Del = nullptr;

  RecordsTabs* records = nullptr;  // results, fees and exams, timetable, graduation

  ClockTimer Timer1;  // session tick, 60 s
  std::unique_ptr<TFMsgBox> FMsgBox;

  // The new-version procedure (ends the client); tests may replace it.
  std::function<void()> newVersion;
  // The password windows: one of each at most, destroyed when closed.
  QPointer<TFSVPass> FSVPass;
  QPointer<TFSVResetPass> FSVResetPass;
  // The research window: one at most, destroyed when closed; its state
  // (picked codes, panel sizes) lives on here.
  QPointer<research::TFNCKHSV> FNCKHSV;
  research::ResearchState researchState;
  void BNCKHClick();

  // The run's steps (also driven by tests).
  void FormShow();
  // The window has closed (the run's end was reported).
  bool isClosed() const { return closed_; }
  void Timer1Timer();
  void FormClose();
  void Label11Click();
  void BOKClick();
  void DoiMatKhauClick();
  void BResetPassClick();

  // A sign-in attempt begins: unless the same student signs in again, the
  // tabs drop the previous student's lists (signInStarting) and the
  // recovery window closes. The previous student's other windows stay
  // until another student's sign-in succeeds (followSignedInStudent).
  void followNewStudent();
  // After a sign-in: once another student proved the password (signed in,
  // or sent to change the initial one), the windows of every other student
  // go (research window, profile editor, password windows); what was typed
  // in them was dealt with when the attempt began.
  void followSignedInStudent();

  // The windows that hold typing now: the research window, the profile
  // editor, the password windows.
  std::vector<typing::HoldsTyping*> typingWindows();
  // Closes the main window for `why` (close() is the close button's).
  void closeFor(typing::Leaving why);

  // "Thêm" and "Bớt" while the registration window is open, the
  // re-examination buttons while theirs is; none while ReadOnly.
  void enableChanges();

  // Shows or hides a tab without losing its place in the order.
  void setTabShown(QWidget* tab, bool shown);
  bool tabShown(QWidget* tab) const;

  // The application's error display: the standard error box, captioned with
  // the application's title; the program goes on.
  void showError(const QString& text);
  // Runs `fn`, showing any error it raises in the error display.
  void guarded(const std::function<void()>& fn);

  // Fills Nganh from TNganh and selects the first major (reloading the
  // programme); Load shows when there is more than one.
  void fillMajors();
  // The programme of the major selected in Nganh.
  void NganhClick();
  // The browsed term changed (also when start-up positions the term list).
  void termChanged();
  // Header and student bar follow their datasets.
  void showServerTime();
  void showStudent();

 signals:
  // At the start of every sign-in attempt, before anything is sent.
  void signInStarting();
  // The main window has closed; the run ends with it.
  void closed();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void FormCreate();
  QWidget* buildHeader();
  QWidget* buildSignInBar();
  QWidget* buildStudentBar();
  void buildTabControls();
  // Closes every other window of the program (secondary windows, message
  // boxes, previews): none outlives the main window.
  void closeOtherWindows();

  // Deals with the typing of every window (for AnotherStudent: of every
  // student but `keep`); false when the student went back to a window.
  bool settleTyping(typing::Leaving why, const QString& keep = {});
  // Closes the modal boxes on screen (a question nobody will answer).
  static void closeModalBoxes();

  std::unique_ptr<SignIn> signIn_;
  // The recovery window as the typing rule sees it.
  std::unique_ptr<typing::HoldsTyping> resetPassTyping_;
  // Why the main window closes (the close button unless said otherwise).
  typing::Leaving leaving_ = typing::Leaving::MainWindow;
  // A question about typing is open.
  bool settling_ = false;
  // The program must end meanwhile (a signal, the run limit): the typing
  // still to deal with is posted without asking, or dropped.
  std::optional<typing::Leaving> forced_;
  // "Đồng ý" was pressed for another attempt while the password check
  // waited: that wait ends and the sign-in runs again.
  bool signInAgain_ = false;
  bool closed_ = false;
};

}  // namespace qzv::client
