// The syllabus, library and help tabs driven through their controls over
// scripted answers: what is sent, what is shown, what is enabled.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "client/app/gui/radio_group.h"
#include "client/build_settings.h"
#include "client/data/gui/data_grid.h"
#include "client/documents/gui/help_tab.h"
#include "client/documents/gui/library_tab.h"
#include "client/documents/gui/syllabus_tab.h"
#include "client/files/file_transfer.h"
#include "client/files/gui/video_viewer.h"
#include "client/identity/settings.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

const QString kDayLoans = QStringLiteral("Select * From FC_TV_MuonTra_Ngay('01/01/2001',1)");
const QString kCode3 = QStringLiteral("Select left(newID(),3) as KQ ");

// Fixture for the document tabs. Each test runs inside a fresh temporary working folder, so files
// written by downloads land there and are deleted with it. The shell records what would be opened
// instead of launching anything. The constructor scripts the catalogue search, copies and
// day-loans answers, so library tests need not set them up themselves.
struct DocumentsTest : MainWindowTest {
  QTemporaryDir dir;
  // Member initialisers run before the constructor body, so this captures the folder in use before
  // the switch into dir.
  QString oldDir = QDir::currentPath();
  RecordingShell shell;

  DocumentsTest() {
    // Test mode points QStandardPaths at test locations, so anything the client writes there stays
    // out of the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QDir::setCurrent(dir.path());
    // Open requests go to the recorder; tests read the opened paths back with shell.opened().
    session.shell = &shell;
    // A prefix answer matches any search criteria, so every search returns these two titles. The
    // first has a null TenTacGia2; the second has both author columns filled, and the test reads
    // them after moving to it.
    svc.answerPrefix(QStringLiteral("Select * From FC_TV_TraCuu("),
                     makeResult({"TT", "TenTaiLieu", "TenTacGia", "TenTacGia1", "TenTacGia2", "DauID"},
                                {{num(1), txt("Toán cao cấp"), txt("Nguyễn Văn An"), txt("Nguyễn Văn An"),
                                  Value::null(), txt("DS01")},
                                 {num(2), txt("Giải tích"), txt("Lê Toàn, Hà My"), txt("Lê Toàn"), txt("Hà My"),
                                  txt("DS02")}}));
    // One copy, barcode TV0001, belonging to title DS01, which is the first search row.
    svc.answerPrefix(QStringLiteral("Select * From FC_TV_TaiLieuCuon("),
                     makeResult({"TT", "DauID", "CuonID", "MaVach", "TenKho", "ThanhLy", "MaBD"},
                                {{num(1), txt("DS01"), txt("C1"), txt("TV0001"), txt("Kho mượn"),
                                  Value::boolean(false), Value::null()}}));
    // Columns only, no rows, so the loans list opens empty whatever student or day is asked.
    svc.answerPrefix(QStringLiteral("Select * From FC_TV_MuonTra_Ngay("), makeResult({"TT", "MaBD", "MaVach"}));
  }
  // The destructor body runs before the members are destroyed, so the process has left dir before
  // QTemporaryDir removes it.
  ~DocumentsTest() override { QDir::setCurrent(oldDir); }

  template <typename T>
  T* tab() {
    return w->findChild<T*>();
  }
};

