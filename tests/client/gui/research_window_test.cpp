// The research window headless: what the show handler loads, the notice
// and catalogue rule of "Đăng ký mới", the lock rules per state, the save's
// update statement, the withdrawal's confirmation, the upload checks, the
// pointer guard, and closing while a video fetch runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "../core/qt_print.h"
#include "client/app/seams_doubles.h"
#include "client/app/session.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/files/gui/video_viewer.h"
#include "client/identity/identity.h"
#include "client/identity/settings.h"
#include "client/research/gui/TFNCKHSV.h"
#include "client/research/gui/collapsible_panel.h"
#include "client/research/gui/research_widgets.h"
#include "client/research/gui/registration_tab.h"
#include "client/research/gui/side_panel.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"
#include "gui_app.h"

namespace qzv::client::research {
namespace {

using qzv::Value;

// Holds every video fetch until the test lets it go.
class GatedService : public ScriptedDataService {
 public:
  // Starts with no permits, so a gated fetch blocks in acquire until the test calls release.
  QSemaphore gate;
  // Off by default, so setup and the other tests run unblocked. Only the video test turns it on,
  // once the window is open.
  bool gated = false;
  // Statements starting with "Exec USP_QZV_LoadFile" block the calling thread on the gate while
  // gated is set. Every other statement goes straight to the scripted answers.
  ResultSet open(const QString& text, const std::optional<QByteArray>& para, const QString& dataset,
                 OpenOptions options) override {
    if (gated && text.startsWith(QStringLiteral("Exec USP_QZV_LoadFile"))) gate.acquire();
    return ScriptedDataService::open(text, para, dataset, options);
  }
};

// Polls done while pumping events in 10 ms slices, so queued signals, thread finishes and deferred
// deletes can run in between. The final call gives the verdict, so a timeout returns false and a
// condition met on the last pass still counts.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Same as the MaSV of the record opened in the constructor. The list, upload and statement texts
// all embed it.
const QString kMaSV = QStringLiteral("21000001");
const QString kList = QStringLiteral("Select * From FC_KHDangKy('21000001')");
// Prefix of the single-row reload. For example, kCurrent + "1" asks for registration 1 only.
const QString kCurrent = QStringLiteral("Select * From FC_KHDangKy('21000001') where ID=");

// One registration row; flags in the order HetHan1, TruongDuyet, DonViDuyet, Xong.
Row registration(int id, bool hetHan, bool truong, bool donVi, bool xong, bool coFile = false) {
  // Builds 33 values in kColumns order. The flags land at Xong 8, DonViDuyet 9, TruongDuyet 10,
  // CoFile 12 and HetHan1 13. For example, id 3 gives DangKyID "DK0003" and title "Đề tài 3".
  // ThongBaoID matches the current notice, and TenFile is the name the file download writes.
  return {Value::integer(id), Value::text("DK000" + std::to_string(id)), Value::text("KH00000"),
          Value::text("TB202601"), Value::integer(2026), Value::text("Đề tài " + std::to_string(id)),
          Value::text("Sinh viên"), Value::text("Nguyễn Văn An"), Value::boolean(xong), Value::boolean(donVi),
          Value::boolean(truong), Value::real(0), Value::boolean(coFile), Value::boolean(hetHan), Value::text(""),
          Value::text(""), Value::text(""), Value::text(""), Value::text(""), Value::text(""), Value::null(),
          Value::null(), Value::null(), Value::null(), Value::text(""), Value::text(""), Value::text(""),
          Value::text(""), Value::text(""), Value::text(""), Value::null(), Value::text(""),
          Value::text("DangKy.docx")};
}
// Must line up one to one with registration(). Index 22 is KinhPhiNN, which the closing test
// overwrites by position.
const std::vector<std::string> kColumns = {
    "ID",         "DangKyID",    "DanhMucID",   "ThongBaoID",       "NamTB",        "TenDeTai",       "Loai",
    "ChuNhiem",   "Xong",        "DonViDuyet",  "TruongDuyet",      "KinhPhiTong",  "CoFile",         "HetHan1",
    "LinhVucID",  "TenLinhVuc",  "MucTieu",     "NoiDung",          "SanPhamKhoaHoc", "SanPhamDaoTao", "BatDau",
    "KetThuc",    "KinhPhiNN",   "KinhPhiKhac", "LoaiHinhID",       "ThoiGian",     "NguoiHD",        "GhiChu",
    "YKienDieuChinh", "LoaiHinh", "DanhGia",    "ThoiGianThucHien", "TenFile"};

// Members are built in declaration order, so the temporary folder and every double exist before
// the Session that refers to them.
struct ResearchWindowTest : ::testing::Test, WithGuiApp {
  QTemporaryDir dir;
  GatedService svc;
  ScriptedDialogs dialogs;
  FakeClock clock;
  FakeIdentity identity;
  MemorySettings settings;
  RecordingShell shell;
  Session session{svc, dialogs, clock, identity, settings};
  ResearchState state;
  // Read by the answer lambdas each time a list is run. Reassigning it and then reloading changes
  // what the window sees next.
  std::vector<Row> regs;
  // Turns null once the window is destroyed. The destructor's delete is then a no-op, and the
  // video test can wait on isNull.
  QPointer<TFNCKHSV> w;

