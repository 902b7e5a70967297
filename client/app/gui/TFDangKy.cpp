#include "client/app/gui/TFDangKy.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qzv::client {
namespace {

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

TFDangKy::TFDangKy(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FDangKy");
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(3);
  layout->addWidget(buildHeader());
  layout->addWidget(buildSignInBar());
  layout->addWidget(buildStudentBar());

  PageControl2 = new QTabWidget;
  PageControl2->setObjectName("PageControl2");
  PageControl2->setDocumentMode(true);
  PageControl2->setUsesScrollButtons(false);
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
  layout->addWidget(PageControl2, 1);
  setCentralWidget(central);

  Timer1.setInterval(60000);
}

QWidget* TFDangKy::buildHeader() {
  auto* bar = new QWidget;
  bar->setObjectName("Panel1");
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(4, 2, 4, 2);
  Label11 = label("Label11", QStringLiteral("Thời gian:  "));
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
  EMaSV->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9 ]{0,8}"), EMaSV));
  EMaSV->setFixedWidth(90);
  ENgaySinh = new QLineEdit;
  ENgaySinh->setObjectName("ENgaySinh");
  ENgaySinh->setInputMask("99/99/9999");
  ENgaySinh->setMaxLength(10);
  ENgaySinh->setFixedWidth(100);
  LMatKhau = label("LMatKhau", QStringLiteral("Mật khẩu:"));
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
  h->addWidget(new QLabel(QStringLiteral("Ngành học")));
  Nganh = new QComboBox;
  Nganh->setObjectName("Nganh");
  Nganh->setMinimumWidth(220);
  h->addWidget(Nganh);
  h->addSpacing(12);
  HoTen = label("HoTen");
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
  PageControl2->setTabVisible(PageControl2->indexOf(tab), shown);
}

bool TFDangKy::tabShown(QWidget* tab) const { return PageControl2->isTabVisible(PageControl2->indexOf(tab)); }

bool TFDangKy::eventFilter(QObject* o, QEvent* e) {
  if (o == Label11 && e->type() == QEvent::MouseButtonRelease) emit timeLabelClicked();
  return QMainWindow::eventFilter(o, e);
}

}  // namespace qzv::client
