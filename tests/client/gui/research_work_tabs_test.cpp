// The proposal and acceptance tabs over scripted answers: lock rules per
// state, the drag kinds each target takes, drops of people and of the member
// list, the participant save, and deletion behind the confirmation code.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include "client/app/seams_doubles.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/research/gui/acceptance_tab.h"
#include "client/research/gui/collapsible_panel.h"
#include "client/research/gui/participants_list.h"
#include "client/research/gui/proposal_tab.h"
#include "client/research/gui/research_widgets.h"
#include "client/research/statements.h"
#include "client/research/work_statements.h"
#include "gui_app.h"

using namespace qzv::client;
using namespace qzv::client::research;
using qzv::DateTime;
using qzv::Value;
using qzv::ResultSet;

namespace {

// The code every user callback in the fixture returns as the signed-in person. Expected statements
// quote it, as the last argument of the participant insert and the @IDCB of the proposal update.
const QString kSV = QStringLiteral("21000001");
// One-letter builders keep the long row literals short. D sets only year, month and day of the
// date-time.
Value T(const QString& s) { return Value::text(s.toStdString()); }
Value B(bool b) { return Value::boolean(b); }
Value I(int64_t n) { return Value::integer(n); }
Value D(int y, int m, int d) { return Value::dateTime(DateTime{y, m, d}); }

// The parts of a row a test varies. The four flags fill the Xong, DonViDuyet, TruongDuyet and
// HetHan3 cells of workRow. The lock cases in LockRulesPerState are read off these flags.
struct Work {
  int id;
  QString code;
  bool xong, donVi, truong, hetHan3;
};

// A proposal or project row with every field the tabs read.
qzv::Row workRow(const Work& w, bool project) {
  // Cells are positional and must match kWorkColumns one for one: 50 of each. The third cell comes
  // from the code's digits: project DT3 gives "TM3", proposal TM2 gives "DK2". The title "Đề tài "
  // + code is what the panel caption test expects.
  return {I(w.id),       T(w.code),         T(project ? "TM" + w.code.mid(2) : "DK" + w.code.mid(2)), I(2026),
          T("KH00000"),  T("Đề tài " + w.code), T("Nguyễn Văn An"), B(w.xong), B(w.donVi), B(w.truong), Value::real(50),
          B(false),      B(false),          B(false),     B(w.hetHan3), T("9 tháng"), D(2026, 3, 1), D(2027, 2, 28),
          Value::real(10), Value::real(8),  Value::real(2), T("2"), T("Ứng dụng"), T("102"), T("Tự nhiên"), T("Máy tính"),
          T("mục tiêu"), T("nội dung"),     T("sp"),       T("dt"),  T("CNTT"), T("Khoa CNTT"), T("GV01"), T(""),
          Value::real(0), T(""),            T("a.docx"),   T("b.xlsx"), I(w.id), D(2026, 7, 1), Value::null(),
          Value::null(), T("abstract"),     T("summary"),  T("title"), T("SV-01"), T("An, Bảo"), I(0), T(""),
          I(2026)};
}

// Column names shared by proposals and projects. workList renames positions 1 and 2 per kind.
const std::vector<std::string> kWorkColumns = {
    "ID",         "Code",        "FromCode",   "NamTB",      "DanhMucID",   "TenDeTai",    "ChuNhiem",
    "Xong",       "DonViDuyet",  "TruongDuyet", "SoTiet",    "CoFile",      "CoFile2",     "HetHan1",
    "HetHan3",    "ThoiGian",    "BatDau",     "KetThuc",    "KinhPhiTong", "KinhPhiNN",   "KinhPhiKhac",
    "LoaiHinhID", "LoaiHinh",    "LinhVucID",  "LinhVuc1",   "TenLinhVuc",  "MucTieu",     "NoiDung",
    "SanPhamKhoaHoc", "SanPhamDaoTao", "MaDV", "TenDonVi",   "NguoiHD",     "GhiChu",      "DanhGia",
    "YKienDieuChinh", "TenFile",  "TenFile2",  "TT",         "TienDo",      "GiaHan",      "NghiemThu",
    "TomTat",     "Summary",     "EnglishTitle", "MaSo",     "ThamGia",     "XLs",         "FileXLS",
    "NamTinhGio"};

// The answer to a list query, or to a single-row query when onlyId is set. An id not among the
// rows gives the same columns with no rows.
ResultSet workList(const std::vector<Work>& rows, bool project, std::optional<int> onlyId = std::nullopt) {
  std::vector<std::string> names = kWorkColumns;
  // Proposal rows carry ThuyetMinhID and DangKyID there, project rows carry DeTaiID and
  // ThuyetMinhID. The cell values themselves don't change.
  names[1] = project ? "DeTaiID" : "ThuyetMinhID";
  names[2] = project ? "ThuyetMinhID" : "DangKyID";
  std::vector<qzv::Row> out;
  for (const Work& w : rows)
    if (!onlyId || *onlyId == w.id) out.push_back(workRow(w, project));
  return makeResult(names, out);
}

// Two participants of the work whose code is `key`, with IDs 11 and 12. The second has a null
// SoTiet. The save test edits row 2, so its statement names ID 12.
ResultSet people(const QString& key) {
  return makeResult({"ID", "STT", "HoTen", "SoTiet", "LoaiThamGia", "MaNguoi", "MaThamGia"},
                    {{I(11), I(1), T("Nguyễn Văn An"), Value::real(30), T("Chủ nhiệm"), T(kSV), T(key)},
                     {I(12), I(2), T("Trần Thị Bảo"), Value::null(), T("Thành viên"), T("21000004"), T(key)}});
}

// Each test gets fresh scripted services, datasets and both tabs, built and reloaded by the
// constructor.
struct ResearchWorkTabs : ::testing::Test, WithGuiApp {
  ScriptedDataService svc;
  ScriptedDialogs dialogs;
  // Handed to the tabs through ctx. Tests write PassOK, BeginDrags and LinhVucID on it directly to
  // steer them.
  ResearchState state;
  RemoteDataset Q{&svc, QStringLiteral("Q")}, TThongBao{&svc, QStringLiteral("TThongBao")},
      TSinhVien{&svc, QStringLiteral("TSinhVien")}, TDangKy2{&svc, QStringLiteral("TDangKy2")},
      TDangKy{&svc, QStringLiteral("TDangKy")};
  // Declared ahead of ctx because members are built in declaration order and ctx is given these
  // members.
  Attachments files{Q, dialogs, nullptr, state, [] { return kSV; }};
  // Every drag start the tabs ask for, as widget and kind.
  // MemberTextRebuiltFromTheParticipantsAfterTheirDrag counts on exactly one after the
  // double-click.
  std::vector<std::pair<QWidget*, DragSource>> drags;
  // Texts of DataErrors caught by ctx's last callback. A failing drop shows up here instead of
  // leaving the event handler as an exception.
  QStringList errors;
  // Positional: the user-code and user-name callbacks, button guard, grid painter, drag recorder,
  // and last the error guard.
  ResearchContext ctx{svc,
                      dialogs,
                      nullptr,
                      state,
                      Q,
                      TThongBao,
                      TSinhVien,
                      TDangKy2,
                      [] { return kSV; },
                      [] { return QStringLiteral("Nguyễn Văn An"); },
                      files,
                      [this](QPushButton* b) { guardButton(b, state); },
                      [](int, int, QPushButton*) {},
                      [](DataGrid* g, const QStringList& f) { paintResearchGrid(g, f); },
                      [this](QWidget* w, DragSource k) { drags.push_back({w, k}); },
                      [] {},
                      [this](const std::function<void()>& fn) {
                        // Only DataError is caught and kept. Any other exception still leaves fn's
                        // caller.
                        try {
                          fn();
                        } catch (const DataError& e) {
                          errors << e.text();
                        }
                      }};
  // Out-parameters filled by buildProposalAndAcceptanceTabs. Ownership then moves to P and A.
  WorkTab* p = nullptr;
  WorkTab* a = nullptr;
  std::unique_ptr<ProposalTab> P;
  std::unique_ptr<AcceptanceTab> A;