  ResearchWindowTest() {
    session.shell = &shell;
    svc.answer("record", makeResult({"MaSV", "HoTen"}, {{Value::text("21000001"), Value::text("Nguyễn Văn An")}}));
    // Opening the scripted record fills the student's code and name, which the show handler puts
    // into the window title.
    session.TLLSV.setCommandText("record");
    session.TLLSV.Open();
    // The notices in list order are the expired 2025 one and then the current 2026 one. The window
    // starts on the current one, so NavPrior steps back to the expired notice.
    svc.answer(sql::kThongBao,
               makeResult({"ID", "ThongBaoID", "TieuDeTB", "NamTB", "NgayCuoi1", "HetHan1", "TenFile"},
                          {{Value::integer(2), Value::text("TB202501"), Value::text("Thông báo 2025"),
                            Value::integer(2025), Value::text("01/02/2026"), Value::boolean(true), Value::null()},
                           {Value::integer(1), Value::text("TB202601"), Value::text("Thông báo 2026"),
                            Value::integer(2026), Value::text("15/01/2027"), Value::boolean(false),
                            Value::text("TB.rtf")}}));
    // The lambda reads regs at call time, not when it is registered.
    svc.answer(kList, [this](const QString&) { return makeResult(kColumns, regs); });
    // Answers kCurrent plus an ID with just the row whose first value equals that ID. An ID that
    // is not in regs gives an empty result.
    svc.answerPrefix(kCurrent, [this](const QString& text) {
      std::vector<Row> one;
      for (const Row& r : regs)
        if (kCurrent + QString::number(r[0].asInteger()) == text) one.push_back(r);
      return makeResult(kColumns, one);
    });
    svc.answer(sql::openRegistrations(kMaSV), [this](const QString&) { return makeResult(kColumns, regs); });
    // One section KH00 holding one item KH00000. pickCatalogueItem depends on this tree shape.
    svc.answer(sql::catalogueSections(1), makeResult({"Phan", "TenDM"}, {{Value::text("KH00"), Value::text("Đề tài SV")}}));
    svc.answer(sql::catalogueItems(1, "KH00", false),
               makeResult({"Phan", "Muc", "DanhMucID", "NoiDung", "GioChuan", "DVT"},
                          {{Value::text("KH00"), Value::text("1"), Value::text("KH00000"), Value::text("Cấp Khoa"),
                            Value::integer(50), Value::text("Đề tài")}}));
    // The code the withdrawal prompt shows and expects typed back exactly.
    svc.answer(sql::kDeleteCode, oneRow({"KQ"}, {Value::text("A1b")}));
    // The proposal and acceptance tabs' lists, empty here.
    for (const QString& list : {sql::proposals(kMaSV), sql::proposalsWithoutProject(kMaSV), sql::projects(kMaSV)})
      svc.answer(list, makeResult({"ID", "ThuyetMinhID", "DeTaiID"}));
    // Matched by the start of the text, so each prefix must equal the statement's opening byte for
    // byte. Each answer reports Err 0, meaning success.
    for (const char* p : {"Exec USP_KHDangKy_Upd ", "Exec USP_KHDangKy_Del ", "Exec  USP_KHDangKy_Insert ",
                          "Exec USP_QLKH_UpFile "})
      svc.answerPrefix(p, oneRow({"Err", "NoiDung"}, {Value::integer(0), Value::text("")}));
    // The bytes the guarded download test later reads back from disk.
    svc.answerPrefix("Exec USP_QLKH_LoadFile ", oneRow({"Err", "ErrorMessage", "Data"},
                                                       {Value::integer(0), Value::text(""), Value::blob("doc bytes")}));
  }
  ~ResearchWindowTest() override { delete w; }

