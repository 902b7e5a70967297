#pragma once
// The full profile editor ("THÔNG TIN LÝ LỊCH SINH VIÊN"): every field of
// the profile the save sends, the family part, the digit boxes, the status
// and the confirmation "Đã đầy đủ thông tin", with three save paths (header,
// footer and the top panel) that all send one USP_HSSV_UpDate_Client. The
// top panel (TFPanel_Top) is a header fixed above the scrolling form.

#include <functional>
#include <map>

#include <QImage>
#include <QWidget>

#include "client/app/typing.h"
#include "client/data/remote_dataset.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWheelEvent;

namespace qzv::client {

class RadioGroup;
class Session;
struct ProfileRecord;

// The header repeated above the form while it scrolls: name, code, birth
// date, photo, print, save, close.
class TFPanel_Top : public QWidget {
  Q_OBJECT
 public:
  explicit TFPanel_Top(QWidget* parent = nullptr);
  QLineEdit* EHoTen = nullptr;
  QLineEdit* EMaSV = nullptr;
  QLineEdit* ENgaySinh = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* BIn = nullptr;
  QPushButton* BLuu = nullptr;
  QPushButton* BClose = nullptr;
};

class TFHSSV_ChiTiet : public QWidget, public typing::HoldsTyping {
  Q_OBJECT
 public:
  // `reopenRecord` closes and opens the main window's student record.
  TFHSSV_ChiTiet(Session& session, std::function<void()> reopenRecord, QWidget* parent = nullptr);

  RemoteDataset TDanToc, TTonGiao, TTinh, THuyen, TThongBao, Q;

  TFPanel_Top* FPanel_Top = nullptr;
  QScrollArea* Scroll = nullptr;
  QLineEdit* EHoTen = nullptr;  // header boxes, shown only
  QLineEdit* EMaSVHeader = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* BInLLSV = nullptr;
  QPushButton* ELuu = nullptr;
  QPushButton* ELuu2 = nullptr;
  QPushButton* BIn2 = nullptr;
  QPushButton* BClose = nullptr;
  QPushButton* BClose2 = nullptr;
  QCheckBox* CXacNhan = nullptr;
  RadioGroup* Status1 = nullptr;
  RadioGroup* Status2 = nullptr;
  QLineEdit* ENgaySinh = nullptr;  // masked 99/99/9999
  QComboBox* EDanToc = nullptr;
  QComboBox* ETonGiao = nullptr;
  QComboBox* ETinh = nullptr;
  QComboBox* EHuyen = nullptr;
  QLabel* KyTuDacBiet = nullptr;
  QLabel* ThongBao = nullptr;
  std::vector<QLineEdit*> ENgaySinhBoxes, ENamTNPTBoxes, ESoCMNDBoxes;

  // The edit control of a save parameter, by its name ("HoLot", "QTHTPT"...).
  QWidget* control(const QString& parameter) const;
  // The text a parameter sends.
  QString value(const QString& parameter) const;
  void setValue(const QString& parameter, const QString& text);

  void setPhoto(const QImage& photo);
  // Show steps: lists, locking by SVXN, photo, birth date, focus, panel.
  void showSteps();
  // The save of all three "Lưu" buttons.
  void save();
  // The save statement the form makes now.
  QString saveStatement() const;
  // "In LLSV": the printed profile in its preview.
  void print();
  // Picking a province reloads the districts to that province's only.
  void provinceChanged();

  // Tests replace the preview (it is modal); it gets the printed record.
  std::function<void(const ProfileRecord&)> onPrint;

  // What was typed and not saved, before the editor goes away for `why`:
  // saved (without the confirmation, which only "Lưu" declares) as the
  // student whose record filled it while signed in, or the student asked.
  bool postTypingBeforeLeaving(typing::Leaving why) override;
  QString typingOwner() const override { return filledMaSV_; }
  // Hidden (it is kept for the run); the next opening fills it again.
  void dismiss() override { hide(); }
  // The boxes differ from what the record filled them with.
  bool typed() const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void build();
  void fillFromRecord();
  void fillLookup(QComboBox* box, RemoteDataset& ds, const char* key, const char* name, const QString& current);
  void refillBoxes();
  void setLocked(bool locked);
  void guarded(const std::function<void()>& fn);
  // The values the save sends, in its order.
  QStringList values() const;
  // Sends the save; `complete`: with the confirmation.
  void send(bool complete);
  // What was typed, sent before leaving; false when refused (shown if
  // `tell`).
  bool postTyping(bool tell, bool reload);

  // Scrolls the form by a wheel turn.
  void scrollBy(QWheelEvent* e);

  Session& S;
  std::function<void()> reopenRecord_;
  // The student whose record filled the form: a save sends that code, and
  // only while that record is still the one signed in.
  QString filledMaSV_;
  // The values the form showed after its show steps (or its last save).
  QStringList shown_;
  std::map<QString, QWidget*> controls_;
  bool filling_ = false;
};

}  // namespace qzv::client
