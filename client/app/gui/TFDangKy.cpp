/*
 * Builds the main window in a fixed order: header, sign-in bar, turn wait panel, student bar and
 * the tab pages, then the controls the tab objects lay out, and only then the sign-in logic, the
 * signal connections and FormCreate. Every button handler runs through guarded, so an error raised
 * by a click is shown in the error display. Dataset signals from the shared session keep the
 * header and student bar current. The event filter turns Enter in the three sign-in boxes into a
 * click on BOK, and a click on Label11 into Label11Click.
 */
#include "client/app/gui/TFDangKy.h"

#include <QEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/account/gui/TFSVPass.h"
#include "client/account/password_change.h"
#include "client/account/sign_in_rules.h"
#include "client/account/gui/TFSVResetPass.h"
#include "client/account/gui/sign_in.h"
#include "client/account/gui/turn_wait_panel.h"
#include "client/app/gui/TFMsgBox.h"
#include "client/app/gui/radio_group.h"
#include "client/documents/gui/help_tab.h"
#include "client/documents/gui/library_tab.h"
#include "client/documents/gui/new_version_window.h"
#include "client/documents/gui/syllabus_tab.h"
#include "client/extra_registration/gui/english_tab.h"
#include "client/extra_registration/gui/retake_tab.h"
#include "client/extra_registration/gui/summer_tab.h"
#include "client/records/gui/records_tabs.h"
#include "client/profile/gui/profile_tab.h"
#include "client/registration/gui/registration_tab.h"
#include "client/research/gui/TFNCKHSV.h"

namespace qzv::client {
namespace {

// These helpers only create the widget and set its object name; the layout that later adds it
// reparents it and becomes responsible for it.
QPushButton* button(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  return b;
}

QLabel* label(const char* name, const QString& text = {}) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  return l;
}

QWidget* tab(const char* name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  return w;
}

}  // namespace

