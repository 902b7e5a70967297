/*
 * Builds and runs the research window: a splitter holding the side panel and the research page
 * control, whose first page carries the three work tabs. The window owns the shared datasets and
 * Attachments and hands them to every tab through ctx, together with callbacks for guarding,
 * video, drag and close. A show requested by the program runs FormShow, which sets PassOK, resets
 * the pages and reloads the notices and work lists. Closing first lets each tab's form settle its
 * typing, and the close can be refused.
 */
#include "client/research/gui/TFNCKHSV.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/app/window_fit.h"
#include "client/data/data_error.h"
#include "client/files/gui/video_viewer.h"
#include "client/research/gui/collapsible_panel.h"
#include "client/research/gui/proposal_tab.h"
#include "client/research/gui/registration_tab.h"
#include "client/research/gui/research_widgets.h"
#include "client/research/gui/side_panel.h"
#include "client/research/gui/work_form.h"
#include "client/research/statements.h"

namespace qzv::client::research {

// Members are initialised in declaration order, so Q and files exist before ctx takes references
// to them. The MaSV and HoTen lambdas read maSV_ and hoTen_, which are filled in the body.
TFNCKHSV::TFNCKHSV(Session& session, ResearchState& st, VideoViewer* video, QWidget* parent)
    : QWidget(parent, Qt::Window),
      S(session),
      state(st),
      TThongBao(&session.data, QStringLiteral("TThongBao")),
      TSinhVien(&session.data, QStringLiteral("TSinhVien")),
      TDangKy2(&session.data, QStringLiteral("TDangKy2")),
      Q(&session.data, QStringLiteral("Q")),
      files(Q, session.dialogs, session.shell, st, [this] { return MaSV(); }),
      ctx{session.data, session.dialogs, session.shell, st, Q, TThongBao, TSinhVien, TDangKy2,
          [this] { return MaSV(); }, [this] { return HoTen(); }, files, {}, {}, {}, {}, {}, {}},
      video_(video) {
  // The student's code and name are copied once here, so the window keeps them even if the
  // session's student changes; with no student both stay empty.
  if (S.hasStudent()) {
    maSV_ = S.MaSV();
    hoTen_ = S.TLLSV.FieldByName(QStringLiteral("HoTen")).AsString();
  }
  setObjectName(QStringLiteral("FNCKHSV"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Nghiên cứu khoa học của Sinh viên"));
  resize(kPreferredSize);
  TSinhVien.setReadOnly(true);
  TDangKy2.setReadOnly(true);
  TThongBao.setReadOnly(true);

  ctx.guardButton = [this](QPushButton* b) { guardButton(b, state); };
  ctx.video = [this](int doc, int kind, QPushButton* b) {
    if (video_) video_->XemFlieMP4(doc, kind, b);
  };
  ctx.paintGrid = [](DataGrid* g, const QStringList& fields) { paintResearchGrid(g, fields); };
  ctx.startDrag = [](QWidget* source, DragSource kind) { startResearchDrag(source, kind); };
  ctx.closeWindow = [this] { close(); };
  ctx.guarded = [this](const std::function<void()>& fn) { guarded(fn); };

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  v->addWidget(Splitter1);

  // Side panel.
  CategoryPanelGroup2 = new QWidget;
  CategoryPanelGroup2->setObjectName(QStringLiteral("CategoryPanelGroup2"));
  auto* g2 = new QVBoxLayout(CategoryPanelGroup2);
  g2->setContentsMargins(0, 0, 0, 0);
  CategoryPanel2 = new CollapsiblePanel(QStringLiteral(" Dữ liệu"), CollapsiblePanel::Rule::SidePanel,
                                        &state.CategoryPanelGroup2Width);
  CategoryPanel2->setObjectName(QStringLiteral("CategoryPanel2"));
  side = new SidePanel(ctx);
  CategoryPanel2->body()->addWidget(side);
  g2->addWidget(CategoryPanel2);
  Splitter1->addWidget(CategoryPanelGroup2);

  // Research pages.
  PagaCtrlKhoaHoc = new QTabWidget;
  PagaCtrlKhoaHoc->setObjectName(QStringLiteral("PagaCtrlKhoaHoc"));
  TabKhoaHoc = new QWidget;
  TabKhoaHoc->setObjectName(QStringLiteral("TabKhoaHoc"));
  auto* kh = new QVBoxLayout(TabKhoaHoc);
  kh->setContentsMargins(0, 0, 0, 0);
  sPageControl1 = new QTabWidget;
  sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
  kh->addWidget(sPageControl1);
  PagaCtrlKhoaHoc->addTab(TabKhoaHoc, QStringLiteral("Đề tài nghiên cứu khoa học sinh viên"));
  TabHuongDan = new QWidget;
  TabHuongDan->setObjectName(QStringLiteral("TabHuongDan"));
  auto* hd = new QVBoxLayout(TabHuongDan);
  BHuongDanSuDung = new QPushButton(QStringLiteral("HƯỚNG DẪN SỬ DỤNG"));
  BHuongDanSuDung->setObjectName(QStringLiteral("BHuongDanSuDung"));
  hd->addWidget(BHuongDanSuDung);
  hd->addStretch(1);
  PagaCtrlKhoaHoc->addTab(TabHuongDan, QStringLiteral("HƯỚNG DẪN SỬ DỤNG"));
  Splitter1->addWidget(PagaCtrlKhoaHoc);
  Splitter1->setStretchFactor(1, 1);
  // The side panel starts at the width kept in ResearchState and the pages at 900; extra width
  // then goes to the pages through the stretch factor.
  Splitter1->setSizes({state.CategoryPanelGroup2Width, 900});

  buildWorkTabs();

  connect(BHuongDanSuDung, &QPushButton::clicked, this,
          [this] { guarded([this] { ctx.video(20, 7, BHuongDanSuDung); }); });
  // The side panel follows every switch; only a switch to page 0 reloads the work lists.
  connect(PagaCtrlKhoaHoc, &QTabWidget::currentChanged, this, [this](int i) {
    mainPageChanged(i);
    if (i == 0) guarded([this] { researchPageShown(); });
  });
  connect(&TThongBao, &RemoteDataset::afterScroll, this, [this] {
    // A closed or empty notice list leaves the registration tab and its button untouched.
    if (TThongBao.Active() && !TThongBao.IsEmpty()) noticeRowChanged();
  });
  connect(side, &SidePanel::catalogueCodePicked, this, [this](const QString& code) {
    // Only the student-topic code is shown in LDanhMucID2; any other pick clears it.
    registration->LDanhMucID2->setText(code == kStudentTopic ? kStudentTopic : QString());
    updateNewRegistrationButton();
  });
}

TFNCKHSV::~TFNCKHSV() {
  // A tab that is its own page goes with the page control; any other is ours.
  for (WorkTab* t : {proposal, acceptance})
    if (t && dynamic_cast<QWidget*>(t) == nullptr) delete t;
}

// A placeholder page keeps the tab order fixed when a work tab was not built.
QWidget* TFNCKHSV::emptyPage(const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  return w;
}

void TFNCKHSV::buildWorkTabs() {
  auto* reg = new RegistrationTab(ctx);
  registration = reg;

  // ---- The work tabs "Thuyết minh" and "Nghiệm thu" are constructed here,
  // ---- one line each: proposal = new ...(ctx, ...); acceptance = new ...(ctx, ...);
  buildProposalAndAcceptanceTabs(ctx, reg->TDangKy, proposal, acceptance);

  sPageControl1->addTab(registration, QStringLiteral("Đăng ký"));
  sPageControl1->addTab(proposal ? proposal->page() : emptyPage(QStringLiteral("TabThuyetMinh")),
                        QStringLiteral("Thuyết minh"));
  sPageControl1->addTab(acceptance ? acceptance->page() : emptyPage(QStringLiteral("TabNghiemThu")),
                        QStringLiteral("Nghiệm thu"));
  sPageControl1->setCurrentIndex(1);
  // Each reopen of the registration list tells the two other tabs, when they exist, whether it has
  // rows.
  connect(reg, &RegistrationTab::openRegistrationsReopened, this, [this](bool hasRows) {
    for (WorkTab* t : {proposal, acceptance})
      if (t) t->openRegistrationsChanged(hasRows);
  });
}

QString TFNCKHSV::MaSV() const { return maSV_; }

QString TFNCKHSV::HoTen() const { return hoTen_; }

QString TFNCKHSV::studentTitle(const QString& ending) const {
  return MaSV() + QLatin1Char('_') + HoTen() + ending;
}

void TFNCKHSV::guarded(const std::function<void()>& fn) {
  // The program's error display, as the main window shows it.
  try {
    fn();
  } catch (const std::exception& e) {
    // Only std::exception and its subclasses reach this box; the text is what() read as UTF-8.
    S.dialogs.errorBox(QGuiApplication::applicationDisplayName(), QString::fromUtf8(e.what()));
  }
}

void TFNCKHSV::open() {
  setWindowTitle(studentTitle(QStringLiteral(" tham gia nghiên cứu khoa học")));
  // Its own size first, fitted to the screen it opens on: what a desktop
  // that does not maximise shows, and what a restored window gets back.
  if (!isVisible())
    if (const QScreen* s = screen()) setGeometry(fittedGeometry(kPreferredSize, s->availableGeometry()));
  // Geometry is set only while the window is hidden, so opening a window that is already visible
  // neither resizes nor moves it.
  show();
  if (isVisible()) showMaximized();
}

void TFNCKHSV::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shows that come from the window system itself, such as a restore from minimised, do not rerun
  // FormShow; only shows the program asks for do.
  if (e->spontaneous()) return;
  guarded([this] { FormShow(); });
}

void TFNCKHSV::FormShow() {
  // The flag stops a nested show from running these steps again. Reset clears it when the function
  // leaves, including on an exception.
  if (inShow_) return;
  inShow_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inShow_};
  state.Mouse = false;
  setWindowTitle(studentTitle(QStringLiteral(" nghiên cứu khoa học")));
  // passOKChanged reaches the tabs only on a show while PassOK was still false, since the state
  // outlives the window.
  const bool first = !state.PassOK;
  state.PassOK = true;
  registration->BLoadDK->setEnabled(true);
  if (first)
    for (WorkTab* t : {static_cast<WorkTab*>(registration), proposal, acceptance})
      if (t) t->passOKChanged();
  side->PageCtrlDuLieu->setCurrentIndex(0);
  side->catalogueShown();
  PagaCtrlKhoaHoc->setTabVisible(0, true);
  {
    // Signals are blocked so the switch to page 0 does not fire researchPageShown; the lists are
    // reloaded once, at the end.
    const QSignalBlocker block(PagaCtrlKhoaHoc);
    PagaCtrlKhoaHoc->setCurrentIndex(0);
  }
  reopen(TThongBao, sql::kThongBao);
  TThongBao.Last();
  setWindowTitle(studentTitle(QStringLiteral(" nghiên cứu khoa học")));
  reloadWorkLists();
}

void TFNCKHSV::reloadWorkLists() {
  registration->reload();
  for (WorkTab* t : {proposal, acceptance})
    if (t) t->reload();
}

void TFNCKHSV::researchPageShown() {
  // Until FormShow has set PassOK, switching pages reloads nothing.
  if (!state.PassOK) return;
  reloadWorkLists();
}

void TFNCKHSV::mainPageChanged(int index) { side->setCatalogueKinds(index); }

void TFNCKHSV::noticeRowChanged() {
  registration->showNotice();
  updateNewRegistrationButton();
  setWindowTitle(studentTitle(QStringLiteral(" nghiên cứu khoa học")));
}

void TFNCKHSV::updateNewRegistrationButton() {
  // With no notice at all the button keeps what it had.
  if (!TThongBao.Active() || TThongBao.IsEmpty()) return;
  // HetHan1 of the current notice, PassOK and the picked code are combined by
  // newRegistrationEnabled.
  const bool expired = TThongBao.FieldByName(QStringLiteral("HetHan1")).AsBoolean();
  registration->setNewRegistrationEnabled(
      newRegistrationEnabled(expired, state.PassOK, registration->LDanhMucID2->text()));
}

bool TFNCKHSV::postTypingBeforeLeaving(typing::Leaving why) {
  // Tabs are settled in the order registration, proposal, acceptance; the first one not settled
  // stops the loop.
  for (WorkTab* t : {static_cast<WorkTab*>(registration), proposal, acceptance}) {
    WorkForm* form = t ? t->typingForm() : nullptr;
    if (!form) continue;
    typing::Holder h;
    h.held = typing::Held::Form;
    h.window = windowTitle();
    h.typed = [form] { return form->dirty(); };
    h.ownerSignedIn = [this, form] { return typing::signedInAs(S, form->owner()); };
    h.post = [form](bool tell) { return form->post(tell); };
    h.discard = [form] { form->show(); };
    // A true answer from settle moves on to the next tab; a false one keeps the window open at
    // that tab.
    if (typing::settle(S.dialogs, why, h)) continue;
    // Back to the form that holds it.
    {
      // Blocked so that returning to page 0 does not reload the lists under the held typing.
      const QSignalBlocker block(PagaCtrlKhoaHoc);
      PagaCtrlKhoaHoc->setCurrentIndex(0);
    }
    sPageControl1->setCurrentWidget(t->page());
    show();
    raise();
    activateWindow();
    return false;
  }
  return true;
}

void TFNCKHSV::closeWithoutPosting() {
  // Set before close so that closeEvent skips the typing check.
  discardTyping_ = true;
  close();
}

void TFNCKHSV::closeEvent(QCloseEvent* e) {
  // What was typed is dealt with first; the student may go back to it.
  if (!discardTyping_ && !postTypingBeforeLeaving(typing::Leaving::Window)) {
    // Ignoring the event leaves the window open with the typing still on screen.
    e->ignore();
    return;
  }
  // The main window's fetch workers stop with this window; a dropped fetch
  // ends on its own and holds nothing the next window needs.
  if (video_) video_->stopLoading();
  QWidget::closeEvent(e);
}

}  // namespace qzv::client::research
