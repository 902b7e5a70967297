#pragma once
// The syllabus tab ("Đề cương học phần", TabSheet12): the courses of the
// student's programme, the approved syllabus versions of the current course
// by the year they apply from, the version's learning materials with their
// library copies, the uploaded syllabus and material files, the printed
// syllabus, and the training-programme document of the current major.

#include <functional>

#include <QObject>

#include "client/data/remote_dataset.h"
#include "client/documents/syllabus_document.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qzv::client {

class DataGrid;
class Session;
class TFDangKy;

class SyllabusTab : public QObject {
  Q_OBJECT
 public:
  explicit SyllabusTab(TFDangKy& w);
  ~SyllabusTab() override;

  DataGrid* DBGrid21 = nullptr;  // courses (THocPhan)
  QPushButton* BLoadCTDT = nullptr;
  QLabel* LFileCTDT = nullptr;
  QLabel* LMaHP = nullptr;
  QLabel* LTenHP = nullptr;
  QComboBox* CBTuNam = nullptr;  // "Áp dụng từ năm"
  QLabel* LTuNam = nullptr;
  QPushButton* BDCHP_LoadFile = nullptr;
  QPushButton* BDCHP_Print = nullptr;
  QCheckBox* CBDuyet = nullptr;
  QLabel* LNguoiDuyet = nullptr;
  DataGrid* DBGrid19 = nullptr;  // materials (TDCCTHP_TL)
  QLabel* LFileTaiLieu = nullptr;
  QPushButton* BTaiLieu_LoadFile = nullptr;

  RemoteDataset TDCCTHP, TDCCTHP_TL, TDCCTHP_in, TDCCTHP_CT, TDCCTHP_KHPP, TDCCTHP_BP, TDCCTHP_TL1, TDCCTHP_TL2;

  // Shows the built report; tests replace the preview.
  std::function<void(const docs::SyllabusReport&)> preview;

  // Operations (also driven by tests).
  void courseChanged();
  void versionChanged();
  void BDCHP_LoadFileClick();
  void BTaiLieu_LoadFileClick();
  void BDCHP_PrintClick();
  void BLoadCTDTClick();

 private:
  void build();
  void majorChanged();
  void materialChanged();
  void showVersion();

  TFDangKy& w_;
  Session& S;
};

}  // namespace qzv::client
