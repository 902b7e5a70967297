// Every window on the students' common screens, 1366×768 and 1920×1080
// (their free area: the screen less 64 pixels for a panel), in the
// program's own font: each window opened as the program opens it keeps its
// frame inside the free area of its screen, at its own first size and when
// restored from maximised; on every tab each caption, button, check box and
// tab header has the room of its text and can be reached, by scrolling if
// need be, no form scrolls sideways, and no character shows as an empty
// box. With QZV_SCREENSHOT_DIR set, every page is saved there as PNG.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../core/qt_print.h"
#include "client/account/gui/TFSVPass.h"
#include "client/account/gui/TFSVResetPass.h"
#include "client/app/gui/TFMSG.h"
#include "client/app/gui/TFMsgBox.h"
#include "client/app/program.h"
#include "client/files/gui/video_viewer.h"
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

const char* const kScreens[] = {"1366x768", "1920x1080"};

QString text(const QRect& r) {
  return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

struct LayoutFitTest : MainWindowTest {
  QScreen* screen = nullptr;

  LayoutFitTest() {
    setProgramFont();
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
    // The recovery window's settings, quota and code.
    svc.answer(QStringLiteral("select * from FC_HeThong()"),
               oneRow({"HocKy", "NamHoc1", "ThoiGianToiDa", "ThiHocKy", "ThiNamHoc", "BatDauDangKy", "KetThucDangKy",
                       "BatDauDKThiLai", "KetThucDKThiLai", "ReSetPassTG", "ResetPassHD"},
                      {num(1), num(2023), num(30), txt("2"), txt("2022"), dt(2023, 8, 1), dt(2023, 8, 20),
                       dt(2023, 9, 1), dt(2023, 9, 10), num(10),
                       txt("Bước 1: nhập đúng mã xác nhận hiển thị bên dưới rồi bấm \"Send To Email\". Bước 2: mở "
                           "hộp thư, nhập mã OTP nhận được trước khi hết giờ rồi bấm OK.")}));
    svc.answer("Select dbo.FC_ResetPass_QuaSL('21001234' ,1) as KQ ", oneRow({"KQ"}, {txt("OK")}));
    svc.answer("Select right(newID(),12) as KQ ", oneRow({"KQ"}, {txt("7F3A09C2B1DE")}));
  }

  // The main window as the program opens it, on the screen `name`: the
  // screen's free area, maximised. Boxes without a parent open where the
  // pointer is.
  void startOn(const char* name) {
    screen = namedScreen(QString::fromLatin1(name));
    ASSERT_NE(screen, nullptr) << "no screen " << name;
    QCursor::setPos(screen->availableGeometry().center());
    w = std::make_unique<TFDangKy>(session);
    w->newVersion = [this] { ++newVersionCalls; };
    w->setScreen(screen);
    openMainWindow(*w, screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  void signedInOn(const char* name) {
    startOn(name);
    signIn(kCode, "05/09/2004", "Abc@12345");
    dialogs.clear();
  }

  // The window as it opened: its frame inside the free area of its screen,
  // also at the size it goes back to when not maximised (a desktop that
  // does not maximise shows that size); then every page.
  void check(QWidget* window, const QString& name) {
    QApplication::processEvents();
    ASSERT_TRUE(window->isVisible()) << name.toStdString();
    const QRect area = window->screen()->availableGeometry();
    if (window->parentWidget()) {
      EXPECT_EQ(window->screen(), screen) << name.toStdString() << " on another screen";
    }
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << name.toStdString() << ": " << text(frame).toStdString() << " outside "
                                      << text(area).toStdString();
    if (window->isMaximized()) {
      const QRect g = window->geometry();
      const QRect restored = window->normalGeometry().marginsAdded(
          QMargins(g.left() - frame.left(), g.top() - frame.top(), frame.right() - g.right(), frame.bottom() - g.bottom()));
      EXPECT_TRUE(area.contains(restored)) << name.toStdString() << " not maximised: " << text(restored).toStdString()
                                           << " outside " << text(area).toStdString();
    }
    forEveryTab(window, [&](const QString& page) {
      QApplication::processEvents();
      const std::string where = name.toStdString() + page.toStdString();
      EXPECT_EQ(layoutFaults(window).join(QLatin1Char('\n')).toStdString(), "") << where;
      EXPECT_EQ(sidewaysScrolling(window).join(QLatin1Char('\n')).toStdString(), "") << where;
      EXPECT_EQ(missingGlyphs(window).join(QLatin1Char('\n')).toStdString(), "") << where;
      const QString dir = qEnvironmentVariable("QZV_SCREENSHOT_DIR");
      if (!dir.isEmpty() && screen->name() == QLatin1String(kScreens[0])) {
        QString file = name + page;
        file.replace(QRegularExpression(QStringLiteral("[/ ]+")), QStringLiteral("-"));
        window->grab().save(QDir(dir).filePath(file + QStringLiteral(".png")));
      }
    });
  }

  // A modal window the program opens with exec(): checked while it runs,
  // then closed.
  void checkModal(const std::function<void()>& open, const QString& name) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal)
        for (QWidget* t : QApplication::topLevelWidgets())
          if (t->isVisible() && t->isModal()) modal = t;
      if (modal) {
        seen = true;
        check(modal, name);
        modal->close();
      }
    });
    open();
    EXPECT_TRUE(seen) << name.toStdString() << " did not open";
  }
};