TEST_F(DocumentsTest, TheCatalogueIsSearchedBeforeSignInWithTheCriteriaAsTyped) {
  start();
  auto* lib = tab<LibraryTab>();
  ASSERT_NE(lib, nullptr);
  // Cleared so that sent() holds only the click's statement and not the ones sent while the window
  // started.
  svc.clearCalls();
  // Nothing typed: four empty literals; the server decides.
  lib->BitBtn11->click();
  EXPECT_EQ(sent(), QStringList{"Open: Select * From FC_TV_TraCuu(N'',N'',N'',N'') "});

  // Enter in the barcode box searches; quotes are doubled.
  lib->ETenTaiLieu->setText(QStringLiteral("Toán cao cấp"));
  lib->ETenTacGia->setText(QStringLiteral("O'Brien"));
  lib->EMaVach->setText(QStringLiteral("TV0001"));
  svc.clearCalls();
  // After this key press, the expected statement shows O'Brien doubled to O''Brien, and the four
  // criteria appear in the order title, author, barcode, then an empty fourth.
  QTest::keyClick(lib->EMaVach, Qt::Key_Return);
  EXPECT_EQ(sent(), QStringList{"Open: Select * From FC_TV_TraCuu(N'Toán cao cấp',N'O''Brien',N'TV0001',N'') "});
  // The memo follows the current row, which is the first result after the search.
  EXPECT_EQ(lib->MTenTaiLieu->toPlainText(), QStringLiteral("Toán cao cấp"));
  // Searching before sign-in raises no dialog.
  EXPECT_TRUE(dialogs.shown().empty());

  // "Open" lists the copies of the current title; moving on empties them.
  svc.clearCalls();
  lib->BitBtn17->click();
  // The copies statement uses the current row's DauID (DS01), quoted without the N prefix the
  // search uses.
  EXPECT_EQ(sent(), QStringList{"Open: Select * From FC_TV_TaiLieuCuon('DS01')"});
  EXPECT_EQ(lib->TTaiLieuCuon.RecordCount(), 1);
  EXPECT_EQ(lib->LMaVachCuon->text(), QStringLiteral("TV0001"));
  // Moving to DS02 closes the copies table, and the author memos switch to the second row's
  // TenTacGia1 and TenTacGia2.
  lib->TTaiLieu.Next();
  EXPECT_FALSE(lib->TTaiLieuCuon.Active());
  EXPECT_EQ(lib->MTacGia1->toPlainText(), QStringLiteral("Lê Toàn"));
  EXPECT_EQ(lib->MTacGia2->toPlainText(), QStringLiteral("Hà My"));
}

// Before sign-in every RLoai item sends kDayLoans. After sign-in items 0 and 1 use the student's
// code with flag 0, item 1 adds the NgayGioTra filter, and item 2 still sends kDayLoans.
TEST_F(DocumentsTest, LoansBeforeSignInAreTheDaysAndAfterItTheStudentsOwn) {
  start();
  auto* lib = tab<LibraryTab>();
  for (int item : {0, 1, 2}) {
    lib->RLoai->setCurrentIndex(item);
    svc.clearCalls();
    lib->BitBtn8->click();
    EXPECT_EQ(sent(), QStringList{"Open: " + kDayLoans}) << item;
  }
  signIn(kCode, QStringLiteral("05/09/2004"), QStringLiteral("Abc@12345"));
  const QStringList expected = {"Open: Select * From FC_TV_MuonTra_Ngay('21001234',0)",
                                "Open: Select * From FC_TV_MuonTra_Ngay('21001234',0) where NgayGioTra is null",
                                "Open: " + kDayLoans};
  for (int item : {0, 1, 2}) {
    lib->RLoai->setCurrentIndex(item);
    svc.clearCalls();
    lib->BitBtn8->click();
    EXPECT_EQ(sent(), QStringList{expected[item]}) << item;
  }
}

// The mode becomes "111" only when the typed text is exactly the shown code followed by the
// suffix. The suffix alone, a wrong code, a lower-case code or a trailing space all leave the mode
// unchanged.
TEST_F(DocumentsTest, TheTerminalGestureNeedsTheShownCodeAndTheSuffix) {
  svc.answer(kCode3, oneRow({"KQ"}, {txt("A1B")}));
  start();
  auto* lib = tab<LibraryTab>();
  // Reads the TraCuu value through the settings; if the read throws, the empty string stands in,
  // so a missing key never equals "111".
  const auto mode = [&] {
    try {
      return Read_Registry_Key(settings, QStringLiteral("TraCuu"));
    } catch (const std::exception&) {
      return QString();
    }
  };
  for (const char* typed : {"A1B", "JQX", "XYZJQX", "a1bJQX", "A1BJQX "}) {
    dialogs.answerInput(QString::fromLatin1(typed));
    QTest::mouseDClick(lib->EMaVach, Qt::LeftButton);
    EXPECT_NE(mode(), QStringLiteral("111")) << typed;
  }
  // Answering nullopt models Cancel in the input dialog. The handler is then called directly
  // rather than through a mouse double-click.
  dialogs.answerInput(std::nullopt);
  lib->EMaVachDblClick();
  EXPECT_NE(mode(), QStringLiteral("111"));
  // The last shown box is the input prompt; its text carries the code taken from kCode3's KQ
  // answer, here A1B.
  const auto& box = dialogs.shown().back();
  EXPECT_EQ(box.caption, QStringLiteral("Thật sự muốn ghi nhớ Tra cứu cho những lần sau?"));
  EXPECT_EQ(box.text, QStringLiteral("Hãy nhập Mã Code: A1B"));
  EXPECT_TRUE(dialogs.messages().isEmpty());

  dialogs.answerInput(QStringLiteral("A1BJQX"));
  lib->EMaVachDblClick();
  // A1B followed by the suffix is the one input that stores "111".
  EXPECT_EQ(mode(), QStringLiteral("111"));

  // A failed code is the step's error.
  svc.failOn(kCode3, QStringLiteral("hết kết nối"));
  dialogs.clear();
  QTest::mouseDClick(lib->EMaVach, Qt::LeftButton);
  // The expected error names the statement without its alias, then a colon and the server's text.
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::ErrorBox), QStringList{"Select left(newID(),3): hết kết nối"});
}

