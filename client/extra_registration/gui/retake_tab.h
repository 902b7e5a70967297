#pragma once
// The re-examination registration tab ("Đăng ký thi lại", TabSheet1): the
// marks of the re-examination term with what each row allows (Loai, decided
// by the server), and registering and cancelling a second sitting of a D.
// Sign-in opens the list and enables the button panel PDK.

#include <QObject>

class QLabel;

namespace qzv::client {

class DataGrid;
class Session;
class TFDangKy;

class RetakeTab : public QObject {
  Q_OBJECT
 public:
  explicit RetakeTab(TFDangKy& w);

  DataGrid* DBGrid5 = nullptr;
  QLabel* LHeader = nullptr;    // term line
  QLabel* LWindow = nullptr;    // window line
  QLabel* LThongBao = nullptr;  // the announcement

  void rowScrolled();
  void BThiLai_InsClick();
  void BThiLai_DelClick();

 private:
  void build();
  void showSystem();
  void change(bool registering);

  TFDangKy& w_;
  Session& S;
};

}  // namespace qzv::client
