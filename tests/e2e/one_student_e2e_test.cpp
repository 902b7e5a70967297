// Several students at one desk, against a real qzv-server: a sign-in never
// leaves the previous student's windows or lists on screen, and no form of
// theirs can be saved under the next student's code.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "client/account/sign_in_rules.h"
#include "client/app/gui/radio_group.h"
#include "client/documents/gui/library_tab.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/gui/profile_tab.h"
#include "client/research/gui/TFNCKHSV.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

// What the student reads, written out here: a changed text fails.
const QString kWrongDateText = QStringLiteral("Không đúng ngày tháng năm sinh!");

struct OneStudentE2E : ClientE2E<ScriptedDialogs> {
  void SetUp() override { startClient("onestudent"); }

  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }

  // Every column of the student's row in the server's database, quoted
  // (blobs as hexadecimal): equal texts mean an unchanged row.
  QString storedRow(const QString& code) const {
    const QStringList columns = server->query("SELECT name FROM pragma_table_info('SinhVien') ORDER BY cid");
    QStringList quoted;
    for (const QString& c : columns) quoted << QStringLiteral("quote(\"%1\")").arg(c);
    return server->query(QStringLiteral("SELECT %1 FROM SinhVien WHERE MaSV='%2'")
                             .arg(quoted.join(QStringLiteral("||'|'||")), code))
        .join('\n');
  }

  // Deletes what closed windows left to delete.
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

TEST_F(OneStudentE2E, AnOpenProfileEditorNeverSavesIntoTheNextStudentsRecord) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(session->ReadOnly);
  auto* tab = w->findChild<ProfileTab*>();
  ASSERT_NE(tab, nullptr);
  tab->HSSV_ChiTiet->click();
  TFHSSV_ChiTiet* editor = tab->editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  ASSERT_EQ(editor->EMaSVHeader->text(), "21000001");
  ASSERT_TRUE(editor->ELuu->isEnabled());

  const QString before = storedRow("21000004");
  ASSERT_FALSE(before.isEmpty());
  typeAndSignIn("21000004", "01/01/2004", "HaiNganh#2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(session->ReadOnly);
  EXPECT_FALSE(editor->isVisible());
  // Even pressed (a stale click, a script), the form of 21000001 is not sent.
  dialogs.clear();
  editor->ELuu->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(storedRow("21000004"), before);

  // 21000004 still signs in with the real date of birth.
  typeAndSignIn("21000004", "01/01/2004", "HaiNganh#2026");
  EXPECT_FALSE(dialogs.messages().contains(kWrongDateText)) << dialogs.messages().join("\n").toStdString();
  EXPECT_FALSE(session->ReadOnly);
  // Opened again, the editor is 21000004's.
  tab->HSSV_ChiTiet->click();
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->EMaSVHeader->text(), "21000004");
}

TEST_F(OneStudentE2E, LoansAndTheResearchWindowShowNothingOfThePreviousStudent) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  auto* library = w->findChild<LibraryTab*>();
  ASSERT_NE(library, nullptr);
  library->RLoai->setCurrentIndex(0);
  library->BitBtn8->click();
  ASSERT_TRUE(library->TMuonTra.Active());
  ASSERT_FALSE(library->TMuonTra.IsEmpty());
  ASSERT_EQ(library->TMuonTra.FieldByName("MaBD").AsString(), "21000001");

  w->BNCKH->click();
  ASSERT_TRUE(w->FNCKHSV);
  ASSERT_TRUE(w->FNCKHSV->isVisible());
  ASSERT_TRUE(w->FNCKHSV->windowTitle().startsWith("21000001_"));

  typeAndSignIn("21000005", "15/07/2005", "TiengAnh#2026");
  settle();
  EXPECT_TRUE(!library->TMuonTra.Active() || library->TMuonTra.RecordCount() == 0);
  EXPECT_TRUE(!w->FNCKHSV || !w->FNCKHSV->isVisible());

  // The next student's own loans and research, on asking.
  library->BitBtn8->click();
  for (int r = 1; r <= library->TMuonTra.RecordCount(); ++r)
    EXPECT_EQ(library->TMuonTra.record(r).FieldByName("MaBD").AsString(), "21000005");

  w->BNCKH->click();
  ASSERT_TRUE(w->FNCKHSV);
  // A student still on the initial password: the window the previous one
  // had open goes too.
  typeAndSignIn("21000002", "12/03/2004", "21000002");
  settle();
  EXPECT_TRUE(!w->FNCKHSV || !w->FNCKHSV->isVisible());
  EXPECT_FALSE(w->BNCKH->isEnabled());
}

}  // namespace
}  // namespace qzv::client