TFDangKy::TFDangKy(Session& session, QWidget* parent)
    : QMainWindow(parent), S(session), Timer1(session.clock, std::chrono::minutes(1), [this] { Timer1Timer(); }) {
  setObjectName("FDangKy");
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(3);
  layout->addWidget(buildHeader());
  layout->addWidget(buildSignInBar());
  // PChoLuot sits between the sign-in bar and the student bar, so the wait line appears right
  // under the boxes the student typed in.
  PChoLuot = new TurnWaitPanel;
  layout->addWidget(PChoLuot);
  layout->addWidget(buildStudentBar());

  PageControl2 = new QTabWidget;
  PageControl2->setObjectName("PageControl2");
  PageControl2->setDocumentMode(true);
  PageControl2->setUsesScrollButtons(false);
  // Every page's header in one row on a 1366 pixel screen.
  PageControl2->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 6px; }"));
  // Each row ties a member slot to an object name and a caption. The loop fills the slot and adds
  // the page, so row order is tab order and a new tab needs only a new row and its member.
  struct T {
    QWidget** slot;
    const char* name;
    QString caption;
  } tabs[] = {
      {&TabSheet3, "TabSheet3", QStringLiteral("Đăng ký học phần")},
      {&TabHocHe, "TabHocHe", QStringLiteral("Đăng ký học hè")},
      {&TabSheet4, "TabSheet4", QStringLiteral("Kết quả học tập")},
      {&TabSheet5, "TabSheet5", QStringLiteral("Học phí và lịch thi")},
      {&TabSheet6, "TabSheet6", QStringLiteral("Thời khóa biểu")},
      {&TabSheet1, "TabSheet1", QStringLiteral("Đăng ký thi lại")},
      {&TabSheet2, "TabSheet2", QStringLiteral("Tốt nghiệp")},
      {&TabSheet7, "TabSheet7", QStringLiteral("Hướng dẫn")},
      {&TabSheet8, "TabSheet8", QString()},
      {&TabNLTA, "TabNLTA", QStringLiteral("Kiểm tra Năng lực Tiếng Anh đầu khóa ")},
      {&TabThongTinSinhVien, "TabThongTinSinhVien", QStringLiteral("Thông tin sinh viên")},
      {&TabSheet12, "TabSheet12", QStringLiteral("Đề cương học phần")},
      {&TabThuVien, "TabThuVien", QStringLiteral("Thư viện")},
  };
  for (const T& t : tabs) {
    *t.slot = tab(t.name);
    PageControl2->addTab(*t.slot, t.caption);
  }
  // The programme trees' page exists for its datasets but is never shown.
  setTabShown(TabSheet8, false);
  // Sign-in shows these when the student's state calls for them.
  setTabShown(TabNLTA, false);
  setTabShown(TabThongTinSinhVien, false);
  // Stretch factor 1 gives the tabs all the spare height, while the bars keep their natural size.
  layout->addWidget(PageControl2, 1);
  setCentralWidget(central);
  // Runs after PageControl2 and every page slot are filled, because the tab objects it creates
  // receive the whole window.
  buildTabControls();

  // SignIn is created only once every bar and tab control exists, since it is given the whole
  // window.
  signIn_ = std::make_unique<SignIn>(*this);
  connect(BOK, &QPushButton::clicked, this, [this] { guarded([this] { BOKClick(); }); });
  // Any edit of the student code withdraws what belonged to the previous code: the graduation
  // check and the summer reload are disabled, and the recovery offer is hidden.
  connect(EMaSV, &QLineEdit::textChanged, this, [this] {
    XetTotNghiep->setEnabled(false);
    LoadHocHe->setEnabled(false);
    BResetPass->setVisible(false);
  });
  // Enter in the sign-in boxes is "Đồng ý", the bar's default button (also
  // with a date typed only in part: the sign-in says what is wrong).
  for (QLineEdit* e : {EMaSV, ENgaySinh, EPass}) e->installEventFilter(this);
  // Editing the date or the password also hides the recovery offer, just as editing the code does.
  connect(ENgaySinh, &QLineEdit::textChanged, this, [this] { BResetPass->setVisible(false); });
  connect(EPass, &QLineEdit::textChanged, this, [this] { BResetPass->setVisible(false); });
  // Picking a major and the Load button both run NganhClick, which reloads the selected major's
  // programme.
  connect(Nganh, &RadioGroup::clicked, this, [this] { guarded([this] { NganhClick(); }); });
  connect(DoiMatKhau, &QPushButton::clicked, this, [this] { guarded([this] { DoiMatKhauClick(); }); });
  connect(BResetPass, &QPushButton::clicked, this, [this] { guarded([this] { BResetPassClick(); }); });
  connect(BNCKH, &QPushButton::clicked, this, [this] { guarded([this] { BNCKHClick(); }); });
  connect(Load, &QPushButton::clicked, this, [this] { guarded([this] { NganhClick(); }); });
  // The term navigator does nothing while the term list is not loaded.
  connect(HocKyPrior, &QToolButton::clicked, this, [this] {
    if (S.THocKy.Active()) guarded([this] { S.THocKy.Prior(); });
  });
  connect(HocKyNext, &QToolButton::clicked, this, [this] {
    if (S.THocKy.Active()) guarded([this] { S.THocKy.Next(); });
  });
  connect(&S.THocKy, &RemoteDataset::afterScroll, this, &TFDangKy::termChanged);
  // Both scroll and close of the server-time and student datasets refresh their labels, so closing
  // a dataset also updates the header and student bar.
  connect(&S.TGetDateSrv, &RemoteDataset::afterScroll, this, &TFDangKy::showServerTime);
  connect(&S.TGetDateSrv, &RemoteDataset::afterClose, this, &TFDangKy::showServerTime);
  connect(&S.TLLSV, &RemoteDataset::afterScroll, this, &TFDangKy::showStudent);
  connect(&S.TLLSV, &RemoteDataset::afterClose, this, &TFDangKy::showStudent);
  // Closed majors leave no choice on screen.
  connect(&S.TNganh, &RemoteDataset::afterClose, this, [this] {
    Nganh->clear();
    Load->setVisible(false);
  });
  newVersion = [this] { startNewVersion(*this); };

  // FormCreate runs last, when every widget, SignIn and connection already exists.
  FormCreate();
}

TFDangKy::~TFDangKy() {
  // The research window uses researchState, which goes before the base
  // class deletes the child windows.
  delete FNCKHSV.data();
  // The datasets outlive the window; their signals must not reach it.
  for (RemoteDataset* ds : {&S.THocKy, &S.TGetDateSrv, &S.TLLSV, &S.TNganh}) ds->disconnect(this);
}

