// Every window on the students' common screens, 1366×768 and 1920×1080:
// the window fits (its minimum size is not larger than the screen less the
// task bar and title) and on every tab each caption, button, check box and
// tab header has the room of its text and can be reached, by scrolling if
// need be. With QZV_SCREENSHOT_DIR set, every page is saved there as PNG.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "../core/qt_print.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/gui/profile_tab.h"
#include "client/research/gui/TFNCKHSV.h"
#include "client/research/gui/side_panel.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"
#include "layout_check.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

struct Screen {
  int width, height;
};
// What a maximised window gets: the screen less a panel and a title bar.
QSize clientArea(Screen s) { return {s.width, s.height - 64}; }
const Screen kScreens[] = {{1366, 768}, {1920, 1080}};

struct LayoutFitTest : MainWindowTest {
  LayoutFitTest() {
    // The editor's lists.
    svc.answer("Select * From cbDanToc",
               makeResult({"madantoc", "t_dantoc"}, {{txt("01"), txt("Kinh")}, {txt("02"), txt("Tày")}}));
    svc.answer("Select * From cbtgiao", makeResult({"matgiao", "t_tgiao"}, {{txt("00"), txt("Không")}}));
    svc.answer("Select * From Tinh", makeResult({"MaTinh", "TenTinh"}, {{txt("46"), txt("Thừa Thiên Huế")}}));
    svc.answer("Select * From Huyen",
               makeResult({"MaTinh", "MaHuyen", "TenHuyen"}, {{txt("46"), txt("46001"), txt("TP Huế")}}));
    svc.answer("Select * From ThongBao where ID=1", oneRow({"ID", "ThongBao"}, {num(1), txt("Thông báo")}));
    // The research window's notices and catalogue.
    svc.answer(research::sql::kThongBao,
               makeResult({"ID", "ThongBaoID", "TieuDeTB", "NamTB", "NgayCuoi1", "HetHan1", "TenFile"},
                          {{num(1), txt("TB202601"), txt("Thông báo đăng ký đề tài năm 2026"), num(2026),
                            txt("15/01/2027"), Value::boolean(false), txt("TB.rtf")}}));
    svc.answer(research::sql::catalogueSections(1),
               makeResult({"Phan", "TenDM"}, {{txt("KH00"), txt("Đề tài nghiên cứu khoa học sinh viên")}}));
    svc.answer(research::sql::catalogueItems(1, "KH00", false),
               makeResult({"Phan", "Muc", "DanhMucID", "NoiDung", "GioChuan", "DVT"},
                          {{txt("KH00"), txt("1"), txt("KH00000"), txt("Đề tài cấp Khoa"), num(50), txt("Đề tài")}}));
    // One open registration, with nothing proposed or accepted yet.
    const std::vector<std::string> cols = {"ID", "DangKyID", "DanhMucID", "ThongBaoID", "NamTB", "TenDeTai", "Loai",
                                           "ChuNhiem", "Xong", "DonViDuyet", "TruongDuyet", "KinhPhiTong", "CoFile",
                                           "HetHan1", "ThoiGianThucHien", "TenFile"};
    const Row reg = {num(1), txt("DK0001"), txt("KH00000"), txt("TB202601"), num(2026),
                     txt("Ứng dụng học máy trong dự báo kết quả học tập"), txt("Sinh viên"), txt("Nguyễn Văn An"),
                     Value::boolean(false), Value::boolean(false), Value::boolean(false), Value::real(0),
                     Value::boolean(false), Value::boolean(false), txt("12 tháng"), txt("DangKy.docx")};
    for (const QString& list : {research::sql::registrations(kCode), research::sql::openRegistrations(kCode)})
      svc.answer(list, makeResult(cols, {reg}));
    svc.answerPrefix(research::sql::registrations(kCode) + QStringLiteral(" where ID="), makeResult(cols, {reg}));
    for (const QString& list : {research::sql::proposals(kCode), research::sql::proposalsWithoutProject(kCode),
                                research::sql::projects(kCode)})
      svc.answer(list, makeResult({"ID", "ThuyetMinhID", "DeTaiID"}));
  }