  // Row 1 has no flag, row 2 has xong, row 3 has xong and donVi. LockRulesPerState expects row 1
  // open, and rows 2 and 3 locked with row 3's header closed too.
  std::vector<Work> proposals = {{1, "TM1", false, false, false, false},
                                 {2, "TM2", true, false, false, false},
                                 {3, "TM3", true, true, false, false}};
  // Row 3 has only hetHan3, and row 4 has xong and truong. The lock cases expect different upload
  // and header states for each.
  std::vector<Work> projects = {{1, "DT1", false, false, false, false},
                                {2, "DT2", true, false, false, false},
                                {3, "DT3", false, false, false, true},
                                {4, "DT4", true, false, true, false}};

  // All answers are scripted before the tabs are built, because both reloads send their queries at
  // once.
  ResearchWorkTabs() {
    // Answered through a lambda that reads `proposals` when the query arrives, not when it is
    // scripted.
    svc.answer(sql::proposals(kSV), [this](const QString&) { return workList(proposals, false); });
    // The id after the last '=' picks the row. For example, "... where ID=3" returns only TM3.
    svc.answerPrefix(sql::proposals(kSV) + " where ID=", [this](const QString& t) {
      return workList(proposals, false, t.section('=', -1).toInt());
    });
    // The only approved proposal without a project is TM3. LockRulesPerState expects its pick
    // panel open and insert enabled because of this row.
    svc.answer(sql::proposalsWithoutProject(kSV), workList({{3, "TM3", true, true, false, false}}, false));
    svc.answer(sql::projects(kSV), [this](const QString&) { return workList(projects, true); });
    svc.answerPrefix(sql::projects(kSV) + " where ID=", [this](const QString& t) {
      return workList(projects, true, t.section('=', -1).toInt());
    });
    // The work code is the text between the first two quotes: "FC_KHThamGia('TM1'..." gives
    // people("TM1").
    svc.answerPrefix(QStringLiteral("Select * From FC_KHThamGia('"),
                     [](const QString& t) { return people(t.section('\'', 1, 1)); });
    // Any other statement starting with "Exec " returns Err 0 with an empty NoiDung. The deletes,
    // inserts and rebuilds in the tests all take this answer unless a test scripts a failure.
    svc.answerPrefix(QStringLiteral("Exec "), oneRow({"Err", "NoiDung"}, {I(0), T("")}));
    // Columns only, no rows: no registration is open.
    svc.answer(sql::openRegistrations(kSV), makeResult({"DangKyID", "NamTB", "HetHan1"}));
    // The code the delete confirmation shows and must get back exactly. DeleteOnlyWithTheExactCode
    // types "A1b" to succeed.
    svc.answer(QStringLiteral("Select left(newID(),3) as KQ "), oneRow({"KQ", "X"}, {T("A1b"), T("")}));
    // Reached only by reopen(TSinhVien, "found") in a test. It gives the one student whose code
    // 21000004 the drops then add.
    svc.answer(QStringLiteral("found"), makeResult({"MaSV", "HoLot", "Ten"}, {{T("21000004"), T("Trần Thị"), T("Bảo")}}));
    // Set before the tabs are built and reloaded, so they see it from their first state.
    state.PassOK = true;
    buildProposalAndAcceptanceTabs(ctx, TDangKy, p, a);
    // The casts rely on buildProposalAndAcceptanceTabs filling p and a with a ProposalTab and an
    // AcceptanceTab.
    P.reset(static_cast<ProposalTab*>(p));
    A.reset(static_cast<AcceptanceTab*>(a));
    // Both lists are loaded before any test body, which then picks rows with setRecNo (1-based).
    P->reload();
    A->reload();
  }
  // Without these resets the members would go in reverse order, A before P. This fixes the
  // proposal tab first.
  ~ResearchWorkTabs() override {
    P.reset();
    A.reset();
  }