// Each group of controls is created before the tab object that receives the window, and all of
// them before SignIn, whose handlers enable and label them.
void TFDangKy::buildTabControls() {
  // Registration tab: the reload button, the add and drop buttons and their
  // reasons; RegistrationTab lays them out.
  Load = button("Load", QStringLiteral("Load"));
  // Load stays hidden until fillMajors finds more than one major; Add and Del stay disabled until
  // enableChanges.
  Load->setVisible(false);
  Add = button("Add", QStringLiteral("Thêm"));
  Add->setEnabled(false);
  Del = button("Del", QStringLiteral("Bớt"));
  Del->setEnabled(false);
  LoiThem = new QGroupBox(QStringLiteral("Lý do Thêm không được(nếu có)"));
  LoiThem->setObjectName("LoiThem");
  LThem = label("LThem");
  LoiBot = new QGroupBox(QStringLiteral("Lý do Bớt không được (nếu có)"));
  LoiBot->setObjectName("LoiBot");
  LBot = label("LBot");
  // Both reason labels get the same look. new QVBoxLayout(box) installs itself on the group box,
  // and addWidget moves the label into it.
  for (auto [box, text] : {std::pair{LoiThem, LThem}, std::pair{LoiBot, LBot}}) {
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet("color: red; font-weight: bold;");
    (new QVBoxLayout(box))->addWidget(text);
  }
  new RegistrationTab(*this);
  auto* profile = new ProfileTab(*this);

  LoadHocHe = button("LoadHocHe", QStringLiteral("Load"));
  LoadHocHe->setEnabled(false);

  XetTotNghiep = button("XetTotNghiep", QStringLiteral("Xét điều kiện tốt nghiệp"));
  XetTotNghiep->setEnabled(false);
  records = new RecordsTabs(*this);
  // The results tab's picture button is the profile tab's photo change,
  // which is only for a student signed in with a verified password.
  connect(records->BitBtn4, &QAbstractButton::clicked, profile->BLoadHinh, [this, profile] {
    // The results tab's button bypasses the profile tab, so the check is made here. A read-only
    // session or a missing student gets the message, and BLoadHinh is not clicked.
    if (S.ReadOnly || !S.hasStudent()) {
      S.dialogs.message(QStringLiteral("Bạn cần đăng nhập (đúng mật khẩu) trước khi thay đổi hình."));
      return;
    }
    profile->BLoadHinh->click();
  });

  PDK = new QWidget;
  PDK->setObjectName("PDK");
  // Disabling PDK disables its children as well. The two buttons are also disabled on their own,
  // so enabling the panel alone leaves them off.
  PDK->setEnabled(false);
  auto* pdk = new QHBoxLayout(PDK);
  BThiLai_Ins = button("BThiLai_Ins", QStringLiteral("Đăng ký"));
  BThiLai_Del = button("BThiLai_Del", QStringLiteral("Hủy đăng ký"));
  BThiLai_Ins->setEnabled(false);
  BThiLai_Del->setEnabled(false);
  pdk->addWidget(BThiLai_Ins);
  pdk->addWidget(BThiLai_Del);
  pdk->addStretch(1);
  // Summer, re-examination and English test tabs lay out their controls.
  new SummerTab(*this);
  new RetakeTab(*this);
  new EnglishTab(*this);
  // Syllabus, library and help tabs with the document buttons.
  new SyllabusTab(*this);
  new LibraryTab(*this);
  new HelpTab(*this);
}

QWidget* TFDangKy::buildHeader() {
  auto* bar = new QWidget;
  bar->setObjectName("Panel1");
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(4, 2, 4, 2);
  Label11 = label("Label11", QStringLiteral("Thời gian:  "));
  // The pointing cursor and the event filter make the label act as a button: its mouse release
  // runs Label11Click in eventFilter.
  Label11->setCursor(Qt::PointingHandCursor);
  Label11->installEventFilter(this);
  LGetDateSrv = label("LGetDateSrv");
  LHocKy = label("LHocKy");
  HocKyPrior = new QToolButton;
  HocKyPrior->setObjectName("HocKyPrior");
  HocKyPrior->setArrowType(Qt::LeftArrow);
  HocKyNext = new QToolButton;
  HocKyNext->setObjectName("HocKyNext");
  HocKyNext->setArrowType(Qt::RightArrow);
  BQuiChe = button("BQuiChe", QStringLiteral("Qui chế 1574"));
  BHuongDan = button("BHuongDan", QStringLiteral("Hướng dẫn sử dụng"));
  BPhienBanMoi = button("BPhienBanMoi", QStringLiteral("Phiên bản mới"));
  h->addWidget(Label11);
  h->addWidget(LGetDateSrv);
  h->addSpacing(16);
  h->addWidget(HocKyPrior);
  h->addWidget(LHocKy);
  h->addWidget(HocKyNext);
  h->addStretch(1);
  h->addWidget(BQuiChe);
  h->addWidget(BHuongDan);
  h->addWidget(BPhienBanMoi);
  return bar;
}

