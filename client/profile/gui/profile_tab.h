#pragma once
// The profile tab ("Thông tin sinh viên", TabThongTinSinhVien): the
// profile status, the 4x6 photo and its replacement, the profile PDF upload
// and view, the temporary residence and its save, and the entry to the full
// editor. The photo load runs at every (re)opening of the student record.

#include <QImage>
#include <QObject>

#include "client/data/remote_dataset.h"
#include "client/profile/profile_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qzv::client {

class RadioGroup;
class Session;
class TFDangKy;
class TFHSSV_ChiTiet;

class ProfileTab : public QObject {
  Q_OBJECT
 public:
  // Builds the tab into w.TabThongTinSinhVien and follows the record.
  explicit ProfileTab(TFDangKy& w);
  ~ProfileTab() override;

  RadioGroup* DBRadioGroup1 = nullptr;
  QPushButton* HSSV_ChiTiet = nullptr;
  QLabel* Label51 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* BLoadHinh = nullptr;
  QLabel* Label52 = nullptr;
  QPushButton* BLuuTamTru = nullptr;
  QLineEdit* EDCTamTru = nullptr;
  QLineEdit* ENgayDKTamTru = nullptr;
  QLabel* Label56 = nullptr;
  QPushButton* BUpFile = nullptr;
  QPushButton* BLoadFile = nullptr;
  QTextEdit* DBRichEdit3 = nullptr;

  // The photo shown (null when none).
  const QImage& photo() const { return photo_; }
  // The editor, made on first use and kept for the run.
  TFHSSV_ChiTiet* editor() const;

  // Operations (also driven by tests).
  void photoLoad();
  void BLoadHinhClick();
  void BUpFileClick();
  void BLoadFileClick();
  void BLuuTamTruClick();
  void HSSV_ChiTietClick();
  // Close and open the student record: runs every after-scroll step again.
  // Residence typing not yet saved stays in its boxes.
  void reopenRecord();

 private:
  void build();
  void showRecord();
  void reopen(bool keepTyping);

  TFDangKy& w_;
  Session& S;
  QImage photo_;
  // The residence as showRecord last filled it.
  profile::Residence shownResidence_;
  // The photo fetch has a statement of its own: it runs inside other
  // operations (every reopening of the record) and must not replace what
  // they hold in the scratch query.
  RemoteDataset TPhoto;
  TFHSSV_ChiTiet* FHSSV_ChiTiet = nullptr;  // owned, kept for the run
};

}  // namespace qzv::client
