#pragma once
// The side panel " Dữ liệu": the research catalogue, the fields of science
// and the search for students and lecturers; the source side of the
// window's drags.
#include <QWidget>

#include "client/research/gui/research_context.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace qzv::client {
class DataGrid;
class RadioGroup;
}  // namespace qzv::client

namespace qzv::client::research {

class SidePanel : public QWidget {
  Q_OBJECT
 public:
  SidePanel(ResearchContext& ctx, QWidget* parent = nullptr);

  QTabWidget* PageCtrlDuLieu = nullptr;
  QWidget *TabDanhMuc = nullptr, *TabLinhVuc = nullptr, *TabSinhVien = nullptr;
  RadioGroup* RLoaiDMKH = nullptr;  // "Loại"
  QToolButton* BReloadDM = nullptr;
  QTreeWidget* TVDMKH = nullptr;
  QPushButton* BNghiQuyet41 = nullptr;
  QToolButton* BReloadLV = nullptr;
  QTreeWidget* TVLinhVuc = nullptr;
  QPushButton* BQDPhanLoai = nullptr;
  QLineEdit* EHoLot = nullptr;
  QLineEdit* EMaSV = nullptr;
  QLineEdit* ETen = nullptr;
  QPushButton* BTimSV = nullptr;
  DataGrid* DBGrid4 = nullptr;

  // Refill the catalogue (0: every section, 1: student topics) and the
  // fields of science; run the people search.
  void GetDMKH(int loai);
  void GetLinhVuc();
  void TimSV();
  // The tabs became visible: fill a tree the first time.
  void catalogueShown();
  void fieldsShown();
  // Rebuilds "Loại" for the main page shown (PagaCtrlKhoaHoc index).
  void setCatalogueKinds(int mainPage);
  // Tree selections and double-clicks.
  void catalogueSelectionChanged();
  void fieldSelectionChanged();
  void catalogueDoubleClicked();
  void fieldDoubleClicked();
  void resultsDoubleClicked();

 signals:
  // A catalogue item was picked (the code, cut to 8 characters).
  void catalogueCodePicked(const QString& code);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  ResearchContext& ctx_;
};

}  // namespace qzv::client::research