QWidget* TFDangKy::buildSignInBar() {
  auto* bar = new QWidget;
  bar->setObjectName("PanelDangNhap");
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(4, 2, 4, 2);
  EMaSV = new QLineEdit;
  EMaSV->setObjectName("EMaSV");
  EMaSV->setMaxLength(8);
  // The validator accepts up to eight digits or spaces: "2051 234" passes, and any letter is
  // refused as it is typed.
  EMaSV->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9 ]{0,8}"), EMaSV));
  EMaSV->setFixedWidth(90);
  ENgaySinh = new QLineEdit;
  ENgaySinh->setObjectName("ENgaySinh");
  // The mask keeps the separators at positions 2 and 5, the layout that signin::dateOfBirthMatches
  // compares (day 0-1, month 3-4, year 6-9).
  ENgaySinh->setInputMask("99/99/9999");
  ENgaySinh->setMaxLength(10);
  ENgaySinh->setFixedWidth(100);
  LMatKhau = label("LMatKhau", signin::kPasswordLabel);
  // Room for each of its messages, so the boxes after it stay in place.
  {
    int widest = 0;
    for (const QString& t : {signin::kPasswordLabel, signin::kWrongPasswordLabel, signin::kMustChangeLabel,
                             passchange::kSignInAgain})
      widest = qMax(widest, LMatKhau->fontMetrics().horizontalAdvance(t));
    LMatKhau->setMinimumWidth(widest + 4);
    LMatKhau->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  EPass = new QLineEdit;
  EPass->setObjectName("EPass");
  EPass->setEchoMode(QLineEdit::Password);
  EPass->setMaxLength(20);
  EPass->setFixedWidth(140);
  BOK = button("BOK", QStringLiteral("Đồng ý"));
  DoiMatKhau = button("DoiMatKhau", QStringLiteral("Đổi mật khẩu"));
  DoiMatKhau->setEnabled(false);
  BClose = button("BClose", QStringLiteral("Đóng"));
  connect(BClose, &QPushButton::clicked, this, &QWidget::close);
  // The recovery offer starts hidden and disabled. The edits connected in the constructor hide it
  // again whenever any sign-in box changes.
  BResetPass = button("BResetPass", QStringLiteral("Bạn Quên mật khẩu?"));
  BResetPass->setEnabled(false);
  BResetPass->setVisible(false);
  BNCKH = button("BNCKH", QStringLiteral("Đề tài NCKH"));
  BNCKH->setEnabled(false);
  BHDPMQLKH = button("BHDPMQLKH", QStringLiteral("HD PM QLKH"));
  BSHCD = button("BSHCD", QStringLiteral("SHCD 2021"));
  h->addWidget(new QLabel(QStringLiteral("Mã SV:")));
  h->addWidget(EMaSV);
  h->addWidget(new QLabel(QStringLiteral("Ngày sinh:")));
  h->addWidget(ENgaySinh);
  h->addWidget(LMatKhau);
  h->addWidget(EPass);
  h->addWidget(BOK);
  h->addWidget(DoiMatKhau);
  h->addWidget(BClose);
  h->addWidget(BResetPass);
  h->addStretch(1);
  h->addWidget(BNCKH);
  h->addWidget(BHDPMQLKH);
  h->addWidget(BSHCD);
  return bar;
}

QWidget* TFDangKy::buildStudentBar() {
  auto* bar = new QWidget;
  bar->setObjectName("PanelSinhVien");
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(4, 2, 4, 2);
  h->addWidget(new QLabel(QStringLiteral(" CVHT: ")));
  CVHT = label("CVHT");
  h->addWidget(CVHT);
  h->addSpacing(12);
  Nganh = new RadioGroup(QStringLiteral("Ngành học"), 2);
  Nganh->setObjectName("Nganh");
  Nganh->setMinimumWidth(220);
  h->addWidget(Nganh);
  h->addSpacing(12);
  HoTen = label("HoTen");
  // The bold font is copied from HoTen and reused for TBCTL, so both keep the label's default
  // family and size.
  QFont bold = HoTen->font();
  bold.setBold(true);
  HoTen->setFont(bold);
  h->addWidget(HoTen);
  h->addStretch(1);
  h->addWidget(new QLabel(QStringLiteral(" Điểm TBCTL:")));
  TBCTL = label("TBCTL");
  TBCTL->setFont(bold);
  h->addWidget(TBCTL);
  return bar;
}

void TFDangKy::setTabShown(QWidget* tab, bool shown) {
  // setTabVisible keeps the page at its index, unlike removing it, so showing it later puts it
  // back in its place.
  PageControl2->setTabVisible(PageControl2->indexOf(tab), shown);
}

bool TFDangKy::tabShown(QWidget* tab) const { return PageControl2->isTabVisible(PageControl2->indexOf(tab)); }

bool TFDangKy::eventFilter(QObject* o, QEvent* e) {
  // The click is handled but not consumed; the event still goes on to QMainWindow::eventFilter.
  if (o == Label11 && e->type() == QEvent::MouseButtonRelease) guarded([this] { Label11Click(); });
  if ((o == EMaSV || o == ENgaySinh || o == EPass) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Key_Return is the main key and Key_Enter is the keypad's; both click BOK.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      BOK->click();
      // Returning true keeps the key from the line edit, so the box itself never sees Enter.
      return true;
    }
  }
  return QMainWindow::eventFilter(o, e);
}

}  // namespace qzv::client