  void signedIn() {
    start();
    signIn(kCode, "05/09/2004", "Abc@12345");
    dialogs.clear();
  }

  // Sizes `window` as maximised on each screen and checks every tab.
  void checkOnEveryScreen(QWidget* window, const char* name) {
    for (Screen s : kScreens) {
      const QSize area = clientArea(s);
      SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(QString::fromLatin1(name)).arg(s.width).arg(s.height).toStdString());
      window->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
      window->resize(area);
      QApplication::processEvents();
      EXPECT_EQ(window->size(), area) << "minimum " << window->minimumSize().width() << "x"
                                      << window->minimumSize().height();
      forEveryTab(window, [&](const QString& page) {
        QApplication::processEvents();
        EXPECT_EQ(layoutFaults(window).join(QLatin1Char('\n')).toStdString(), "") << page.toStdString();
        const QString dir = qEnvironmentVariable("QZV_SCREENSHOT_DIR");
        if (!dir.isEmpty() && s.width == 1366) {
          QString file = QString::fromLatin1(name) + page;
          file.replace(QRegularExpression(QStringLiteral("[/ ]+")), QStringLiteral("-"));
          window->grab().save(QDir(dir).filePath(file + QStringLiteral(".png")));
        }
      });
    }
  }
};

TEST_F(LayoutFitTest, MainWindowBeforeAndAfterSignIn) {
  setStudent(txt("HASH(Abc@12345)"), 1);  // with the English test's tab
  start();
  checkOnEveryScreen(w.get(), "main-signed-out");
  signIn(kCode, "05/09/2004", "Abc@12345");
  checkOnEveryScreen(w.get(), "main");
  // The bar's message changes its text, not the place of the boxes.
  const int box = w->EPass->mapTo(w.get(), QPoint()).x();
  signIn(kCode, "05/09/2004", "sai");
  QApplication::processEvents();
  EXPECT_EQ(w->EPass->mapTo(w.get(), QPoint()).x(), box);
  EXPECT_EQ(layoutFaults(w.get()).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(LayoutFitTest, ProfileEditor) {
  signedIn();
  auto* tab = w->findChild<ProfileTab*>();
  ASSERT_NE(tab, nullptr);
  w->PageControl2->setTabVisible(w->PageControl2->indexOf(w->TabThongTinSinhVien), true);
  tab->HSSV_ChiTiet->click();
  TFHSSV_ChiTiet* ed = tab->editor();
  ASSERT_NE(ed, nullptr);
  checkOnEveryScreen(ed, "profile-editor");
}

TEST_F(LayoutFitTest, ResearchWindowWithItsSidePanelAtAFixedWidth) {
  signedIn();
  research::ResearchState state;
  auto* r = new research::TFNCKHSV(session, state, nullptr);
  r->show();
  r->FormShow();
  checkOnEveryScreen(r, "research");
  // Each date box shows a whole date on the smaller screen.
  r->resize(clientArea(kScreens[0]));
  int dateBoxes = 0;
  forEveryTab(r, [&](const QString& page) {
    QApplication::processEvents();
    const QString hint = QStringLiteral("Lấy 01 nếu không có ngày");
    for (auto* e : r->findChildren<QLineEdit*>()) {
      if (!e->isVisibleTo(r) || (e->toolTip() != hint && e->placeholderText() != hint)) continue;
      ++dateBoxes;
      EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(QStringLiteral("01/03/2026")) + 8)
          << page.toStdString() << " " << e->objectName().toStdString();
    }
  });
  EXPECT_GT(dateBoxes, 0);
  // Switching pages does not move the panel's edge.
  const int edge = r->PagaCtrlKhoaHoc->mapTo(r, QPoint()).x();
  for (int i : {0, 1, 2, 0}) {
    r->sPageControl1->setCurrentIndex(i);
    for (int j : {2, 1, 0}) {
      r->side->PageCtrlDuLieu->setCurrentIndex(j);
      QApplication::processEvents();
      EXPECT_EQ(r->PagaCtrlKhoaHoc->mapTo(r, QPoint()).x(), edge);
    }
  }
  delete r;
}

}  // namespace
}  // namespace qzv::client::testing