// Adds s, the syllabus tab, and helpers for checking downloads and building approved-version rows.
struct SyllabusTest : DocumentsTest {
  SyllabusTab* s = nullptr;
  // The shell opened `name` in the working folder, holding `bytes`.
  void expectOpened(const QString& name, const QByteArray& bytes) {
    // Downloads are expected in the current folder, which the fixture has set to the temporary
    // dir.
    const QString written = QDir(QDir::currentPath()).filePath(name);
    EXPECT_EQ(shell.opened(), QStringList{written});
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
  }
  // The window must exist before findChild can find the tab, so start() comes first. The tab is
  // taken before sign-in, and sign-in is what loads the course's versions.
  void signedIn() {
    start();
    s = tab<SyllabusTab>();
    signIn(kCode, QStringLiteral("05/09/2004"), QStringLiteral("Abc@12345"));
  }
  // Column layout of a FC_DCCTHP_MaHP answer; callers supply only the rows.
  static ResultSet versions(std::vector<std::vector<Value>> rows) {
    return makeResult({"ID", "MaHP", "TuNam", "FileName", "Duyet", "NguoiDuyet"}, std::move(rows));
  }
};

// No version answer is scripted here, so the year box stays empty and both syllabus buttons stay
// off.
TEST_F(SyllabusTest, ACourseWithoutAnApprovedSyllabusOffersNothing) {
  signedIn();
  EXPECT_EQ(s->CBTuNam->count(), 0);
  EXPECT_FALSE(s->BDCHP_Print->isEnabled());
  EXPECT_FALSE(s->BDCHP_LoadFile->isEnabled());
  EXPECT_FALSE(s->TDCCTHP_TL.Active());
  EXPECT_EQ(s->LMaHP->text(), QStringLiteral("INF101"));
  // Asked anyway: the message, nothing sent.
  svc.clearCalls();
  // The handler is called directly because the disabled button cannot be clicked.
  s->BDCHP_LoadFileClick();
  EXPECT_EQ(dialogs.messages(), QStringList{"Chưa có ĐCHP"});
  EXPECT_TRUE(sent().isEmpty());
}

