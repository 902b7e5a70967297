#pragma once
// The entry English test tab ("Kiểm tra Năng lực Tiếng Anh đầu khóa ",
// TabNLTA), shown only to students who must take the test: the plans on
// show, the student's registration with its slot and scores, registering
// and cancelling, the marks the test converted into, the conversion table
// and the plan's announcement.

#include <QObject>

#include "client/data/remote_dataset.h"

class QPushButton;
class QTabWidget;
class QTextEdit;

namespace qzv::client {

class DataGrid;
class Session;
class TFDangKy;

class EnglishTab : public QObject {
  Q_OBJECT
 public:
  explicit EnglishTab(TFDangKy& w);

  RemoteDataset TKeHoachNLTA, TBangDiemNLTA, TQuiDoi, TKetQuaNLTA;

  QTabWidget* PageNLTA = nullptr;
  DataGrid* DBGrid12 = nullptr;  // plans
  DataGrid* DBGrid13 = nullptr;  // the registration
  DataGrid* DBGrid14 = nullptr;  // converted marks
  DataGrid* DBGrid15 = nullptr;  // conversion table
  QPushButton* AddNLTA = nullptr;
  QPushButton* DelNLTA = nullptr;
  QPushButton* LoadKQ = nullptr;
  QTextEdit* ThongBao = nullptr;

  void tabShown();
  void planScrolled();
  void AddNLTAClick();
  void DelNLTAClick();
  void LoadKQClick();

 private:
  void build();
  void studentLoaded();
  void showAnnouncement();
  // After a change: the registration, then the plans (which runs the plan
  // row rules again), each back on its row.
  void refresh();

  TFDangKy& w_;
  Session& S;
};

}  // namespace qzv::client