  // A drag of `kind` over `target`: whether it is accepted, and the drop.
  static bool dragOver(QWidget* target, DragSource kind, bool drop = true) {
    // The events only borrow the mime data, so it must live through both sendEvent calls.
    std::unique_ptr<QMimeData> md(makeDragData(kind));
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, md.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // The drop is sent even when the enter event was refused. A refused target must still ignore
    // it, which the locked-row cases check.
    if (drop) {
      QDropEvent ev(QPointF(4, 4), Qt::CopyAction, md.get(), Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &ev);
    }
    return enter.isAccepted();
  }
  // Tests take statements().size() before an action and compare what came after.
  QStringList sentSince(int from) const { return svc.statements().mid(from); }
};

// Proposal rows 1 to 3 and project rows 1 to 4 each lock the datasets, header check box and upload
// buttons per their flags.
TEST_F(ResearchWorkTabs, LockRulesPerState) {
  struct Case {
    int row;
    bool locked, headerEditable, upload;
  } proposalCases[] = {{1, false, true, true}, {2, true, true, false}, {3, true, false, false}};
  for (const Case& c : proposalCases) {
    SCOPED_TRACE(c.row);
    // RecNo c.row lands on the work with id c.row, since the rows are in id order.
    P->TThuyetMinh.setRecNo(c.row);
    EXPECT_EQ(P->TThuyetMinh.ReadOnly(), c.locked);
    EXPECT_EQ(P->TTMThamGia().ReadOnly(), c.locked);
    EXPECT_EQ(P->CBXongTM3->isEnabled(), c.headerEditable);
    EXPECT_EQ(P->BUpFileTM->isEnabled(), c.upload);
    EXPECT_EQ(P->BUpFileTM2->isEnabled(), c.upload);
    EXPECT_EQ(P->ETenDeTai->isReadOnly(), c.locked);
    // The caption joins the code and the title: row 2 gives "ĐỀ TÀI (TM2): Đề tài TM2".
    EXPECT_EQ(P->CategoryPanel4->caption(), "ĐỀ TÀI (TM" + QString::number(c.row) + "): Đề tài TM" + QString::number(c.row));
  }
  // Project row 3 is locked by HetHan3 alone, yet its report upload stays open. Row 4 shuts both.
  Case projectCases[] = {{1, false, true, true}, {2, true, true, false}, {3, true, false, true}, {4, true, false, false}};
  for (const Case& c : projectCases) {
    SCOPED_TRACE(c.row);
    A->TDeTaiCS.setRecNo(c.row);
    EXPECT_EQ(A->TDeTaiCS.ReadOnly(), c.locked);
    EXPECT_EQ(A->TCSThamGia().ReadOnly(), c.locked);
    EXPECT_EQ(A->CBXongCS2->isEnabled(), c.headerEditable);
    EXPECT_EQ(A->BUpFileBaoCaoCS->isEnabled(), c.upload);
    // These two stay disabled on every project row.
    EXPECT_FALSE(A->BUpFileCS2->isEnabled());
    EXPECT_FALSE(A->BLoadCS->isEnabled());
  }
  // The pick list: an approved proposal without a project can be carried on.
  EXPECT_FALSE(A->CategoryPanel7->collapsed());
  EXPECT_TRUE(A->BDeTaiCSIns->isEnabled());
}

TEST_F(ResearchWorkTabs, DragKindsAcceptedAndRefusedPerTarget) {
  // The viewport is the target because a view's drag events arrive there.
  QWidget* tmGrid = P->thamGia->grid->viewport();
  QWidget* csGrid = A->thamGia->grid->viewport();
  // On both participants grids only a grid drag is accepted. Tree and code-box drags are refused.
  for (auto [kind, accepted] : std::vector<std::pair<DragSource, bool>>{
           {DragSource::Grid, true}, {DragSource::CodeBox, false}, {DragSource::Tree, false}}) {
    EXPECT_EQ(dragOver(tmGrid, kind, false), accepted);
    EXPECT_EQ(dragOver(csGrid, kind, false), accepted);
    // Code boxes and the member text take any drag.
    for (QWidget* any : std::initializer_list<QWidget*>{P->DBTMLinhVucID, A->DBCSLinhVucID, A->EThamGia->viewport(),
                                                         A->thamGia->EMaDV})
      EXPECT_TRUE(dragOver(any, kind, false)) << any->objectName().toStdString();
  }
  // A catalogue or field drag dropped on the participants sends nothing.
  P->TThuyetMinh.setRecNo(1);
  // Row 1 is unlocked, so any silence below comes from the drag kind or the empty search, not from
  // a lock.
  const int before = static_cast<int>(svc.statements().size());
  dragOver(tmGrid, DragSource::Tree);
  dragOver(tmGrid, DragSource::CodeBox);
  EXPECT_TRUE(sentSince(before).isEmpty());
  // Before any search the drop fails and adds nothing.
  dragOver(tmGrid, DragSource::Grid);
  // With TSinhVien never opened, the grid drop raises one DataError, caught into errors, and sends
  // nothing.
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(sentSince(before).isEmpty());
}

TEST_F(ResearchWorkTabs, APersonDroppedOnceIsAddedAndASecondDropIsRefused) {
  // Opens the student search on the "found" answer, so a grid drop has a person to add.
  reopen(TSinhVien, QStringLiteral("found"));
  P->TThuyetMinh.setRecNo(1);
  // The work code, the dropped student's code, then kSV.
  const QString add = QStringLiteral("Exec  USP_KHThamGia_Insert  'TM1','21000004','21000001'");
  int before = static_cast<int>(svc.statements().size());
  dragOver(P->thamGia->grid->viewport(), DragSource::Grid);
  // The insert is followed by a reload of that work's participants.
  EXPECT_EQ(sentSince(before), (QStringList{add, sql::participants("TM1")}));

  // The server refuses the same person again; the list stays as it is.
  svc.failOn(add, QStringLiteral("Người này đã có trong danh sách tham gia đề tài."));
  before = static_cast<int>(svc.statements().size());
  dragOver(P->thamGia->grid->viewport(), DragSource::Grid);
  // failOn makes the same insert throw with the server's text. The guard keeps it as the first
  // error, and no participants reload follows the failure.
  EXPECT_EQ(errors.value(0), QStringLiteral("Người này đã có trong danh sách tham gia đề tài."));
  EXPECT_FALSE(sentSince(before).contains(sql::participants("TM1")));

  // A locked proposal takes no one.
  svc.clearFailures();
  // Failures are cleared above, so a silent drop here comes from row 2's lock alone.
  P->TThuyetMinh.setRecNo(2);
  before = static_cast<int>(svc.statements().size());
  dragOver(P->thamGia->grid->viewport(), DragSource::Grid);
  EXPECT_TRUE(sentSince(before).isEmpty());

  // The project list: the same drop adds to the project.
  A->TDeTaiCS.setRecNo(1);
  before = static_cast<int>(svc.statements().size());
  dragOver(A->thamGia->grid->viewport(), DragSource::Grid);
  // Only the first statement is checked: the insert names the project code DT1.
  EXPECT_EQ(sentSince(before).value(0), QStringLiteral("Exec  USP_KHThamGia_Insert  'DT1','21000004','21000001'"));
}

TEST_F(ResearchWorkTabs, MemberTextRebuiltFromTheParticipantsAfterTheirDrag) {
  A->TDeTaiCS.setRecNo(1);
  // A field-of-science drag does nothing there.
  state.BeginDrags = kDragLinhVucID;
  // With BeginDrags on the field-of-science kind, a code-box drop on the member text is accepted
  // but sends nothing.
  int before = static_cast<int>(svc.statements().size());
  dragOver(A->EThamGia->viewport(), DragSource::CodeBox);
  EXPECT_TRUE(sentSince(before).isEmpty());

  // Double-click on the project's participants starts the member drag.
  emit A->thamGia->grid->doubleClicked(A->thamGia->grid->model()->index(0, 0));
  // The double-click sets this kind and asks ctx for one grid drag.
  EXPECT_EQ(state.BeginDrags, kDragCSThamGia);
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].second, DragSource::Grid);
  before = static_cast<int>(svc.statements().size());
  dragOver(A->EThamGia->viewport(), DragSource::Grid);
  // Rebuild, then the projects list, the current project by id and its participants, in that
  // order.
  EXPECT_EQ(sentSince(before), (QStringList{sql::rebuildMembers("DT1"), sql::projects(kSV), sql::currentProject(kSV, "1"),
                                            sql::participants("DT1")}));
  // After the reloads the cursor is still on project 1.
  EXPECT_EQ(A->TDeTaiCS.RecNo(), 1);

  // Not on a project that is done.
  A->TDeTaiCS.setRecNo(2);
  // Project 2 is done (xong), so the same drop sends nothing.
  before = static_cast<int>(svc.statements().size());
  dragOver(A->EThamGia->viewport(), DragSource::Grid);
  EXPECT_TRUE(sentSince(before).isEmpty());
}

