// The syllabus, library and help tabs against a real qzv-server with the
// demo university: the catalogue is searched before anyone signs in, a
// signed-in student opens a course's syllabus, its file and its printed
// form, and the regulation file is fetched.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../client/core/qt_print.h"
#include "client/documents/gui/library_tab.h"
#include "client/documents/gui/syllabus_report.h"
#include "client/documents/gui/syllabus_tab.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

// Each test runs with a temporary folder as its working folder, and the shell records every path
// the session asks to open so the files can be checked here.
struct DocumentsE2E : ClientE2E<ScriptedDialogs> {
  QTemporaryDir dir;
  QString oldDir = QDir::currentPath();
  RecordingShell shell;

  void SetUp() override {
    // Qt's test mode points QStandardPaths at test locations, so fetched files stay out of the
    // user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // The working folder is put back in TearDown.
    QDir::setCurrent(dir.path());
    startClient("documents");
    ASSERT_TRUE(w);
    // Set after startClient, since the session exists only from then on.
    session->shell = &shell;
  }
  void TearDown() override { QDir::setCurrent(oldDir); }
  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }
};

TEST_F(DocumentsE2E, TheCatalogueIsSearchedBeforeSignIn) {
  auto* lib = w->findChild<LibraryTab*>();
  ASSERT_NE(lib, nullptr);
  lib->ETenTaiLieu->setText(QStringLiteral("toan cao cap"));
  lib->BitBtn11->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  // The search must find at least one title, and every title found must contain the accented form
  // of the unaccented words typed.
  ASSERT_GT(lib->TTaiLieu.RecordCount(), 0);
  for (int i = 1; i <= lib->TTaiLieu.RecordCount(); ++i)
    EXPECT_TRUE(lib->TTaiLieu.record(i)
                    .FieldByName(QStringLiteral("TenTaiLieu"))
                    .AsString()
                    .contains(QStringLiteral("Toán cao cấp")));
  lib->BitBtn17->click();
  EXPECT_GT(lib->TTaiLieuCuon.RecordCount(), 0);

  // The day's loans show no one's name on a computer nobody signed in to.
  lib->BitBtn8->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_GT(lib->TMuonTra.RecordCount(), 0);
  for (int i = 1; i <= lib->TMuonTra.RecordCount(); ++i) {
    EXPECT_TRUE(lib->TMuonTra.record(i).FieldByName(QStringLiteral("MaBD")).IsNull());
    EXPECT_TRUE(lib->TMuonTra.record(i).FieldByName(QStringLiteral("HoTen")).IsNull());
  }
}

TEST_F(DocumentsE2E, AStudentOpensASyllabusAndTheRegulation) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  auto* tab = w->findChild<SyllabusTab*>();
  ASSERT_NE(tab, nullptr);
  // The checks that follow expect the syllabus tab to reflect the course row located here.
  ASSERT_TRUE(session->THocPhan.Locate(QStringLiteral("MaHP"), QStringLiteral("LLCT101")));
  ASSERT_GT(tab->CBTuNam->count(), 0);
  EXPECT_TRUE(tab->BDCHP_Print->isEnabled());
  EXPECT_TRUE(tab->BDCHP_LoadFile->isEnabled());
  EXPECT_GT(tab->TDCCTHP_TL.RecordCount(), 0);

  tab->BDCHP_LoadFile->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  // The syllabus file is the first path opened; it must end in DCCT_LLCT101.rtf and its contents
  // must begin with the RTF header.
  ASSERT_EQ(shell.opened().size(), 1);
  EXPECT_TRUE(shell.opened()[0].endsWith(QStringLiteral("DCCT_LLCT101.rtf")));
  QFile syllabus(shell.opened()[0]);
  ASSERT_TRUE(syllabus.open(QIODevice::ReadOnly));
  EXPECT_TRUE(syllabus.readAll().startsWith("{\\rtf1"));

  std::optional<docs::SyllabusReport> printed;
  // Replacing preview captures the report the print button builds instead of showing it.
  tab->preview = [&](const docs::SyllabusReport& r) { printed = r; };
  tab->BDCHP_Print->click();
  ASSERT_TRUE(printed.has_value()) << dialogs.messages().join("\n").toStdString();
  EXPECT_EQ(printed->value(QStringLiteral("MaHP")), QStringLiteral("LLCT101"));
  EXPECT_FALSE(printed->structure.isEmpty());
  // The component total of the printed report must come to exactly 100, and the report must also
  // save as a PDF in the temporary folder.
  EXPECT_DOUBLE_EQ(printed->componentTotal, 100);
  EXPECT_TRUE(saveSyllabusPdf(*printed, dir.filePath(QStringLiteral("DCCT.pdf"))));

  // The regulation: written under its own name and opened.
  w->BQuiChe->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_EQ(shell.opened().size(), 2);
  EXPECT_TRUE(shell.opened()[1].endsWith(QStringLiteral("QuyChe1574.rtf")));
  EXPECT_TRUE(QFile::exists(shell.opened()[1]));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
}

}  // namespace
}  // namespace qzv::client