  // The folder and the no-op drag starter are set before FormShow. Loads and downloads therefore
  // land in the temporary folder, and no real drag loop starts headless.
  void open(VideoViewer* viewer = nullptr) {
    w = new TFNCKHSV(session, state, viewer);
    w->files.folder = dir.path();
    w->ctx.startDrag = [](QWidget*, DragSource) {};
    w->FormShow();
  }
  RegistrationTab& reg() { return *w->registration; }
  // Writes a file of exactly size bytes named after its size. For example, 2000001 gives
  // "2000001.docx", used to probe the upload limit from both sides.
  QString file(qint64 size) {
    const QString path = QDir(dir.path()).filePath(QString::number(size) + ".docx");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(size, 'd'));
    return path;
  }
  // Child 0 of section 0 is the item KH00000. Making it current sets state.DanhMucID.
  void pickCatalogueItem() {
    QTreeWidgetItem* item = w->side->TVDMKH->topLevelItem(0)->child(0);
    w->side->TVDMKH->setCurrentItem(item);
  }
};

TEST_F(ResearchWindowTest, ShowLoadsTheListsAndNewRegistrationFollowsNoticeAndCatalogue) {
  regs = {registration(1, false, false, false, false)};
  open();
  const QStringList sent = svc.statements();
  EXPECT_TRUE(sent.contains(sql::kThongBao));
  EXPECT_TRUE(sent.contains(kList));
  EXPECT_TRUE(sent.contains(sql::openRegistrations(kMaSV)));
  EXPECT_TRUE(sent.contains(sql::catalogueSections(1)));
  EXPECT_EQ(w->windowTitle(), "21000001_Nguyễn Văn An nghiên cứu khoa học");
  // Index 1 of the page control is the "Thuyết minh" page.
  EXPECT_EQ(w->sPageControl1->currentIndex(), 1);  // opens on "Thuyết minh"
  EXPECT_EQ(reg().LTieuDeTB->text(), "Thông báo 2026");
  EXPECT_TRUE(reg().BLoadDK->isEnabled());
  EXPECT_FALSE(reg().BDangKyIns->isEnabled());

  // A section picks nothing; the item KH00000 allows a new registration.
  w->side->TVDMKH->setCurrentItem(w->side->TVDMKH->topLevelItem(0));
  // Only an item carries a catalogue ID; selecting a section clears it.
  EXPECT_TRUE(state.DanhMucID.isEmpty());
  pickCatalogueItem();
  EXPECT_EQ(state.DanhMucID, "KH00000");
  EXPECT_EQ(reg().LDanhMucID2->text(), "KH00000");
  EXPECT_TRUE(reg().BDangKyIns->isEnabled());
  // An expired notice disables it again, the current one gives it back.
  reg().NavPrior->click();
  EXPECT_EQ(reg().LTieuDeTB->text(), "Thông báo 2025");
  EXPECT_FALSE(reg().BDangKyIns->isEnabled());
  reg().NavNext->click();
  EXPECT_TRUE(reg().BDangKyIns->isEnabled());

  svc.clearCalls();
  // A new registration is tied to the current notice's TB202601 and the student's code.
  reg().BDangKyIns->click();
  EXPECT_TRUE(svc.statements().contains(sql::newRegistration("TB202601", kMaSV)));

  // The main page's choice list follows the page; coming back reloads.
  w->PagaCtrlKhoaHoc->setCurrentIndex(1);
  svc.clearCalls();
  w->PagaCtrlKhoaHoc->setCurrentIndex(0);
  EXPECT_EQ(svc.countStatement(kList), 1);
}

// Row 1 is open, row 2 done, row 3 past its deadline, and row 4 approved by both the unit and the
// university with a file.
TEST_F(ResearchWindowTest, LockRulesPerState) {
  regs = {registration(1, false, false, false, false), registration(2, false, false, false, true),
          registration(3, true, false, false, false), registration(4, false, true, true, false, true)};
  open();
  struct Case {
    const char* state;
    bool readOnly, upload, headerXong, loadFile;
  } cases[] = {{"open", false, true, true, false},
               {"done", true, false, true, false},
               {"expired", true, true, false, false},
               {"approved", true, false, false, true}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].state);
    // Record numbers start at 1 and follow regs order. For example, i = 2 selects the expired row.
    reg().TDangKy.setRecNo(i + 1);
    EXPECT_EQ(reg().TDangKy.ReadOnly(), cases[i].readOnly);
    EXPECT_EQ(reg().BUpfileDK->isEnabled(), cases[i].upload);
    EXPECT_EQ(reg().CBXong3->isEnabled(), cases[i].headerXong);
    EXPECT_EQ(reg().BLoadFileDK->isEnabled(), cases[i].loadFile);
    EXPECT_EQ(reg().ETenDeTai->isReadOnly(), cases[i].readOnly);
    // For example, i = 2 expects "ĐỀ TÀI (DK0003): Đề tài 3".
    EXPECT_EQ(w->registration->CategoryPanel5->caption(),
              QStringLiteral("ĐỀ TÀI (DK000%1): Đề tài %1").arg(i + 1));
  }
}

