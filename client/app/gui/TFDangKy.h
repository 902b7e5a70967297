#pragma once
// The main window: header bar, sign-in bar, student bar and the tabs. The
// tabs' contents live in their rooms; this class lays out and wires.

#include <QMainWindow>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;
class QTabWidget;
class QToolButton;

namespace qzv::client {

class TFDangKy : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFDangKy(QWidget* parent = nullptr);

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

  // Student bar.
  QLabel* CVHT = nullptr;
  QComboBox* Nganh = nullptr;
  QLabel* HoTen = nullptr;
  QLabel* TBCTL = nullptr;

  QTabWidget* PageControl2 = nullptr;
  QWidget *TabSheet3, *TabHocHe, *TabSheet4, *TabSheet5, *TabSheet6, *TabSheet1, *TabSheet2, *TabSheet7, *TabSheet8,
      *TabNLTA, *TabThongTinSinhVien, *TabSheet12, *TabThuVien;

  QTimer Timer1;  // session tick, 60 s

  // Shows or hides a tab without losing its place in the order.
  void setTabShown(QWidget* tab, bool shown);
  bool tabShown(QWidget* tab) const;

 signals:
  void timeLabelClicked();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QWidget* buildHeader();
  QWidget* buildSignInBar();
  QWidget* buildStudentBar();
};

}  // namespace qzv::client