TEST_F(ResearchWorkTabs, FieldOfScienceDropSavesTheProposal) {
  P->TThuyetMinh.setRecNo(1);
  state.BeginDrags = kDragLinhVucID;
  // The code that goes into the update as @LinhVucID.
  state.LinhVucID = QStringLiteral("502");
  int before = static_cast<int>(svc.statements().size());
  dragOver(P->DBTMLinhVucID, DragSource::CodeBox);
  const QStringList sent = sentSince(before);
  ASSERT_FALSE(sent.isEmpty());
  // Only the start is checked: the row's id 1, kSV, the row's DanhMucID, then the dropped 502.
  EXPECT_TRUE(sent[0].startsWith("Exec USP_KHThuyetMinh_Upd @ID=1,@IDCB ='21000001',@DanhMucID ='KH00000',"
                                 "@LinhVucID ='502',"))
      << sent[0].toStdString();
  // Locked: nothing.
  P->TThuyetMinh.setRecNo(3);
  // Proposal 3 is locked, so the drop sends nothing.
  before = static_cast<int>(svc.statements().size());
  dragOver(P->DBTMLinhVucID, DragSource::CodeBox);
  EXPECT_TRUE(sentSince(before).isEmpty());
}

TEST_F(ResearchWorkTabs, ParticipantSaveRefusedShowsTheServersWordAfterTheRefresh) {
  P->TThuyetMinh.setRecNo(1);
  RemoteDataset& tg = P->TTMThamGia();
  // Row 2 is participant ID 12, the id the scripted update quotes.
  tg.setRecNo(2);
  // The server refuses with Err 1 and its own text, as a normal answer rather than an exception.
  svc.answer(QStringLiteral("Exec USP_KHThamGia_Upd 12 ,9,NULL,'21000001'"),
             oneRow({"Err", "NoiDung"}, {I(1), T("Loại tham gia 9 không có.")}));
  // Runs when the message shows. It checks that the participants list was already reopened and put
  // back on row 2.
  dialogs.onMessage([&](const QString&) {
    // The lists show the server's state again before the message.
    EXPECT_TRUE(tg.Active());
    EXPECT_EQ(tg.RecNo(), 2);
  });
  auto* model = P->thamGia->grid->datasetModel();
  // Typing 9 into the first column is what turns the save into the scripted "... 12 ,9,..."
  // statement.
  ASSERT_TRUE(model->setData(model->index(1, 0), QStringLiteral("9")));
  P->thamGia->BPost->click();
  // A refusal that comes back as an answer must not reach the error guard. It goes to the message
  // window only.
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Loại tham gia 9 không có.")});
  // The proposal cursor stays on row 1 through the refresh.
  EXPECT_EQ(P->TThuyetMinh.RecNo(), 1);
}