TEST_F(SyllabusTest, VersionsMaterialsAndTheirFiles) {
  // Version 31 (2021) has an uploaded file; version 32 (2024) has a null FileName.
  svc.answer(QStringLiteral("Select * From FC_DCCTHP_MaHP('INF101') where Duyet=1"),
             versions({{num(31), txt("INF101"), num(2021), txt("DCCT.rtf"), Value::boolean(true), txt("TK")},
                       {num(32), txt("INF101"), num(2024), Value::null(), Value::boolean(true), txt("TK")}}));
  // Material 8 has a file whose name contains '?'; material 9 has none.
  const auto materials = makeResult({"TaiLieuID", "TT", "LoaiTL", "TenLoai", "TenTaiLieu", "SLCo", "FileTaiLieu"},
                                    {{num(8), num(1), num(1), txt("Giáo trình"), txt("A"), num(3), txt("GT?1.pdf")},
                                     {num(9), num(2), num(2), txt("Tham khảo"), txt("B"), num(0), Value::null()}});
  svc.answer(QStringLiteral("Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=31"), materials);
  svc.answer(QStringLiteral("Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=32"), makeResult({"TaiLieuID"}));
  // The blob is files::pack of these bytes, and expectOpened compares the written file with the
  // unpacked original.
  const QByteArray pdf("%PDF-1.4 giáo trình");
  svc.answer(QStringLiteral("Exec USP_DCCTHP_TaiLieu_DownLoadFile   8"),
             oneRow({"FileName", "Data"}, {txt("GT?1.pdf"), Value::blob(files::pack(pdf).toStdString())}));
  signedIn();

  EXPECT_EQ(s->CBTuNam->count(), 2);
  EXPECT_EQ(s->CBTuNam->itemText(1), QStringLiteral("2024"));
  EXPECT_TRUE(s->BDCHP_Print->isEnabled());
  EXPECT_TRUE(s->BDCHP_LoadFile->isEnabled());
  EXPECT_TRUE(s->CBDuyet->isChecked());
  // A material with a file, and one without.
  EXPECT_TRUE(s->BTaiLieu_LoadFile->isEnabled());
  svc.clearCalls();
  s->BTaiLieu_LoadFile->click();
  EXPECT_EQ(sent(), QStringList{"Open: Exec USP_DCCTHP_TaiLieu_DownLoadFile   8"});
  // The '?' in GT?1.pdf is written as '-' in the saved name.
  expectOpened(QStringLiteral("GT-1.pdf"), pdf);
  // Row 9 has a null FileTaiLieu, so the material button turns off.
  s->TDCCTHP_TL.Next();
  EXPECT_FALSE(s->BTaiLieu_LoadFile->isEnabled());

  // The other version: its materials, no uploaded file, printing still possible.
  svc.clearCalls();
  // Item 1 is 2024, which is version 32. Only its materials are fetched, and its null FileName
  // turns the file button off.
  s->CBTuNam->activated(1);
  EXPECT_EQ(sent(), QStringList{"Open: Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=32"});
  EXPECT_FALSE(s->BDCHP_LoadFile->isEnabled());
  EXPECT_TRUE(s->BDCHP_Print->isEnabled());
  EXPECT_FALSE(s->BTaiLieu_LoadFile->isEnabled());

  // Printing reopens the seven report lists of this version, in order.
  svc.answerPrefix(QStringLiteral("Select * From HocPhan_DCCT_"), makeResult({"TT"}));
  svc.answer(QStringLiteral("Select * From FC_DCCTHP_MaHP('INF101') where ID=32"),
             oneRow({"ID", "MaHP", "TenHP", "ThiTyLe"}, {num(32), txt("INF101"), txt("Tin học"), Value::real(60)}));
  std::optional<docs::SyllabusReport> printed;
  // The preview hook is replaced so the report is captured instead of shown.
  s->preview = [&](const docs::SyllabusReport& r) { printed = r; };
  svc.clearCalls();
  s->BDCHP_Print->click();
  EXPECT_EQ(sent(), (QStringList{"Open: Select * From HocPhan_DCCT_CauTruc where MaHP_ID=32",
                                 "Open: Select * From HocPhan_DCCT_KHPP where MaHP_ID=32",
                                 "Open: Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=32",
                                 "Open: Select * From HocPhan_DCCT_BoPhan where MaHP_ID=32",
                                 "Open: Select * From FC_DCCTHP_MaHP('INF101') where ID=32",
                                 "Open: Select * From HocPhan_DCCT_TaiLieu where LoaiTL=1 and MaHP_ID=32",
                                 "Open: Select * From HocPhan_DCCT_TaiLieu where LoaiTL=2 and MaHP_ID=32"}));
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(printed->value(QStringLiteral("TenHP")), QStringLiteral("Tin học"));
  // thiTyLe comes from the header row's ThiTyLe column, 60 here.
  EXPECT_DOUBLE_EQ(printed->thiTyLe, 60);
}

TEST_F(SyllabusTest, TheProgrammeDocumentOfTheCurrentMajor) {
  // The first major has no FileCTDT; the second, which ends up current, has one.
  svc.answer(kMajors, makeResult({"MaNganh", "TenNganh", "FileCTDT"},
                                 {{txt("7340101"), txt("Quản trị kinh doanh"), Value::null()},
                                  {txt("7480201"), txt("Công nghệ thông tin"), txt("CTDT CNTT.pdf")}}));
  const QByteArray pdf("%PDF-1.4 chương trình");
  svc.answer(QStringLiteral("Exec USP_CTDT_DownLoadFile   7480201"),
             oneRow({"FileName", "Data"}, {txt("CTDT CNTT.pdf"), Value::blob(files::pack(pdf).toStdString())}));
  signedIn();
  // Filling the majors box walks the list to its end: the last major is the
  // current one after sign-in.
  ASSERT_TRUE(s->BLoadCTDT->isEnabled());
  EXPECT_EQ(s->LFileCTDT->text(), QStringLiteral("CTDT CNTT.pdf"));
  svc.clearCalls();
  s->BLoadCTDT->click();
  // The procedure takes the current row's MaNganh, spaces included as the client sends them.
  EXPECT_EQ(sent(), QStringList{"Open: Exec USP_CTDT_DownLoadFile   7480201"});
  // Unlike '?', the space in the name is kept on disk.
  expectOpened(QStringLiteral("CTDT CNTT.pdf"), pdf);
  // The first major has no document: the button follows the row; asked
  // anyway, the message and nothing sent.
  session.TNganh.First();
  EXPECT_FALSE(s->BLoadCTDT->isEnabled());
  svc.clearCalls();
  s->BLoadCTDTClick();
  EXPECT_EQ(dialogs.messages(), QStringList{"Chưa có file CTĐT!"});
  EXPECT_TRUE(sent().isEmpty());
}

