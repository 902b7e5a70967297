// A document the client saved but no program on the computer opens: the
// message window names where it was saved ("Qui chế 1574", "Hướng dẫn sử
// dụng", "Load Đề cương HP"); when a program opens it, nothing is said.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "client/documents/gui/syllabus_tab.h"
#include "client/files/file_transfer.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

// Saves land in a temporary current directory, and the shell records what it was asked to open and
// answers as set.
struct SavedDocumentFeedback : MainWindowTest {
  QTemporaryDir dir;
  QString oldDir = QDir::currentPath();
  RecordingShell shell;

  SavedDocumentFeedback() {
    // Test mode keeps the standard locations apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Documents saved without a chosen path go here. The destructor restores the old directory.
    QDir::setCurrent(dir.path());
    session.shell = &shell;
    // The shell reports that nothing opened the file, so each save is followed by the message.
    shell.setResult(false);
    svc.answer(QStringLiteral("Select * From QuiDinhFile where ID=1 "),
               oneRow({"ID", "QuiDinhID", "TenFile"}, {num(1), num(1574), txt("QuyChe1574.rtf")}));
    svc.answer(QStringLiteral("Exec USP_QZV_LoadFile 1574,6"),
               oneRow({"Err", "ErrorMessage", "Data"}, {num(0), txt(""), Value::blob("{\\rtf1 quy che}")}));
    svc.answer(QStringLiteral("Select * From Program where ID=7"),
               oneRow({"ID", "FileName", "NoiDung"},
                      {num(7), txt("HDSD.rtf"), Value::blob(files::pack("huong dan").toStdString())}));
    svc.answer(QStringLiteral("Select * From FC_DCCTHP_MaHP('INF101') where Duyet=1"),
               makeResult({"ID", "MaHP", "TuNam", "FileName", "Duyet", "NguoiDuyet"},
                          {{num(31), txt("INF101"), num(2021), txt("DCCT.rtf"), Value::boolean(true), txt("TK")}}));
    svc.answer(QStringLiteral("Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=31"), makeResult({"TaiLieuID"}));
    svc.answer(files::syllabusFileFetch(QStringLiteral("31")),
               oneRow({"FileName", "Data"}, {txt("DCCT.rtf"), Value::blob(files::pack("de cuong").toStdString())}));
  }
  ~SavedDocumentFeedback() override { QDir::setCurrent(oldDir); }

  // The expected message: the saved file's absolute path with native separators, then the note
  // that no program opens it.
  QString said(const QString& path) const {
    return QStringLiteral("Đã lưu file: ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
           QStringLiteral("\nMáy này chưa có chương trình mở được file này.");
  }
};

TEST_F(SavedDocumentFeedback, EachSavedDocumentNobodyOpensIsNamed) {
  start();
  const QString here = QDir::currentPath();

  // The rule document is saved in the current directory under the name from its row.
  w->BQuiChe->click();
  EXPECT_EQ(dialogs.messages(), QStringList{said(QDir(here).filePath("QuyChe1574.rtf"))});

  dialogs.clear();
  const QString guide = dir.filePath(QStringLiteral("guide.rtf"));
  // The guide goes where the save dialog answer points, not into the current directory.
  dialogs.answerSaveFile(guide);
  w->BHuongDan->click();
  EXPECT_EQ(dialogs.messages(), QStringList{said(guide)});

  // The syllabus load is enabled only once the student has signed in.
  signIn(kCode, QStringLiteral("05/09/2004"), QStringLiteral("Abc@12345"));
  auto* s = w->findChild<SyllabusTab*>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->BDCHP_LoadFile->isEnabled());
  dialogs.clear();
  s->BDCHP_LoadFile->click();
  EXPECT_EQ(dialogs.messages(), QStringList{said(QDir(here).filePath("DCCT.rtf"))});
  // All three documents were offered to the shell before any message.
  EXPECT_EQ(shell.opened().size(), 3) << "each was offered to the desktop first";
  EXPECT_TRUE(dialogs.texts(ScriptedDialogs::Kind::ErrorBox).isEmpty());
}

TEST_F(SavedDocumentFeedback, NothingIsSaidWhenAProgramOpensIt) {
  // With the shell opening the file, the save shows no message.
  shell.setResult(true);
  start();
  w->BQuiChe->click();
  EXPECT_TRUE(dialogs.messages().isEmpty());
  EXPECT_EQ(shell.opened().size(), 1);
}

}  // namespace
}  // namespace qzv::client::testing