TEST_F(ResearchWorkTabs, DeleteOnlyWithTheExactCode) {
  P->TThuyetMinh.setRecNo(1);
  // "a1b" differs from the code only in case, and "" is empty. Both must send no delete.
  for (const char* wrong : {"a1b", ""}) {
    dialogs.answerInput(QString::fromLatin1(wrong));
    P->XoaThuyetMinhClick();
  }
  // nullopt is a cancelled input, which also sends nothing.
  dialogs.answerInput(std::nullopt);
  P->XoaThuyetMinhClick();
  EXPECT_EQ(svc.countStatement(sql::deleteProposal("1")), 0);
  dialogs.answerInput(QStringLiteral("A1b"));
  P->XoaThuyetMinhClick();
  // Only the exact "A1b" sends the delete, and only once.
  EXPECT_EQ(svc.countStatement(sql::deleteProposal("1")), 1);
  EXPECT_EQ(dialogs.shown().back().caption, QStringLiteral("Thật sự cần Xóa Thuyết minh đề tài ???"));
  EXPECT_EQ(dialogs.shown().back().text, QStringLiteral("Hãy nhập nội dung: A1b"));

  // A locked row asks nothing.
  const size_t asked = dialogs.shown().size();
  // Proposal 2 and project 3 are locked, so neither asks for the code and no dialog is added.
  P->TThuyetMinh.setRecNo(2);
  P->XoaThuyetMinhClick();
  A->TDeTaiCS.setRecNo(3);
  A->XoaDeTaiClick();
  EXPECT_EQ(dialogs.shown().size(), asked);
  A->TDeTaiCS.setRecNo(1);
  dialogs.answerInput(QStringLiteral("A1b"));
  // An unlocked project goes through the same confirmation with its own caption.
  A->XoaDeTaiClick();
  EXPECT_EQ(svc.countStatement(sql::deleteProject("1")), 1);
  EXPECT_EQ(dialogs.shown().back().caption, QStringLiteral("Thật sự cần Xóa Đề tài NCKH ???"));
}

