#pragma once
// The regular-term registration tab ("Đăng ký học phần", TabSheet3): the
// programme of the chosen major, the sections planned for the selected
// course, the registered list, the row rules that offer "Thêm" and "Bớt"
// with their reasons, and the add and drop operations. The main window owns
// the buttons and reason boxes sign-in also touches; this tab lays them out
// and drives them.

#include <QObject>

#include "client/data/remote_dataset.h"

class QLabel;
class QPushButton;
class QWidget;

namespace qzv::client {

class DataGrid;
class Session;
class TFDangKy;

class RegistrationTab : public QObject {
  Q_OBJECT
 public:
  // Builds the tab into w.TabSheet3 and follows the session's datasets.
  explicit RegistrationTab(TFDangKy& w);

  RemoteDataset TLopHocPhan;  // sections planned for the current course
  RemoteDataset TDSCho;       // the student's waiting lists

  DataGrid* DBGrid7 = nullptr;  // programme
  DataGrid* DBGrid8 = nullptr;  // planned sections
  DataGrid* DBGrid1 = nullptr;  // registered sections
  DataGrid* DBGridCho = nullptr;  // waiting lists
  QPushButton* Cho = nullptr;     // "Đăng ký chờ": wait for the full section selected
  QPushButton* RoiCho = nullptr;  // "Rời danh sách chờ"
  QWidget* PanelLoi = nullptr;
  QLabel* LHocKyDangKy = nullptr;  // the three header lines
  QLabel* LDangKySom = nullptr;
  QLabel* LDangKyMuon = nullptr;
  QLabel* LTCDK = nullptr;  // footer: credits registered

  // Row rules (after-scroll of the three lists).
  void programmeScrolled();
  void sectionScrolled();
  void registeredScrolled();
  void waitingScrolled();
  // "Thêm" and "Bớt".
  void AddClick();
  void DelClick();
  // "Đăng ký chờ" and "Rời danh sách chờ".
  void ChoClick();
  void RoiChoClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void build();
  void layoutReasons();
  // Reopens the registered list and the student record, keeping the
  // registered row number where it still exists.
  void refresh();
  // The waiting lists follow the registered list: reopened with it for the
  // signed-in student, closed with it.
  void reloadWaiting();
  // Asks the server whether the student may wait for `section`, then the
  // code, then joins; the place and outcome are shown. A refusal of the
  // server's check shows its text (`refusal` when it has none). The caller
  // reloads.
  void offerWait(const QString& section, const QString& refusal = QString());
  int major() const;
  void showSystem();
  void showCredits();

  TFDangKy& w_;
  Session& S;
};

}  // namespace qzv::client
