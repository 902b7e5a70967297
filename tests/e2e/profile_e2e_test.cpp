// The profile tab against a real qzv-server with the demo university: a
// demo student replaces the photo, saves the temporary residence and prints
// the profile to PDF; the locked profile uploads and views its PDF.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../client/core/qt_print.h"
#include "client/files/file_transfer.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/gui/profile_report.h"
#include "client/profile/gui/profile_tab.h"
#include "client/profile/profile_rules.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

// What the student reads, written out here: a changed text fails.
const QString kPhotoRuleText = QStringLiteral(
    "Sinh viên được thay đổi hình 4x6 khi chưa có hình hoặc Trạng thái LÝ LỊCH =0. Tức là LÝ LỊCH chưa hoàn chỉnh.");
const QString kPhotoLockedText = QStringLiteral("Bạn đã hết quyền thay đổi Hình 4x6!");
const QString kPdfRuleText = QStringLiteral(
    "Sinh viên Upfile PDF khi đã hoàn tất LLSV, chuẩn bị file PDF gồm:\r\nBản LLSV (có dấu) và các hình ảnh văn bằng "
    "(THPT), văn bản (Giấy khai sinh),CMND, giấy tờ ưu tiên (nếu có)");

struct ProfileE2E : ClientE2E<ScriptedDialogs> {
  QTemporaryDir dir;
  QString oldDir = QDir::currentPath();
  RecordingShell shell;
  ProfileTab* tab = nullptr;

  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);
    QDir::setCurrent(dir.path());
    startClient("profile");
    ASSERT_TRUE(w);
    session->shell = &shell;
    tab = w->findChild<ProfileTab*>();
    ASSERT_NE(tab, nullptr);
  }
  void TearDown() override { QDir::setCurrent(oldDir); }

  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }
  qint64 hinh() { return session->TLLSV.FieldByName(QStringLiteral("Hinh")).AsInteger(); }
};

TEST_F(ProfileE2E, StudentReplacesThePhotoSavesTheResidenceAndPrints) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(session->ReadOnly);
  EXPECT_TRUE(tab->photo().isNull());  // the first demo student has none yet

  QImage picture(90, 120, QImage::Format_RGB32);
  picture.fill(QColor(30, 140, 60));
  const QString jpg = dir.filePath("hinh.jpg");
  ASSERT_TRUE(picture.save(jpg, "JPEG"));
  dialogs.clear();
  dialogs.answerOpenFile(jpg);
  tab->BLoadHinh->click();
  EXPECT_EQ(dialogs.messages(), QStringList({kPhotoRuleText}));
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(tab->photo().isNull());
  EXPECT_EQ(hinh() % 10, 1);
  EXPECT_TRUE(QFile::exists(files::photoBitmapPath()));

  // A file that is not a picture is refused by the server too: a crafted
  // upload straight through the data service stores nothing.
  dialogs.clear();
  EXPECT_FALSE(files::uploadStudentFile(session->Q, dialogs, "21000001", files::kPhoto,
                                        files::writeFile(dir.path(), "x.jpg", "MZ program")));
  EXPECT_EQ(dialogs.messages().value(0).left(25), QStringLiteral("File đã chọn không phải l"));
  EXPECT_FALSE(files::uploadStudentFile(session->Q, dialogs, "21000002", files::kPhoto, jpg));

  tab->EDCTamTru->setText("12 Lê Lợi, O'Neil, Huế");
  tab->ENgayDKTamTru->setText("05/09/2025");
  tab->BLuuTamTru->setEnabled(true);
  dialogs.clear();
  tab->BLuuTamTru->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(session->TLLSV.FieldByName(QStringLiteral("DCTamTru")).AsString(), "12 Lê Lợi, O'Neil, Huế");
  EXPECT_EQ(tab->ENgayDKTamTru->text(), "05/09/2025");

  // The editor opens on the record; printing writes the four pages.
  tab->HSSV_ChiTiet->click();
  ASSERT_NE(tab->editor(), nullptr);
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ProfileRecord record = profileRecord(session->TLLSV);
  record.photoPath = files::photoBitmapPath();
  const QString pdf = dir.filePath("llsv.pdf");
  ASSERT_TRUE(saveProfilePdf(record, pdf));
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5) == "%PDF-");
  holdForALook();
}

TEST_F(ProfileE2E, CompletedProfileUploadsAndViewsItsPdf) {
  typeAndSignIn("21000006", "30/04/2004", "KhoaHoSo#2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(tab->photo().isNull());
  const QString pdf = files::writeFile(dir.path(), "llsv-ky.pdf", "%PDF-1.4\n% signed and certified\n%%EOF\n");
  dialogs.clear();
  dialogs.answerOpenFile(pdf);
  tab->BUpFile->click();
  EXPECT_EQ(dialogs.messages(), QStringList({kPdfRuleText}));
  EXPECT_EQ(hinh(), 11);
  tab->BLoadFile->click();
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  const QString written = QDir(dir.path()).filePath("21000006.PDF");
  ASSERT_EQ(shell.opened(), QStringList({written}));
  QFile f(written);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "%PDF-1.4\n% signed and certified\n%%EOF\n");
  // The locked profile keeps its photo.
  dialogs.clear();
  tab->BLoadHinh->click();
  EXPECT_EQ(dialogs.messages(), QStringList({kPhotoRuleText, kPhotoLockedText}));
}

}  // namespace
}  // namespace qzv::client