// The expected text shows the encoding. The apostrophe is doubled, empty money and end date become
// NULL, and "01/03/2026" is sent as '20260301'. Text fields take the N prefix, and Xong is sent as
// False.
TEST_F(ResearchWindowTest, SaveSendsTheNamedParameterUpdate) {
  regs = {registration(1, false, false, false, false)};
  open();
  reg().ETenDeTai->setText("Robot của O'Neil");
  reg().EBatDau->setText("01/03/2026");
  reg().EKetThuc->setText("");
  reg().EKinhPhiNN->setText("8000000");
  reg().EKinhPhiKhac->setText("");
  reg().EMucTieu->setPlainText("Mục tiêu");
  svc.clearCalls();
  reg().BPostDK->click();
  const QStringList sent = svc.statements();
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_EQ(sent.first(),
            "Exec USP_KHDangKy_Upd @ID=1,@DanhMucID ='KH00000',@ThongBaoID ='TB202601',@LinhVucID ='',"
            "@TenDeTai =N'Robot của O''Neil',@NguoiHD ='',@ThoiGian ='',@LoaiHinhID =NULL,@GhiChu =N'',"
            "@MucTieu =N'Mục tiêu',@NoiDung =N'',@SanPhamKhoaHoc =N'',@SanPhamDaoTao =N'',@DanhGia =NULL,"
            "@YKienDieuChinh =N'',@KinhPhiNN =8000000,@KinhPhiKhac =NULL,@Xong =False,@BatDau ='20260301',"
            "@KetThuc =NULL");
  // The list is reloaded in place after the save.
  EXPECT_TRUE(sent.contains(kList));
}

// A drop saves only when the drag in progress is a field-of-science drag and the registration is
// not locked.
TEST_F(ResearchWindowTest, AFieldOfScienceDroppedOnTheCodeBoxIsSaved) {
  regs = {registration(1, false, false, false, false), registration(2, false, false, false, true)};
  open();
  state.LinhVucID = "102";
  state.BeginDrags = kDragDanhMucID;  // a catalogue drag changes nothing
  svc.clearCalls();
  emit reg().ELinhVucID->dropped();
  EXPECT_TRUE(svc.statements().isEmpty());
  state.BeginDrags = kDragLinhVucID;
  emit reg().ELinhVucID->dropped();
  ASSERT_FALSE(svc.statements().isEmpty());
  EXPECT_TRUE(svc.statements().first().contains(",@LinhVucID ='102',"));
  // Not on a locked registration.
  reg().TDangKy.setRecNo(2);
  svc.clearCalls();
  emit reg().ELinhVucID->dropped();
  EXPECT_TRUE(svc.statements().isEmpty());
}

