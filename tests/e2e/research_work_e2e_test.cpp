// A demo student in the real research window against a real server: a
// proposal from a registration, two people added by dragging them from the
// search results onto the participants list, the project once the faculty
// approved, and its final report.
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "client/research/gui/TFNCKHSV.h"
#include "client/research/gui/acceptance_tab.h"
#include "client/research/gui/participants_list.h"
#include "client/research/gui/proposal_tab.h"
#include "client/research/gui/side_panel.h"
#include "client_fixture.h"
#include "server/store/connection.h"
#include "server/store/dialect.h"

namespace qzv::client {
namespace {

using research::AcceptanceTab;
using research::DragSource;
using research::ProposalTab;

struct ResearchWorkE2E : ClientE2E<ScriptedDialogs> {
  QTemporaryDir dir;
  QString oldDir = QDir::currentPath();
  RecordingShell shell;
  // Where the next drag started in the window is dropped.
  QWidget* dropTarget = nullptr;

  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);
    QDir::setCurrent(dir.path());
    startClient("research-work");
    ASSERT_TRUE(w);
    session->shell = &shell;
  }
  void TearDown() override { QDir::setCurrent(oldDir); }
  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }

  // The faculty's approval, written straight into the demo database.
  void facultyApproves(const QString& thuyetMinhID) {
    auto db = store::openDatabase("sqlite:" + server->databasePath().toStdString());
    db->write([&](store::Connection& c) {
      c.execute(store::bindMarkers(c.dialect(), R"(UPDATE "KHThuyetMinh" SET "DonViDuyet" = ? WHERE "ThuyetMinhID" = ?)"),
                {Value::boolean(true), Value::text(thuyetMinhID.toStdString())});
    });
  }

  // A drag follows the pointer to `dropTarget` and is released there.
  void deliverDrag(DragSource kind) {
    ASSERT_NE(dropTarget, nullptr);
    std::unique_ptr<QMimeData> md(research::makeDragData(kind));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, md.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropTarget, &enter);
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, md.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropTarget, &drop);
  }
};

TEST_F(ResearchWorkE2E, ProposalWithTwoParticipantsThenProjectAndItsReport) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  w->BNCKH->click();
  research::TFNCKHSV* r = w->FNCKHSV;
  ASSERT_NE(r, nullptr);
  r->ctx.startDrag = [this](QWidget*, DragSource kind) { deliverDrag(kind); };
  r->files.folder = dir.path();
  auto* P = static_cast<ProposalTab*>(r->proposal);
  auto* A = static_cast<AcceptanceTab*>(r->acceptance);
  ASSERT_TRUE(P && A);
  EXPECT_EQ(r->sPageControl1->currentIndex(), 1);  // the window opens on "Thuyết minh"
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();

  // Pick an open registration without a proposal and create one from it.
  RemoteDataset& picks = r->TDangKy2;
  ASSERT_FALSE(picks.IsEmpty());
  QString dangKyID;
  for (int i = 1; i <= picks.RecordCount() && dangKyID.isEmpty(); ++i) {
    picks.setRecNo(i);
    if (!picks.FieldByName("HetHan1").AsBoolean()) dangKyID = picks.FieldByName("DangKyID").AsString();
  }
  ASSERT_FALSE(dangKyID.isEmpty());
  ASSERT_TRUE(P->BThuyetMinhIns->isEnabled());
  const int before = P->TThuyetMinh.RecordCount();
  P->BThuyetMinhIns->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_EQ(P->TThuyetMinh.RecordCount(), before + 1);
  ASSERT_TRUE(P->TThuyetMinh.Locate("DangKyID", dangKyID));
  const QString tmID = P->TThuyetMinh.FieldByName("ThuyetMinhID").AsString();
  EXPECT_FALSE(P->TThuyetMinh.ReadOnly());
  EXPECT_EQ(P->TTMThamGia().RecordCount(), 1);  // the leader

  // Two people found in the side panel and dragged onto the list.
  dropTarget = P->thamGia->grid->viewport();
  for (const char* code : {"21000004", "21000002"}) {
    r->side->EMaSV->setText(QString::fromLatin1(code));
    r->side->BTimSV->click();
    ASSERT_FALSE(r->TSinhVien.IsEmpty()) << code;
    emit r->side->DBGrid4->doubleClicked(r->side->DBGrid4->model()->index(0, 1));
  }
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_EQ(P->TTMThamGia().RecordCount(), 3);
  // The same person once more: the server refuses, the list stays.
  emit r->side->DBGrid4->doubleClicked(r->side->DBGrid4->model()->index(0, 1));
  EXPECT_EQ(errors().value(0), QStringLiteral("Người này đã có trong danh sách tham gia đề tài."));
  EXPECT_EQ(P->TTMThamGia().RecordCount(), 3);
  dialogs.clear();

  // The proposal's own period, saved through the form.
  const QDate end = QDate::currentDate().addYears(1);
  P->EBatDau->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  P->EKetThuc->setText(end.toString(QStringLiteral("dd/MM/yyyy")));
  P->BPostTM->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_TRUE(P->TThuyetMinh.Locate("DangKyID", dangKyID));
  EXPECT_EQ(P->TThuyetMinh.FieldByName("KetThuc").AsDateTime().date(), end);

  // Approved by the faculty, the proposal can be carried on as a project.
  facultyApproves(tmID);
  r->reloadWorkLists();
  ASSERT_TRUE(A->TThuyetMinh2.Locate("ThuyetMinhID", tmID));
  ASSERT_TRUE(A->BDeTaiCSIns->isEnabled());
  A->BDeTaiCSIns->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_FALSE(A->TThuyetMinh2.Locate("ThuyetMinhID", tmID));
  ASSERT_TRUE(A->TDeTaiCS.Locate("ThuyetMinhID", tmID));
  EXPECT_FALSE(A->TDeTaiCS.ReadOnly());
  EXPECT_EQ(A->TCSThamGia().RecordCount(), 3);

  // The member text from the list, then the final report.
  emit A->thamGia->grid->doubleClicked(A->thamGia->grid->model()->index(0, 1));
  dropTarget = A->EThamGia->viewport();
  emit A->thamGia->grid->doubleClicked(A->thamGia->grid->model()->index(0, 1));
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_TRUE(A->TDeTaiCS.FieldByName("ThamGia").AsString().contains(QStringLiteral("(Chủ nhiệm)")));

  const QString report = dir.filePath("BaoCao.pdf");
  QFile f(report);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%PDF-1.4\n% final report\n");
  f.close();
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(A->BUpFileBaoCaoCS, &enter);
  ASSERT_TRUE(A->BUpFileBaoCaoCS->isEnabled());
  dialogs.answerOpenFile(report);
  A->BUpFileBaoCaoCS->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  ASSERT_TRUE(A->TDeTaiCS.Locate("ThuyetMinhID", tmID));
  EXPECT_TRUE(A->TDeTaiCS.FieldByName("CoFile").AsBoolean());
  EXPECT_TRUE(A->BLoadFileCS->isEnabled());

  // With QZV_E2E_SHOTS set, each work tab as the student now sees it.
  if (const QString out = qEnvironmentVariable("QZV_E2E_SHOTS"); !out.isEmpty()) {
    QDir().mkpath(out);
    r->resize(1500, 900);
    for (int tab : {0, 1, 2}) {
      r->sPageControl1->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      EXPECT_TRUE(r->grab().save(QDir(out).filePath(QStringLiteral("research-tab%1.png").arg(tab))));
    }
  }
  r->close();
}

}  // namespace
}  // namespace qzv::client
