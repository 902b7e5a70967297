// The waiting list against a real qzv-server and SMTP server: the demo
// student waits for a section that has just filled, another student drops
// it, and the next load shows it registered while the mail arrives; the
// offer after an add refused for the seat; no offer for a course held.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include <tuple>

#include "../client/core/qt_print.h"
#include "client/registration/gui/registration_tab.h"
#include "client_fixture.h"
#include "server/mail/support/smtp_sink.h"

namespace qzv::client {
namespace {

// Types back every code; turns the offer to wait down (Cancel) when told to.
class WaitDialogs : public EchoCodeDialogs {
 public:
  bool declineWait = false;
  std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial) override {
    if (!declineWait || !caption.endsWith(QStringLiteral("Đăng ký chờ ???")))
      return EchoCodeDialogs::inputBox(caption, prompt, initial);
    answerInput(std::nullopt);
    return ScriptedDialogs::inputBox(caption, prompt, initial);
  }
};

struct WaitlistE2E : MailingClientE2E<WaitDialogs> {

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

// The section fills up between the list and the add: the server refuses
// the add for the seat, and the student is asked once whether to wait, in
// place of the refusal. Declined, nothing more is said; refused by the wait
// check, its text alone is shown; either way the lists refresh and "Thêm"
// goes off.
TEST_F(WaitlistE2E, AnAddRefusedForTheSeatAsksOnceAndStillRefreshes) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  ASSERT_FALSE(session->ReadOnly);
  w->PageControl2->setCurrentWidget(w->TabSheet3);
  int reopened = 0;
  for (RemoteDataset* ds : {&session->TKQDK, &session->TLLSV, &tab->TDSCho})
    QObject::connect(ds, &RemoteDataset::afterOpen, w.get(), [&reopened] { ++reopened; });
  const auto fillAndAdd = [&](bool decline) {
    const QString id = QString::number(tab->TLopHocPhan.FieldByName("KeHoachID").AsInteger());
    server->exec(R"(UPDATE "LopHocPhan" SET "SL" = "SL" + 1, "SLMax" = "SL" + 1 WHERE "KeHoachID" = )" + id);
    dialogs.clear();
    dialogs.declineWait = decline;
    reopened = 0;
    w->Add->click();
  };

  // Declined.
  auto [p, s] = findAddableSection();
  ASSERT_GT(p, 0) << errors().join("\n").toStdString();
  const QString first = tab->TLopHocPhan.FieldByName("TenLopHP").AsString();
  const QString firstId = QString::number(tab->TLopHocPhan.FieldByName("KeHoachID").AsInteger());
  fillAndAdd(true);
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  const auto asked = dialogs.shown();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "Thật sự cần Thêm ???");
  EXPECT_EQ(asked[1].caption, "Lớp học phần " + first + " đã đủ số lượng! Đăng ký chờ ???");
  EXPECT_TRUE(asked[1].text.startsWith("Bạn sẽ đứng thứ 1 trong danh sách chờ.")) << asked[1].text.toStdString();
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("\n").toStdString();
  EXPECT_EQ(reopened, 3);
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_EQ(server->query(R"(SELECT COUNT(*) FROM "DangKyCho" WHERE "MaSV" = '21000001' AND "KeHoachID" = )" + firstId),
            QStringList{"0"});

  // The term takes no waiting: the check's refusal is the one box.
  const QStringList limit = server->query(R"(SELECT "ChoToiDa" FROM "HeThong")");
  ASSERT_EQ(limit.size(), 1);
  server->exec(R"(UPDATE "HeThong" SET "ChoToiDa" = 0)");
  std::tie(p, s) = findAddableSection();
  ASSERT_GT(p, 0) << errors().join("\n").toStdString();
  fillAndAdd(false);
  server->exec(R"(UPDATE "HeThong" SET "ChoToiDa" = )" + limit[0]);
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::InputBox).size(), 1);
  EXPECT_EQ(dialogs.messages(), QStringList{"Học kỳ này không nhận danh sách chờ!"});
  EXPECT_EQ(reopened, 3);
  EXPECT_FALSE(w->Add->isEnabled());
}

// A full section of a course the student holds: nothing to wait for, as
// the server would say.
TEST_F(WaitlistE2E, AFullSectionOfACourseHeldIsNotOfferedToWait) {
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
  w->PageControl2->setCurrentWidget(w->TabSheet3);
  const QStringList held = server->query(
      R"(SELECT l."TenLopHP" || '|' || l."MaHP" || '|' || l."KeHoachID" FROM "DangKy" d
         JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
         WHERE d."MaSV" = '21000001' AND d."NgayDelete" IS NULL AND l."TrangThai" = 1 ORDER BY l."TenLopHP" LIMIT 1)");
  ASSERT_EQ(held.size(), 1);
  const QStringList parts = held[0].split('|');
  server->exec(R"(UPDATE "LopHocPhan" SET "SLMax" = "SL" WHERE "KeHoachID" = )" + parts[2]);
  w->Load->click();
  ASSERT_TRUE(session->TKQDK.Active());
  ASSERT_TRUE(session->TChuongTrinh.Locate("MaHP", parts[1], {}));
  ASSERT_TRUE(tab->TLopHocPhan.Locate("TenLopHP", parts[0], {}));
  EXPECT_EQ(w->LThem->text(), "Trạng thái không cho phép!");
  EXPECT_FALSE(w->Add->isEnabled());
  EXPECT_FALSE(tab->Cho->isEnabled());
  EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
}

}  // namespace
}  // namespace qzv::client