TEST_F(ResearchWindowTest, WithdrawalNeedsTheExactCode) {
  regs = {registration(1, false, false, false, false)};
  open();
  svc.clearCalls();
  // Differs from "A1b" only in case, and that alone must refuse. Nothing is sent and no message
  // follows the prompt.
  dialogs.answerInput(QStringLiteral("a1b"));  // wrong case
  reg().MXoaDangKy->trigger();
  EXPECT_EQ(svc.countStatement(sql::withdrawRegistration("1")), 0);
  EXPECT_TRUE(dialogs.messages().isEmpty());
  ASSERT_FALSE(dialogs.shown().empty());
  EXPECT_EQ(dialogs.shown().back().caption, "Thật sự cần Xóa đăng ký đề tài ???");
  EXPECT_EQ(dialogs.shown().back().text, "Hãy nhập nội dung: A1b");

  // nullopt stands for a cancelled input dialog.
  dialogs.answerInput(std::nullopt);  // cancelled
  reg().MXoaDangKy->trigger();
  EXPECT_EQ(svc.countStatement(sql::withdrawRegistration("1")), 0);

  dialogs.answerInput(QStringLiteral("A1b"));
  reg().MXoaDangKy->trigger();
  EXPECT_EQ(svc.countStatement(sql::withdrawRegistration("1")), 1);

  // A done registration is not offered for withdrawal at all.
  regs = {registration(2, false, false, false, true)};
  // Reloads with regs now holding only a done row. The trigger then sends no statement at all, not
  // even the code lookup.
  reg().BLoadDKClick();
  svc.clearCalls();
  reg().MXoaDangKy->trigger();
  EXPECT_TRUE(svc.statements().isEmpty());
}

TEST_F(ResearchWindowTest, UploadChecksBeforeAndAfterTheDialog) {
  // Built without FormShow, so nothing is loaded yet.
  w = new TFNCKHSV(session, state, nullptr);
  w->files.upload(kRegistrationFile, reg().TDangKy, false);
  EXPECT_EQ(dialogs.messages(), QStringList({"Chưa Load Đăng ký!"}));
  dialogs.clear();
  delete w;
  open();
  w->files.upload(kRegistrationFile, reg().TDangKy, false);
  // Loaded, but the fixture's regs is empty, so there is no registration to attach a file to.
  EXPECT_EQ(dialogs.messages(), QStringList({"Chưa đăng ký mới!"}));

  // Approved by the university: refused before any dialog.
  regs = {registration(4, false, true, true, false)};
  reg().BLoadDKClick();
  dialogs.clear();
  w->files.upload(kRegistrationFile, reg().TDangKy, false);
  EXPECT_EQ(dialogs.messages(), QStringList({"Trường đã duyệt, không được đổi file!"}));
  // The approval check comes before the open-file dialog, which is never shown.
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::OpenFile).size(), 0);

  regs = {registration(1, false, false, false, false)};
  reg().BLoadDKClick();
  dialogs.clear();
  svc.clearCalls();
  dialogs.answerOpenFile(file(2000001));
  reg().BUpfileDK->click();
  // One byte over the limit. The window only refreshes the list and the current row, and uploads
  // nothing.
  EXPECT_EQ(dialogs.messages(), QStringList({tooLargeMessage()}));
  EXPECT_EQ(svc.statements(), QStringList({kList, kCurrent + "1"}));  // refreshed, nothing sent

  svc.clearCalls();
  // Exactly 2000000 bytes passes, so the limit is inclusive.
  dialogs.answerOpenFile(file(2000000));
  reg().BUpfileDK->click();
  const auto calls = svc.calls();
  ASSERT_FALSE(calls.empty());
  // Sends the registration ID, the bytes as the :para parameter, the file name, the student's code
  // and file kind 4. The download of kind 4 uses the same registration ID.
  EXPECT_EQ(calls.front().text, "Exec USP_QLKH_UpFile 1,:para,N'2000000.docx','21000001',4");
  ASSERT_TRUE(calls.front().para.has_value());
  EXPECT_EQ(calls.front().para->size(), 2000000);
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::OpenFile).back(), "Doc files (*.Doc);;Docx files (*.Docx)");
}

TEST_F(ResearchWindowTest, GuardedButtonActsOnlyUnderThePointer) {
  regs = {registration(1, false, false, false, false, true)};
  open();
  svc.clearCalls();
  // A click with no Enter event leaves state.Mouse false, so the button does nothing.
  reg().BLoadFileDK->click();  // as the Enter key would
  EXPECT_EQ(svc.count("Open"), 0);
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(reg().BLoadFileDK, &enter);
  EXPECT_TRUE(state.Mouse);
  reg().BLoadFileDK->click();
  // Downloads kind 4 of registration 1, then writes the blob under the row's TenFile in the folder
  // and has the shell open it.
  EXPECT_EQ(svc.statements(), QStringList({"Exec USP_QLKH_LoadFile 1,4"}));
  const QString path = QDir(dir.path()).filePath("DangKy.docx");
  EXPECT_EQ(shell.opened(), QStringList({path}));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("doc bytes"));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(reg().BLoadFileDK, &leave);
  EXPECT_FALSE(state.Mouse);
}

