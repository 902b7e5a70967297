#pragma once
// The work tab "Thuyết minh": the student's research proposals, created
// from a registration picked in the side list "ĐĂNG KÝ:", the proposal form
// with its participants, the proposal and budget files; save (the
// named-parameter update) and deletion with a confirmation.
#include <QWidget>

#include "client/research/gui/research_context.h"
#include "client/research/work_rules.h"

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

class AcceptanceTab;
class CollapsiblePanel;
class FieldCodeBox;
class ParticipantsList;
class WorkForm;

class ProposalTab : public QWidget, public WorkTab {
  Q_OBJECT
 public:
  // `TDangKy`: the registrations of the "Đăng ký" tab (creation asks
  // whether there is any).
  ProposalTab(ResearchContext& ctx, RemoteDataset& TDangKy, QWidget* parent = nullptr);

  QWidget* page() override { return this; }
  WorkForm* typingForm() override { return details; }
  void reload() override;
  void passOKChanged() override;
  void openRegistrationsChanged(bool hasRows) override;
  // The acceptance tab's pick list follows the proposals.
  void setAcceptance(AcceptanceTab* tab) { acceptance_ = tab; }

  RemoteDataset TThuyetMinh, TThuyetMinh3;

  // Header panel "ĐỀ TÀI: ".
  CollapsiblePanel* CategoryPanel4 = nullptr;
  QPushButton* BLoadTM = nullptr;
  QCheckBox* CBXongTM3 = nullptr;     // bound to TThuyetMinh3
  QToolButton* BPostTM3 = nullptr;    // post-only
  CollapsiblePanel* CategoryPanel6 = nullptr;  // "ĐĂNG KÝ:"
  QToolButton* BThuyetMinhIns = nullptr;
  DataGrid* DBGrid2 = nullptr;  // TDangKy2
  DataGrid* DBGrid3 = nullptr;  // TThuyetMinh
  QMenu* PopupTM = nullptr;
  QAction* MXoaThuyetMinh = nullptr;  // "Xóa Thuyết minh"
  QLabel* LTenDeTaiList = nullptr;    // "TÊN ĐỀ TÀI: " under the list

  // Details.
  QTabWidget* PageThuyetMinh = nullptr;
  QLineEdit* ETenDeTai = nullptr;
  QCheckBox* CBXongTM = nullptr;
  QToolButton* BPostTM = nullptr;
  QLineEdit* EThoiGian = nullptr;
  QLineEdit* EBatDau = nullptr;
  QLineEdit* EKetThuc = nullptr;
  QDateEdit* TMBatDau = nullptr;
  QDateEdit* TMKetThuc = nullptr;
  QLabel* LKinhPhiTong = nullptr;
  QLineEdit* EKinhPhiNN = nullptr;
  QLineEdit* EKinhPhiKhac = nullptr;
  QComboBox* CLoaiHinhID = nullptr;
  QLabel* LLoaiHinh = nullptr;
  FieldCodeBox* DBTMLinhVucID = nullptr;
  QLabel* LTenLinhVuc = nullptr;
  QPlainTextEdit* EMucTieu = nullptr;
  QPlainTextEdit* ENoiDung = nullptr;
  QPlainTextEdit* ESanPhamKhoaHoc = nullptr;
  QPlainTextEdit* ESanPhamDaoTao = nullptr;
  ParticipantsList* thamGia = nullptr;  // TTMThamGia in GTMThamGia
  QLabel* LTenDeTaiFooter = nullptr;
  // The details' posting: what was typed is saved before the row moves.
  WorkForm* details = nullptr;

  // Footer.
  QPushButton* BUpFileTM = nullptr;
  QPushButton* BLoadFileTM = nullptr;
  QPushButton* BUpFileTM2 = nullptr;
  QPushButton* BLoadFileTM2 = nullptr;
  QPushButton* BXemThongBao = nullptr;
  QPushButton* BMau4b = nullptr;
  QPushButton* BHuongDanTM = nullptr;
  QPushButton* BMau4c = nullptr;
  QPushButton* BBieuMauCS = nullptr;
  QPushButton* BVideoTM = nullptr;
  QPushButton* BCloseTM = nullptr;

  RemoteDataset& TTMThamGia();

  // Operations.
  void BLoadTMClick();
  void BThuyetMinhInsClick();
  void XoaThuyetMinhClick();
  void postDetails();
  void postHeader();
  void afterSave(RemoteDataset& saved);
  void fieldDropped();
  void participantsDropped(std::optional<DragSource> source);
  void participantPosted();

  // Row rules.
  void TThuyetMinhRowChanged();
  void TThuyetMinh3RowChanged();
  void pickRowChanged();
  static WorkFlags flagsOf(RemoteDataset& ds);

 private:
  void showDetails();
  void reopenOpenRegistrations(const QString& text);
  ResearchContext& ctx_;
  RemoteDataset& TDangKy_;
  AcceptanceTab* acceptance_ = nullptr;
  bool saving_ = false;
};

// Builds both tabs at the window's marked place.
void buildProposalAndAcceptanceTabs(ResearchContext& ctx, RemoteDataset& TDangKy, WorkTab*& proposal,
                                    WorkTab*& acceptance);

}  // namespace qzv::client::research
