#pragma once
// The library tab ("Thư viện", TabThuVien): the catalogue search by title,
// author and barcode with the copies of each title, the loans of the
// signed-in student or of the day, and the gesture that makes this
// computer a library lookup terminal. Everything here works before sign-in.

#include <QObject>

#include "client/data/remote_dataset.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace qzv::client {

class DataGrid;
class RadioGroup;
class Session;
class TFDangKy;

class LibraryTab : public QObject {
  Q_OBJECT
 public:
  explicit LibraryTab(TFDangKy& w);
  ~LibraryTab() override;

  // The two pages and their buttons.
  QPushButton* BTraCuu = nullptr;   // "Tra cứu Tài liệu"
  QPushButton* BMuonTra = nullptr;  // "Quá trình Mượn trả tài liệu"
  QStackedWidget* pages = nullptr;

  // Search criteria (TTraCuu) and the titles.
  QLineEdit* ETenTaiLieu = nullptr;
  QLineEdit* ETenTacGia = nullptr;
  QLineEdit* EMaVach = nullptr;
  QPushButton* BitBtn11 = nullptr;  // "Tìm"
  DataGrid* DBGrid16 = nullptr;
  QPlainTextEdit* MTenTaiLieu = nullptr;
  QPlainTextEdit* MTacGia1 = nullptr;
  QPlainTextEdit* MTacGia2 = nullptr;
  // Copies.
  DataGrid* DBGrid17 = nullptr;
  QPushButton* BitBtn17 = nullptr;  // "Open"
  QLineEdit* LMaVachCuon = nullptr;
  // Loans.
  QPushButton* BitBtn8 = nullptr;
  RadioGroup* RLoai = nullptr;
  DataGrid* DBGrid18 = nullptr;

  RemoteDataset TTaiLieu, TTaiLieuCuon, TMuonTra;

  // Operations (also driven by tests).
  void TraCuu();
  void BitBtn17Click();
  void EMaVachDblClick();
  void BitBtn8Click();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void build();
  void titleChanged();

  TFDangKy& w_;
  Session& S;
};

}  // namespace qzv::client