// Down must not move the proposal's participants cursor. The same key on the project's list does
// move it, from 1 to 2.
TEST_F(ResearchWorkTabs, DownArrowDoesNothingInTheProposalsParticipants) {
  P->TThuyetMinh.setRecNo(1);
  RemoteDataset& tg = P->TTMThamGia();
  tg.setRecNo(1);
  P->thamGia->grid->setCurrentIndex(P->thamGia->grid->model()->index(0, 0));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(P->thamGia->grid, &press);
  EXPECT_EQ(tg.RecNo(), 1);
  A->TDeTaiCS.setRecNo(1);
  A->thamGia->grid->setCurrentIndex(A->thamGia->grid->model()->index(0, 0));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(A->thamGia->grid, &down);
  EXPECT_EQ(A->TCSThamGia().RecNo(), 2);
}

// The project's list: Down on the last row appends an empty row, dropped
// again when left unchanged; typed into and posted, it goes with the save
// statement and the list shows the server's rows again.
TEST_F(ResearchWorkTabs, DownOnTheProjectsLastParticipantAppendsARow) {
  A->TDeTaiCS.setRecNo(1);
  RemoteDataset& tg = A->TCSThamGia();
  ParticipantsGrid* grid = A->thamGia->grid;
  // Sends a key press straight to the grid, as the keyboard would.
  auto key = [&](Qt::Key k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &press);
  };
  // Cursor on the last of the two participants, in both the dataset and the view.
  tg.setRecNo(2);
  grid->setCurrentIndex(grid->model()->index(1, 0));
  const int before = static_cast<int>(svc.statements().size());
  key(Qt::Key_Down);
  // Down on the last row appends a third, unsaved row with a null ID. Dataset and view move to it
  // together.
  ASSERT_EQ(tg.RecordCount(), 3);
  EXPECT_EQ(tg.RecNo(), 3);
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->currentIndex().row(), 2);
  EXPECT_TRUE(tg.FieldByName("ID").IsNull());
  // Left unchanged: gone, nothing sent.
  key(Qt::Key_Up);
  // Up from the untouched new row drops it, and the cursor is back on row 2.
  EXPECT_EQ(tg.RecordCount(), 2);
  EXPECT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(tg.RecNo(), 2);
  key(Qt::Key_Down);
  // Cancel and the remove-member action each drop an untouched new row as well. A new row is made
  // before each.
  tg.Cancel();
  EXPECT_EQ(tg.RecordCount(), 2);
  key(Qt::Key_Down);
  A->thamGia->MXoaThanhVien->trigger();
  EXPECT_EQ(tg.RecordCount(), 2);
  // None of the appends or drops sent anything.
  EXPECT_TRUE(sentSince(before).isEmpty()) << sentSince(before).join('\n').toStdString();

  // Typed into and posted: the save statement, then the server's rows.
  key(Qt::Key_Down);
  ASSERT_EQ(tg.RecordCount(), 3);
  auto* model = grid->datasetModel();
  // A typed value makes the new row one to save.
  ASSERT_TRUE(model->setData(model->index(2, 0), QStringLiteral("3")));
  A->thamGia->BPost->click();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // NULL stands where an existing row gives its ID, as 12 in the refused save above.
  EXPECT_TRUE(sentSince(before).contains("Exec USP_KHThamGia_Upd NULL ,3,NULL,'21000001'"))
      << sentSince(before).join('\n').toStdString();
  // After the reload the list holds the server's two scripted rows again, not the three on screen.
  EXPECT_EQ(tg.RecordCount(), 2);
}

}  // namespace
