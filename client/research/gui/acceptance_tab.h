#pragma once
// The work tab "Nghiệm thu": the student's institution-level projects,
// created from a proposal picked in the side list "THUYẾT MINH:", the
// project form with its abstracts, members and participants, the final
// report; save (the named-parameter update) and deletion with a
// confirmation.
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

class CollapsiblePanel;
class FieldCodeBox;
class MemberMemo;
class ParticipantsList;
class WorkForm;

class AcceptanceTab : public QWidget, public WorkTab {
  Q_OBJECT
 public:
  // `TThuyetMinh`: the proposals of the "Thuyết minh" tab (the list's
  // footer names the current proposal).
  AcceptanceTab(ResearchContext& ctx, RemoteDataset& TThuyetMinh, QWidget* parent = nullptr);

  QWidget* page() override { return this; }
  WorkForm* typingForm() override { return details; }
  void reload() override;
  void passOKChanged() override;

  RemoteDataset TDeTaiCS, TDeTaiCS2, TThuyetMinh2;

  CollapsiblePanel* CategoryPanel3 = nullptr;  // "ĐỀ TÀI: "
  CollapsiblePanel* CategoryPanel7 = nullptr;  // "THUYẾT MINH:"
  QToolButton* BDeTaiCSIns = nullptr;
  DataGrid* DBGrid5 = nullptr;  // TThuyetMinh2
  DataGrid* DBGrid6 = nullptr;  // TDeTaiCS
  QPushButton* BLoadCS = nullptr;   // never enabled
  QCheckBox* CBXongCS2 = nullptr;   // bound to TDeTaiCS2
  QToolButton* BPostCS2 = nullptr;  // post-only
  QMenu* PopupCS = nullptr;
  QAction* MXoaDeTai = nullptr;  // "Xóa Đề tài "
  QLabel* LTenDeTaiList = nullptr;

  QTabWidget* PageDeTaiCS = nullptr;
  QLineEdit* ETenDeTai = nullptr;
  QCheckBox* CBXongCS = nullptr;
  QToolButton* BPostCS = nullptr;
  QLineEdit* EEnglishTitle = nullptr;
  QLineEdit* EMaSo = nullptr;
  QLineEdit* EChuNhiem = nullptr;
  QLineEdit* EThoiGian = nullptr;
  QLineEdit *EBatDau = nullptr, *EKetThuc = nullptr, *ETienDo = nullptr, *EGiaHan = nullptr, *ENghiemThu = nullptr;
  QDateEdit *CSBatDau = nullptr, *CSKetThuc = nullptr, *CSTienDo = nullptr, *CSGiaHan = nullptr,
            *CSNghiemThu = nullptr;
  QLabel* LNamTinhGio = nullptr;
  QLabel* LKinhPhiTong = nullptr;
  QLineEdit* EKinhPhiNN = nullptr;
  QLineEdit* EKinhPhiKhac = nullptr;
  QComboBox* CLoaiHinhID = nullptr;
  QLabel* LLoaiHinh = nullptr;
  FieldCodeBox* DBCSLinhVucID = nullptr;
  QLabel* LTenLinhVuc = nullptr;
  QPlainTextEdit* EMucTieu = nullptr;
  QPlainTextEdit* ENoiDung = nullptr;
  QPlainTextEdit* ESanPhamKhoaHoc = nullptr;
  QPlainTextEdit* ESanPhamDaoTao = nullptr;
  QPlainTextEdit* ETomTat = nullptr;
  QPlainTextEdit* ESummary = nullptr;
  MemberMemo* EThamGia = nullptr;  // "TV tham gia:"
  ParticipantsList* thamGia = nullptr;  // TCSThamGia in GCSThamGia
  QLabel* LTenDeTaiFooter = nullptr;
  // The details' posting: what was typed is saved before the row moves.
  WorkForm* details = nullptr;

  QPushButton* BUpFileBaoCaoCS = nullptr;
  QPushButton* BLoadFileCS = nullptr;
  QPushButton* BUpFileCS2 = nullptr;  // never enabled
  QPushButton* BLoadFileCS2 = nullptr;
  QPushButton* BXemThongBao = nullptr;
  QPushButton* BMau9 = nullptr;
  QPushButton* BHuongDanCS = nullptr;
  QPushButton* BMau12 = nullptr;
  QPushButton* BBieuMauCS = nullptr;
  QPushButton* BVideoCS = nullptr;
  QPushButton* BCloseCS = nullptr;

  RemoteDataset& TCSThamGia();

  // Called by the proposal tab.
  void reopenPickList(const QString& text);
  void proposalChanged();

  // Operations.
  void BDeTaiCSInsClick();
  void XoaDeTaiClick();
  void postDetails();
  void postHeader();
  void afterSave(RemoteDataset& saved);
  void fieldDropped();
  void memberTextDropped();
  void participantsDropped(std::optional<DragSource> source);
  void participantPosted();
  // Double-click on the participants grid: a drag of kind "CSThamGia".
  void startMemberDrag();

  void TDeTaiCSRowChanged();
  void TDeTaiCS2RowChanged();
  void pickRowChanged();
  static WorkFlags flagsOf(RemoteDataset& ds);

 private:
  void showDetails();
  ResearchContext& ctx_;
  RemoteDataset& TThuyetMinh_;
};

}  // namespace qzv::client::research
