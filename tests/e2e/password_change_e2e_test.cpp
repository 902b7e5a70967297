// An ordinary password change the real server refuses: the school's rule
// is made stricter between the client's strength check and the store (a
// rule changed while the student typed). The window shows the server's
// reason and keeps what was typed; nothing is stored.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "client/account/gui/TFSVPass.h"
#include "client_fixture.h"

namespace qzv::client {
namespace {

// The client's connection, with one change of the server's database made
// just before a statement of the test's choosing is sent.
class BeforeStatement : public DataService {
 public:
  BeforeStatement(DataService& inner, QString prefix, std::function<void()> before)
      : inner_(inner), prefix_(std::move(prefix)), before_(std::move(before)) {}
  void openSession() override { inner_.openSession(); }
  void closeSession() override { inner_.closeSession(); }
  ResultSet open(const QString& text, const std::optional<QByteArray>& para, const QString& dataset,
                 OpenOptions options) override {
    if (text.startsWith(prefix_) && before_) before_();
    return inner_.open(text, para, dataset, options);
  }
  ResultSet openInTurn(const QString& text, const QString& dataset, const TurnProgress& progress,
                       CallCancel& cancel) override {
    return inner_.openInTurn(text, dataset, progress, cancel);
  }
  int applyUpdates(const UpdateBatch& batch) override { return inner_.applyUpdates(batch); }
  void SendIPHostname(const QString& IP, const QString& HostName) override { inner_.SendIPHostname(IP, HostName); }
  int64_t Connect(const QString& b, const QString& m, const QString& h, const QString& ip) override {
    return inner_.Connect(b, m, h, ip);
  }
  void DisConnect(int64_t ID, const QString& b, const QString& m) override { inner_.DisConnect(ID, b, m); }
  QString EchoString(const QString& v) override { return inner_.EchoString(v); }
  QString ReverseString(const QString& v) override { return inner_.ReverseString(v); }

 private:
  DataService& inner_;
  QString prefix_;
  std::function<void()> before_;
};

// A fixture type of its own: its server's settings are changed here.
struct PasswordChangeE2E : ClientE2E<ScriptedDialogs> {
  std::unique_ptr<BeforeStatement> tightened;
  void SetUp() override {
    startClient("password");
    ASSERT_TRUE(w);
    // The same client, its store preceded by a stricter rule.
    w.reset();
    tightened = std::make_unique<BeforeStatement>(*data, QStringLiteral("Exec USP_PassSV_Reset @Loai=2,"), [] {
      server->exec(QStringLiteral("UPDATE HeThong SET MatKhauDoDaiToiThieu = 40 WHERE ID = 1"));
    });
    session = std::make_unique<Session>(*tightened, dialogs, clock, identity, settings);
    w = std::make_unique<TFDangKy>(*session);
    w->newVersion = [] {};
    w->show();
  }
  QStringList boxes() const { return dialogs.texts(ScriptedDialogs::Kind::SystemMessage); }
};

TEST_F(PasswordChangeE2E, ARefusedChangeShowsTheServersReasonAndKeepsTheWindow) {
  const QStringList before = server->query(QStringLiteral("SELECT PassHash FROM SinhVien WHERE MaSV = '21000001'"));
  // The rule goes back as it was, whatever the test comes to.
  struct Restore {
    QString limit = server->query(QStringLiteral("SELECT quote(MatKhauDoDaiToiThieu) FROM HeThong WHERE ID = 1")).value(0);
    ~Restore() { server->exec(QStringLiteral("UPDATE HeThong SET MatKhauDoDaiToiThieu = %1 WHERE ID = 1").arg(limit)); }
  } restore;
  typeAndSignIn("21000001", "05/09/2004", "HocTap@2026");
  ASSERT_FALSE(session->ReadOnly);
  w->DoiMatKhau->click();
  TFSVPass* p = w->FSVPass;
  ASSERT_NE(p, nullptr);
  p->OldPass->setText("HocTap@2026");
  p->NewPass1->setText("Moi@Khac2026x");
  p->NewPass2->setText("Moi@Khac2026x");
  dialogs.clear();
  p->OKBtn->click();
  EXPECT_EQ(boxes(), QStringList{QStringLiteral("Mật khẩu phải có ít nhất 40 ký tự.")});
  ASSERT_EQ(w->FSVPass, p);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->OldPass->text(), "HocTap@2026");
  EXPECT_EQ(p->NewPass1->text(), "Moi@Khac2026x");
  EXPECT_EQ(p->NewPass2->text(), "Moi@Khac2026x");
  // Nothing stored, and the student is still signed in.
  EXPECT_EQ(server->query(QStringLiteral("SELECT PassHash FROM SinhVien WHERE MaSV = '21000001'")), before);
  EXPECT_FALSE(session->ReadOnly);
  EXPECT_TRUE(w->DoiMatKhau->isEnabled());
}

}  // namespace
}  // namespace qzv::client