// CauTruc is the first print statement. Its failure yields exactly one message carrying the
// server's text, and the preview hook never runs.
TEST_F(SyllabusTest, ThePrintErrorIsShownAndNoPreview) {
  svc.answer(QStringLiteral("Select * From FC_DCCTHP_MaHP('INF101') where Duyet=1"),
             versions({{num(31), txt("INF101"), num(2021), Value::null(), Value::boolean(true), txt("TK")}}));
  // Version 31 needs a materials answer so that sign-in can load it.
  svc.answerPrefix(QStringLiteral("Select * From HocPhan_DCCT_TaiLieu where MaHP_ID="), makeResult({"TaiLieuID"}));
  svc.failOnPrefix(QStringLiteral("Select * From HocPhan_DCCT_CauTruc"), QStringLiteral("mất kết nối"));
  signedIn();
  bool previewed = false;
  s->preview = [&](const docs::SyllabusReport&) { previewed = true; };
  dialogs.clear();
  s->BDCHP_Print->click();
  EXPECT_FALSE(previewed);
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("mất kết nối")));
}

TEST_F(DocumentsTest, HelpButtonsFetchTheRegulationAndTheGuide) {
  // The regulation is fetched in two steps: the QuiDinhFile row gives QuiDinhID 1574 and TenFile,
  // then the load procedure is called with 1574 and 6. Err 0 with data is written under TenFile
  // and opened.
  svc.answer(QStringLiteral("Select * From QuiDinhFile where ID=1 "),
             oneRow({"ID", "QuiDinhID", "TenFile"}, {num(1), num(1574), txt("QuyChe?1574.rtf")}));
  svc.answer(QStringLiteral("Exec USP_QZV_LoadFile 1574,6"),
             oneRow({"Err", "ErrorMessage", "Data"}, {num(0), txt(""), Value::blob("{\\rtf1 quy che}")}));
  svc.answer(QStringLiteral("Select * From Program where ID=7"),
             oneRow({"ID", "FileName", "NoiDung"},
                    {num(7), txt("HDSD.rtf"), Value::blob(files::pack("ban 1").toStdString())}));
  start();
  svc.clearCalls();
  w->BQuiChe->click();
  EXPECT_EQ(sent(), (QStringList{"Open: Select * From QuiDinhFile where ID=1 ", "Open: Exec USP_QZV_LoadFile 1574,6"}));
  // This name keeps its '?' as given, in contrast with the material download.
  const QString rule = QDir(QDir::currentPath()).filePath(QStringLiteral("QuyChe?1574.rtf"));
  EXPECT_EQ(shell.opened(), QStringList{rule});

  // The guide: cancelled, then saved, then opened again without rewriting.
  const QString guide = dir.filePath(QStringLiteral("guide.rtf"));
  // A cancelled save dialog writes nothing.
  dialogs.answerSaveFile(std::nullopt);
  w->BHuongDan->click();
  EXPECT_FALSE(QFile::exists(guide));
  dialogs.answerSaveFile(guide);
  w->BHuongDan->click();
  // The blob is swapped to "ban 2". The file still holds "ban 1" after the third click, so an
  // existing guide file is opened as it is.
  svc.answer(QStringLiteral("Select * From Program where ID=7"),
             oneRow({"ID", "FileName", "NoiDung"},
                    {num(7), txt("HDSD.rtf"), Value::blob(files::pack("ban 2").toStdString())}));
  dialogs.answerSaveFile(guide);
  w->BHuongDan->click();
  QFile f(guide);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("ban 1"));
  // Index 0 is the regulation; the second and third clicks each open the guide.
  EXPECT_EQ(shell.opened().mid(1), (QStringList{guide, guide}));
  EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).isEmpty());

  // The new-version button hands over to the procedure.
  w->BPhienBanMoi->click();
  EXPECT_EQ(newVersionCalls, 1);
}