TEST_F(LayoutFitTest, MainWindowBeforeAndAfterSignIn) {
  setStudent(txt("HASH(Abc@12345)"), 1);  // with the English test's tab
  for (const char* s : kScreens) {
    SCOPED_TRACE(s);
    startOn(s);
    check(w.get(), "main-signed-out");
    signIn(kCode, "05/09/2004", "Abc@12345");
    check(w.get(), "main");
    // The bar's message changes its text, not the place of the boxes.
    const int box = w->EPass->mapTo(w.get(), QPoint()).x();
    signIn(kCode, "05/09/2004", "sai");
    QApplication::processEvents();
    EXPECT_EQ(w->EPass->mapTo(w.get(), QPoint()).x(), box);
    EXPECT_EQ(layoutFaults(w.get()).join(QLatin1Char('\n')).toStdString(), "");
    w.reset();
  }
}

TEST_F(LayoutFitTest, ProfileEditor) {
  for (const char* s : kScreens) {
    SCOPED_TRACE(s);
    signedInOn(s);
    auto* tab = w->findChild<ProfileTab*>();
    ASSERT_NE(tab, nullptr);
    tab->HSSV_ChiTiet->click();
    TFHSSV_ChiTiet* ed = tab->editor();
    ASSERT_NE(ed, nullptr);
    check(ed, "profile-editor");
    // Its top panel repeats the save and close without scrolling.
    for (QPushButton* b : {ed->FPanel_Top->BLuu, ed->FPanel_Top->BClose})
      EXPECT_EQ(reachable(b, ed).size(), b->size()) << b->text().toStdString();
    ed->onPrint = {};
    checkModal([&] { ed->BInLLSV->click(); }, "profile-preview");
    w.reset();
  }
}

TEST_F(LayoutFitTest, ResearchWindowAsTheMainWindowOpensIt) {
  for (const char* s : kScreens) {
    SCOPED_TRACE(s);
    signedInOn(s);
    w->BNCKH->click();
    research::TFNCKHSV* r = w->FNCKHSV;
    ASSERT_NE(r, nullptr);
    check(r, "research");
    // Each date box shows a whole date.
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
    w.reset();
  }
}

TEST_F(LayoutFitTest, PasswordMessageVideoAndExpiryWindows) {
  for (const char* s : kScreens) {
    SCOPED_TRACE(s);
    signedInOn(s);
    w->DoiMatKhau->click();
    ASSERT_TRUE(w->FSVPass);
    check(w->FSVPass, "password-change");
    w->FSVPass->close();

    signIn(kCode, "05/09/2004", "sai");
    w->BResetPass->click();
    ASSERT_TRUE(w->FSVResetPass);
    check(w->FSVResetPass, "password-recovery");
    w->FSVResetPass->close();

    // The message window, with a long text, as msg() shows it.
    checkModal([] { msg(QStringLiteral("Bạn cần phải đổi mật khẩu trước khi sử dụng!\r") + QString(40, 'x')); },
               "message");

    auto* video = new TFVideoPlayer;
    video->show();
    check(video, "video");
    delete video;

    // The expiry box at the run limit.
    for (int i = 0; i < 30 && !w->FMsgBox; ++i) w->Timer1Timer();
    ASSERT_TRUE(w->FMsgBox);
    check(w->FMsgBox.get(), "expiry");
    w.reset();
  }
}

}  // namespace
}  // namespace qzv::client::testing