// Each button looks up its record first and then fetches by the ID found. Template BM02003 gives
// ID 12, fetched as kind 1. Regulation 16 is fetched through the other procedure as kind 6.
TEST_F(ResearchWindowTest, TemplateAndGuidanceButtonsLookUpThenFetch) {
  open();
  svc.answer(templateLookup("BM02003"), makeResult({"TT", "ID", "TBBMID", "TenFile"},
                                                    {{Value::integer(1), Value::integer(12), Value::text("BM02003"),
                                                      Value::text("Mau1b.rtf")}}));
  svc.answer(regulationLookup(16), makeResult({"ID", "QuiDinhID", "TenFile"},
                                              {{Value::integer(16), Value::integer(16), Value::text("HD.rtf")}}));
  svc.answer("Exec USP_QZV_LoadFile 16,6",
             oneRow({"Err", "ErrorMessage", "Data"}, {Value::integer(0), Value::text(""), Value::blob("rtf")}));
  svc.clearCalls();
  reg().BMau1b->click();
  reg().BHuongDanDK->click();
  EXPECT_EQ(svc.statements(), QStringList({templateLookup("BM02003"), "Exec USP_QLKH_LoadFile 12,1",
                                           regulationLookup(16), "Exec USP_QZV_LoadFile 16,6"}));
  EXPECT_EQ(shell.opened(), QStringList({QDir(dir.path()).filePath("Mau1b.rtf"), QDir(dir.path()).filePath("HD.rtf")}));
  // The notice's document: kind 3 of the current notice.
  svc.clearCalls();
  reg().BXemThongBao->click();
  // The current notice has ID 1, and its document is kind 3.
  EXPECT_EQ(svc.statements(), QStringList({"Exec USP_QLKH_LoadFile 1,3"}));
}

TEST_F(ResearchWindowTest, PanelsCollapseToTheirHeaderOrStripAndComeBack) {
  // The panel reports its height before collapsing through this pointer. Starting at 249, a panel
  // fixed at 300 writes 300 on collapse and comes back to 300.
  int height = 249;
  CollapsiblePanel top("ĐỀ TÀI:", CollapsiblePanel::Rule::Vertical, &height);
  top.show();
  EXPECT_EQ(top.height(), 249);
  top.setFixedHeight(300);  // the group as it was before collapsing
  top.collapse();
  EXPECT_EQ(height, 300);
  EXPECT_LT(top.height(), 60);
  top.expand();
  EXPECT_EQ(top.height(), 300);

  CollapsiblePanel pick("ĐĂNG KÝ:", CollapsiblePanel::Rule::Sideways, nullptr);
  pick.collapse();
  // A sideways panel collapses to the fixed strip width and expands back to 200.
  EXPECT_EQ(pick.width(), CollapsiblePanel::kStrip);
  pick.expand();
  EXPECT_EQ(pick.width(), 200);

  // The side panel remembers its last width over 30 pixels.
  open();
  w->resize(1200, 800);
  w->show();
  w->Splitter1->setSizes({260, 900});
  QCoreApplication::processEvents();
  // Dragging the splitter records the side panel's width once it is over 30 pixels.
  EXPECT_GT(state.CategoryPanelGroup2Width, 30);
  const int wide = state.CategoryPanelGroup2Width;
  w->CategoryPanel2->collapse();
  QCoreApplication::processEvents();
  EXPECT_EQ(w->CategoryPanelGroup2->width(), CollapsiblePanel::kStrip);
  // The collapse leaves the stored width alone, so the panel can come back to it.
  EXPECT_EQ(state.CategoryPanelGroup2Width, wide);
  w->CategoryPanel2->expand();
  QCoreApplication::processEvents();
  EXPECT_GT(w->CategoryPanelGroup2->width(), 30);
}

