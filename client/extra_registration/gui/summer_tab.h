#pragma once
// The summer-term registration tab ("Đăng ký học hè", TabHocHe): the courses
// of the programme with summer classes, the time of day, the registered and
// the cancelled summer courses, and adding and cancelling. The window is
// evaluated at each load; only a load enables or disables the buttons.

#include <QObject>

#include "client/data/remote_dataset.h"

class QLabel;
class QPushButton;
class QWidget;

namespace qzv::client {

class DataGrid;
class RadioGroup;
class Session;
class TFDangKy;

class SummerTab : public QObject {
  Q_OBJECT
 public:
  explicit SummerTab(TFDangKy& w);

  RemoteDataset TChuongTrinhHe, TKQDKHe, TDKHeDel;

  DataGrid* DBGrid9 = nullptr;   // courses
  DataGrid* DBGrid11 = nullptr;  // registered
  DataGrid* DBGrid10 = nullptr;  // cancelled
  RadioGroup* Buoi = nullptr;    // "Sáng" / "Chiều"
  QWidget* PDKHe = nullptr;
  QPushButton* AddHe = nullptr;
  QPushButton* DelHe = nullptr;
  QLabel* LHeader = nullptr;
  QLabel* LTongTC = nullptr;

  void LoadHocHeClick();
  void AddHeClick();
  void DelHeClick();

 private:
  void build();
  void showSystem();
  void showCredits();
  // Closes the lists of a student who is no longer signed in.
  void clear();

  TFDangKy& w_;
  Session& S;
};

}  // namespace qzv::client
