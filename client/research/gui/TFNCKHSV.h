#pragma once
// The research window, the program's second window: the side panel
// " Dữ liệu" on the left, the page control of the research pages on the
// right with the three work tabs "Đăng ký", "Thuyết minh" and "Nghiệm thu".
// Destroyed when closed; the state it shares lives on in ResearchState.
#include <memory>
#include <vector>

#include <QPointer>
#include <QSize>
#include <QWidget>

#include "client/app/session.h"
#include "client/app/typing.h"
#include "client/research/attachments.h"
#include "client/research/gui/research_context.h"
#include "client/research/research_state.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace qzv::client {
class VideoViewer;
}

namespace qzv::client::research {

class CollapsiblePanel;
class RegistrationTab;
class SidePanel;

class TFNCKHSV : public QWidget, public typing::HoldsTyping {
  Q_OBJECT
 public:
  // `video`: the main window's video viewer (its fetch workers stop when
  // this window closes); may be null.
  TFNCKHSV(Session& session, ResearchState& state, VideoViewer* video, QWidget* parent = nullptr);
  ~TFNCKHSV() override;

  Session& S;
  ResearchState& state;

  // Window-wide datasets.
  RemoteDataset TThongBao, TSinhVien, TDangKy2, Q;
  Attachments files;
  ResearchContext ctx;

  QSplitter* Splitter1 = nullptr;
  QWidget* CategoryPanelGroup2 = nullptr;
  CollapsiblePanel* CategoryPanel2 = nullptr;  // " Dữ liệu"
  SidePanel* side = nullptr;
  QTabWidget* PagaCtrlKhoaHoc = nullptr;
  QWidget* TabKhoaHoc = nullptr;  // "Đề tài nghiên cứu khoa học sinh viên"
  QWidget* TabHuongDan = nullptr;  // "HƯỚNG DẪN SỬ DỤNG"
  QPushButton* BHuongDanSuDung = nullptr;
  QTabWidget* sPageControl1 = nullptr;

  RegistrationTab* registration = nullptr;  // "Đăng ký"
  WorkTab* proposal = nullptr;              // "Thuyết minh"
  WorkTab* acceptance = nullptr;            // "Nghiệm thu"

  // The window's own size, fitted to a smaller screen when it opens.
  static constexpr QSize kPreferredSize{1200, 800};
  // The main window's opening steps (title, first size, show, maximise).
  void open();
  // The show handler; runs on every showEvent, tests call it directly.
  void FormShow();
  // Step 7: reopens the five work lists.
  void reloadWorkLists();
  // The page "Đề tài nghiên cứu khoa học sinh viên" became visible.
  void researchPageShown();
  // The student switched PagaCtrlKhoaHoc.
  void mainPageChanged(int index);
  // The notice row-change rule.
  void noticeRowChanged();
  // "Đăng ký mới" follows the current notice, PassOK and the picked code.
  void updateNewRegistrationButton();
  QString studentTitle(const QString& ending) const;
  // The student the window was opened for (the record's code and name
  // then): its statements are theirs, whoever signs in meanwhile.
  QString MaSV() const;
  QString HoTen() const;

  // Each work form's typing, before the window goes away for `why`:
  // posted as its student while signed in, or the student asked.
  bool postTypingBeforeLeaving(typing::Leaving why) override;
  QString typingOwner() const override { return MaSV(); }
  void dismiss() override { closeWithoutPosting(); }
  // Closes without dealing with the typing again: the main window has
  // done so already.
  void closeWithoutPosting();

  // The program's error display for a failing step (convention 5).
  void guarded(const std::function<void()>& fn);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildWorkTabs();
  QWidget* emptyPage(const QString& name);

  QPointer<VideoViewer> video_;
  QString maSV_, hoTen_;
  bool inShow_ = false;
  bool discardTyping_ = false;
};

}  // namespace qzv::client::research
