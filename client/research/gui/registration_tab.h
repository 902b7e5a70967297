#pragma once
// The work tab "Đăng ký": the current research notice, the student's topic
// registrations, the registration form and its document; new registration,
// save (the named-parameter update) and withdrawal with a confirmation.
#include <QWidget>

#include "client/research/gui/research_context.h"
#include "client/research/rules.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace qzv::client {
class DataGrid;
}

namespace qzv::client::research {

class CollapsiblePanel;
class FieldCodeBox;
class WorkForm;

class RegistrationTab : public QWidget, public WorkTab {
  Q_OBJECT
 public:
  RegistrationTab(ResearchContext& ctx, QWidget* parent = nullptr);

  QWidget* page() override { return this; }
  WorkForm* typingForm() override { return details; }
  void reload() override;
  void passOKChanged() override;

  RemoteDataset TDangKy, TDangKy3;

  // Header panel "ĐỀ TÀI:" with the notice strip and the list.
  QWidget* CategoryPanelGroup5 = nullptr;
  CollapsiblePanel* CategoryPanel5 = nullptr;
  QLabel* LTieuDeTB = nullptr;
  QLabel* LNamTB = nullptr;
  QLabel* LNgayCuoi1 = nullptr;
  QToolButton* NavPrior = nullptr;
  QToolButton* NavNext = nullptr;
  QPushButton* BLoadDK = nullptr;
  QPushButton* BDangKyIns = nullptr;
  QLabel* LDanhMucID2 = nullptr;
  QCheckBox* CBXong3 = nullptr;     // bound to TDangKy3
  QToolButton* BPostDK3 = nullptr;  // post-only
  DataGrid* DBGrid1 = nullptr;
  QMenu* PopupDangKy = nullptr;
  QAction* MXoaDangKy = nullptr;  // "Xóa Đăng ký"

  // Details.
  QTabWidget* PageDangKy = nullptr;
  QLabel* LTenDeTaiFooter = nullptr;
  QLineEdit* ETenDeTai = nullptr;
  QCheckBox* CBXong = nullptr;
  QToolButton* BPostDK = nullptr;
  QPlainTextEdit* EMucTieu = nullptr;
  QPlainTextEdit* ENoiDung = nullptr;
  QPlainTextEdit* ESanPhamKhoaHoc = nullptr;
  QPlainTextEdit* ESanPhamDaoTao = nullptr;
  QLineEdit* EThoiGian = nullptr;
  QLineEdit* EBatDau = nullptr;
  QLineEdit* EKetThuc = nullptr;
  QDateEdit* DayBatDau = nullptr;
  QDateEdit* DayKetThuc = nullptr;
  QLineEdit* EKinhPhiNN = nullptr;
  QLineEdit* EKinhPhiKhac = nullptr;
  QComboBox* CLoaiHinhID = nullptr;
  QLabel* LLoaiHinh = nullptr;
  FieldCodeBox* ELinhVucID = nullptr;
  QLabel* LTenLinhVuc = nullptr;
  // The details' posting: what was typed is saved before the row moves.
  WorkForm* details = nullptr;

  // Footer.
  QPushButton* BUpfileDK = nullptr;
  QPushButton* BLoadFileDK = nullptr;
  QPushButton* BXemThongBao = nullptr;
  QPushButton* BMau1b = nullptr;
  QPushButton* BHuongDanDK = nullptr;
  QPushButton* BVideoDK = nullptr;
  QPushButton* BBieuMauCS = nullptr;
  QPushButton* BCloseDK = nullptr;

  // The notice strip and "Đăng ký mới" follow the current notice.
  void showNotice();
  void setNewRegistrationEnabled(bool on);

  // Operations.
  void BLoadDKClick();
  void BDangKyInsClick();
  void XoaDangKyClick();
  // Writes the form into the current row and saves it (details' post).
  void postDetails();
  // Writes the header's "Xong" box into TDangKy3 and saves it.
  void postHeader();
  // The update and refresh after a post of `saved` (TDangKy or TDangKy3).
  void afterSave(RemoteDataset& saved);
  // A field of science dropped on the code box.
  void fieldDropped();

  // Row rules.
  void TDangKyRowChanged();
  void TDangKy3RowChanged();
  RegistrationFlags flagsOf(RemoteDataset& ds);

 signals:
  // TDangKy2 was reopened (new registration, withdrawal).
  void openRegistrationsReopened(bool hasRows);

 private:
  void showDetails();
  void reopenOpenRegistrations();
  ResearchContext& ctx_;
};

}  // namespace qzv::client::research