TEST_F(DocumentsTest, TheHelpTabShowsTheNoticeAndItsLinks) {
  // The stored notice uses CRLF; the plain-text view shows a single newline.
  svc.answer(QStringLiteral("Select * from ThongBao where ID=0 "),
             oneRow({"ID", "ThongBao"}, {num(0), txt("Hướng dẫn đăng ký\r\nBước 1")}));
  start();
  auto* help = tab<HelpTab>();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->DBRichEdit1->toPlainText(), QStringLiteral("Hướng dẫn đăng ký\nBước 1"));
  EXPECT_EQ(help->pages->tabText(help->pages->currentIndex()), QStringLiteral("Đăng nhập MS Mail"));
  EXPECT_TRUE(help->sWebLabel1->text().contains(QStringLiteral("Click open mail: ")));
  // "Xem" and the label both open the guidance video, not the inbox.
  const QString video = QString::fromUtf8(build::kHelpVideoUrl);
  // The URL is compared HTML-escaped because it sits inside the label's href attribute.
  EXPECT_TRUE(help->sWebLabel1->text().contains(QStringLiteral("href=\"") + video.toHtmlEscaped() + "\""));
  help->sButton1->click();
  // Emitting linkActivated stands for a click on the label's link.
  emit help->sWebLabel1->linkActivated(video);
  EXPECT_EQ(shell.opened(), (QStringList{video, video})) << qPrintable(shell.opened().join(" "));
}

TEST_F(DocumentsTest, TheVersionCheckKeepsTheAnnouncedHash) {
  // The answer's SHA256 column is kept in the session after start.
  svc.answer(kVersion, oneRow({"DK", "KQ", "SHA256"}, {num(1), txt(""), txt("ab12")}));
  start();
  EXPECT_EQ(session.AppVersion, QStringLiteral("V1.0.1.5"));
  EXPECT_EQ(session.NewVersionSHA256, QStringLiteral("ab12"));
}

TEST_F(DocumentsTest, TheGuidanceVideoButtonsOpenTheirViewer) {
  // Both rows have an empty YouTube column and give the file name to play.
  svc.answer(QStringLiteral("Select * From QuiDinhFile where ID= 25"),
             oneRow({"ID", "QuiDinhID", "TenFile", "YouTube"}, {num(25), num(25), txt("SHCD2021.mp4"), txt("")}));
  svc.answer(QStringLiteral("Select * From QuiDinhFile where ID= 19"),
             oneRow({"ID", "QuiDinhID", "TenFile", "YouTube"}, {num(19), num(19), txt("HD_PM_QLKH.mp4"), txt("")}));
  // Both videos are on disk already: played from there, nothing fetched.
  for (const char* name : {"SHCD2021.mp4", "HD_PM_QLKH.mp4"}) {
    // The files are written beforehand so the viewer finds them locally.
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("video");
  }
  start();
  auto* help = tab<HelpTab>();
  // The folder must be set before the clicks, since it is where the viewer looks for the files.
  help->viewer->folder = dir.path();
  QStringList played;
  help->viewer->play = [&](TFVideoPlayer*, const QString& p) { played << p; };
  for (QPushButton* b : {w->BSHCD, w->BHDPMQLKH}) {
    b->click();
    // Each button stays off while its viewer window is open and comes back on when the window
    // closes.
    EXPECT_FALSE(b->isEnabled());
    ASSERT_NE(help->viewer->window(), nullptr);
    help->viewer->window()->close();
    EXPECT_TRUE(b->isEnabled());
  }
  // Each button plays its own video.
  EXPECT_EQ(played,
            (QStringList{dir.filePath(QStringLiteral("SHCD2021.mp4")), dir.filePath(QStringLiteral("HD_PM_QLKH.mp4"))}))
      << qPrintable(played.join(" "));
  // No load call for ID 25 shows that the file on disk was played and nothing was downloaded.
  EXPECT_EQ(svc.countStatement(QStringLiteral("Exec USP_QZV_LoadFile 25,6")), 0);
  EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).isEmpty());
}

}  // namespace
}  // namespace qzv::client::testing
