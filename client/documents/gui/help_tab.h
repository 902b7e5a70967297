#pragma once
// The help tab ("Hướng dẫn", TabSheet7) with its three pages, and the
// document buttons of the header and sign-in bars: the regulation, the
// user guide, the new version and the two guidance videos.

#include <QObject>

#include "client/data/remote_dataset.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace qzv::client {

class Session;
class TFDangKy;
class VideoViewer;

class HelpTab : public QObject {
  Q_OBJECT
 public:
  explicit HelpTab(TFDangKy& w);
  ~HelpTab() override;

  QTabWidget* pages = nullptr;
  QTextEdit* DBRichEdit1 = nullptr;  // notice 0, page "Đăng ký học phần"
  QPushButton* sButton1 = nullptr;   // "Xem"
  QLabel* sWebLabel1 = nullptr;      // "Click open mail: ..."
  VideoViewer* viewer = nullptr;

  RemoteDataset TQuiDinhFile, TQuyetDinh;

  // Operations (also driven by tests).
  void BQuiCheClick();
  void BHuongDanClick();
  void openHelpLink();

 private:
  void build();
  void showNotice();

  TFDangKy& w_;
  Session& S;
};

}  // namespace qzv::client