TEST_F(ResearchWindowTest, ClosingWhileAVideoFetchRunsStopsItAndLeavesNothing) {
  VideoViewer viewer(svc, dialogs, &shell);
  viewer.folder = dir.path();
  viewer.play = [](TFVideoPlayer*, const QString&) {};
  // The video record has no YouTube value, so the viewer fetches the file's bytes instead.
  svc.answer("Select * From QuiDinhFile where ID= 12",
             makeResult({"ID", "QuiDinhID", "TenFile", "YouTube"},
                        {{Value::integer(12), Value::integer(12), Value::text("Video.mp4"), Value::null()}}));
  svc.answer("Exec USP_QZV_LoadFile 12,6",
             oneRow({"Err", "ErrorMessage", "Data"}, {Value::integer(0), Value::text(""), Value::blob("mp4")}));
  regs = {};
  open(&viewer);
  w->show();
  // Gated only now, so the window's own show-time loads are not blocked.
  svc.gated = true;
  reg().BVideoDK->click();
  // The viewer's fetch is now blocked inside the gated service.
  ASSERT_TRUE(waitFor([&] { return viewer.runningThreads() == 2; }));
  w->close();  // destroys the window
  // close destroys the window, which the QPointer shows by turning null.
  EXPECT_TRUE(waitFor([&] { return w.isNull(); }));
  svc.gate.release();
  // Releasing the single permit lets the blocked fetch finish. No thread may be left running
  // afterwards.
  EXPECT_TRUE(waitFor([&] { return viewer.runningThreads() == 0; }));
  // The fetch returned bytes, yet the window was closed, so no file may be written.
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("Video.mp4")));
  // A new window is made afresh and works on the same state.
  svc.gated = false;
  open(&viewer);
  // The state outlives the window, and a fresh window built on it reports PassOK.
  EXPECT_TRUE(state.PassOK);
}

}  // namespace
}  // namespace qzv::client::research

namespace qzv::client::research {
namespace {

// Closing the window posts what was typed; a refused post lets the student
// go back to the window with the typing, or drop it and close; the main
// window's close for the program's end, having dealt with the typing,
// sends nothing more.
TEST_F(ResearchWindowTest, ClosingPostsWhatWasTypedOrAsksWhenRefused) {
  // Posting on close applies only when the session is not read-only.
  session.ReadOnly = false;  // the student signed in with a verified password
  Row row = registration(1, false, false, false, false);
  // Gives KinhPhiNN a numeric value instead of the fixture's NULL.
  row[22] = Value::real(0);  // KinhPhiNN: a number
  regs = {row};
  const QString update = "Exec USP_KHDangKy_Upd @ID=1,";
  // Counts only updates of registration 1, ignoring the reloads around them.
  const auto updates = [&] {
    int n = 0;
    for (const QString& t : svc.statements()) n += t.startsWith(update) ? 1 : 0;
    return n;
  };

  open();
  w->show();
  reg().ETenDeTai->setText("Robot gõ dở");
  svc.clearCalls();
  // An accepted close sends the typed title in the update before anything else.
  EXPECT_TRUE(w->close());
  ASSERT_FALSE(svc.statements().isEmpty());
  EXPECT_TRUE(svc.statements().first().startsWith(update));
  EXPECT_TRUE(svc.statements().first().contains("@TenDeTai =N'Robot gõ dở'"));

  // Refused: the student is told and goes back; the window and the typing
  // stay.
  delete w;
  open();
  w->show();
  // Text that is not a number makes the post refuse. The student gets a message naming the text
  // and a question.
  reg().EKinhPhiNN->setText("tám triệu");
  svc.clearCalls();
  dialogs.clear();
  // Answering no keeps the window open with the typing intact and sends nothing.
  dialogs.answerQuestion(false);
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Số không hợp lệ: \"tám triệu\".")});
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Question).size(), 1);
  EXPECT_EQ(reg().EKinhPhiNN->text(), "tám triệu");
  EXPECT_EQ(updates(), 0);
  // Refused again, dropped this time: the window closes, nothing sent.
  dialogs.answerQuestion(true);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(updates(), 0);
  EXPECT_TRUE(dialogs.allAnswersUsed());

  // Closed by the main window once the typing was dealt with: nothing is
  // sent.
  delete w;
  open();
  w->show();
  reg().ETenDeTai->setText("Không được gửi");
  svc.clearCalls();
  // This close skips posting. The window may end up destroyed or just hidden, and both are
  // accepted.
  w->closeWithoutPosting();
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_EQ(updates(), 0);
}

}  // namespace
}  // namespace qzv::client::research
