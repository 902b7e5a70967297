// The waiting list against a real qzv-server and SMTP server: the demo
// student waits for a section that has just filled, another student drops
// it, and the next load shows it registered while the mail arrives.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include "../client/core/qt_print.h"
#include "client/registration/gui/registration_tab.h"
#include "client_fixture.h"
#include "server/mail/support/smtp_sink.h"

namespace qzv::client {
namespace {

struct WaitlistE2E : MailingClientE2E<EchoCodeDialogs> {

  RegistrationTab* tab = nullptr;
  void SetUp() override {
    startClient("waitlist");
    ASSERT_TRUE(w);
    tab = w->findChild<RegistrationTab*>();
    ASSERT_NE(tab, nullptr);
  }
  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }

  // The programme row and section row of the first section offered to add.
  std::pair<int, int> findAddableSection() {
    RemoteDataset& programme = session->TChuongTrinh;
    for (int p = 1; p <= programme.RecordCount(); ++p) {
      programme.setRecNo(p);
      if (p == 1) w->Load->click();  // the first row was judged before the registered list opened
      for (int s = 1; s <= tab->TLopHocPhan.RecordCount(); ++s) {
        tab->TLopHocPhan.setRecNo(s);
        if (w->Add->isEnabled()) return {p, s};
      }
    }
    return {0, 0};
  }
};

TEST_F(WaitlistE2E, TheStudentWaitsAnotherDropsAndTheSeatAndMailArrive) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(session->ReadOnly);
  w->PageControl2->setCurrentWidget(w->TabSheet3);
  const auto [p, s] = findAddableSection();
  ASSERT_GT(p, 0) << errors().join("\n").toStdString();
  const QString section = tab->TLopHocPhan.FieldByName("TenLopHP").AsString();
  const QString id = QString::number(tab->TLopHocPhan.FieldByName("KeHoachID").AsInteger());

  // Another student, who does not hold the course, takes its last seat,
  // with enough credits besides to drop it later.
  const QStringList others = server->query(
      R"(SELECT "MaSV" FROM "SinhVien" WHERE "MaSV" > '21000008' AND "MaSV" NOT IN (SELECT d."MaSV" FROM "DangKy" d
         JOIN "LopHocPhan" l ON l."MaHP" = d."MaHP" WHERE l."KeHoachID" = )" + id + R"( AND d."NgayDelete" IS NULL)
         ORDER BY "MaSV" LIMIT 1)");
  ASSERT_EQ(others.size(), 1);
  const QString other = others[0];
  const QString enrol = QStringLiteral(
      R"(INSERT INTO "DangKy" ("MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "TrangThai", "Duyet", "CT", "NgayInsert")
         SELECT '%1', l."KeHoachID", l."MaHP", l."NamHoc", l."HocKy", 1, 0, 0, '2026-01-05 08:00:00.000'
         FROM "LopHocPhan" l JOIN "HeThong" h ON l."NamHoc" = h."NamHocDangKy" AND l."HocKy" = h."HocKyDangKy"
         WHERE %2 AND l."MaHP" NOT IN (SELECT "MaHP" FROM "DangKy" WHERE "MaSV" = '%1' AND "NgayDelete" IS NULL)
         ORDER BY l."KeHoachID" LIMIT 1)");
  server->exec(enrol.arg(other, "l.\"KeHoachID\" = " + id));
  for (int i = 0; i < 2; ++i)
    server->exec(enrol.arg(other, "l.\"MaHP\" <> (SELECT \"MaHP\" FROM \"LopHocPhan\" WHERE \"KeHoachID\" = " + id + ")"));
  server->exec(R"(UPDATE "SinhVien" SET "TBCTL" = 1 WHERE "MaSV" = ')" + other + "'");
  ASSERT_EQ(server->query(R"(SELECT COUNT(*) FROM "DangKy" WHERE "NgayDelete" IS NULL AND "MaSV" = ')" + other +
                          R"(' AND "KeHoachID" = )" + id),
            QStringList{"1"});
  server->exec(R"(UPDATE "LopHocPhan" SET "SL" = "SL" + 1, "SLMax" = "SL" + 1 WHERE "KeHoachID" = )" + id);

  // Reloaded, the section is full: waiting is offered, with the place.
  w->Load->click();
  session->TChuongTrinh.setRecNo(p);
  tab->TLopHocPhan.setRecNo(s);
  ASSERT_EQ(tab->TLopHocPhan.FieldByName("TenLopHP").AsString(), section);
  EXPECT_FALSE(w->Add->isEnabled());
  ASSERT_TRUE(tab->Cho->isEnabled());
  dialogs.clear();
  tab->Cho->click();
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  const auto asked = dialogs.texts(ScriptedDialogs::Kind::InputBox);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].startsWith("Bạn sẽ đứng thứ 1 trong danh sách chờ.")) << asked[0].toStdString();
  EXPECT_EQ(dialogs.messages(), QStringList{"Đã vào danh sách chờ lớp học phần " + section + ", thứ tự 1."});
  ASSERT_EQ(tab->TDSCho.RecordCount(), 1);
  EXPECT_EQ(tab->TDSCho.FieldByName("TenTrangThai").AsString(), "Đang chờ");

  // The other student drops it (through the operator's tool, as that student).
  QProcess drop;
  drop.setProcessChannelMode(QProcess::MergedChannels);
  drop.start(e2e::serverProgram(), {"query", "--db", "sqlite:" + server->databasePath(), "--as", other,
                                    "Exec SP_Del_LopHP_SV '" + other + "'," + id + ",'PC'"});
  ASSERT_TRUE(drop.waitForFinished(60'000));
  const QString dropped = QString::fromUtf8(drop.readAll());
  ASSERT_EQ(drop.exitCode(), 0) << dropped.toStdString();
  EXPECT_TRUE(dropped.contains("Đã bớt lớp học phần " + section)) << dropped.toStdString();

  // The next load shows it registered, and the mail is in the mailbox.
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_TRUE(session->TKQDK.Locate("TenLopHP", section, {}));
  ASSERT_EQ(tab->TDSCho.RecordCount(), 1);
  EXPECT_EQ(tab->TDSCho.FieldByName("TenTrangThai").AsString(), "Đã đăng ký");
  const auto got = sink->waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header("X-RcptTo"), "21000001@st.kelvora.edu.vn");
  EXPECT_NE(got[0].body.find("Lớp học phần " + section.toStdString()), std::string::npos) << got[0].body;
}

}  // namespace
}  // namespace qzv::client
