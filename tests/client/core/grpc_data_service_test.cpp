// The gRPC data service against a small in-process server speaking the
// wire: session token in metadata, the server's text unchanged, deadlines.
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "client/data/data_error.h"
#include "client/data/grpc_data_service.h"
#include "client/data/remote_dataset.h"
#include "common/resend.h"
#include "proto/convert.h"
#include "qt_print.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"

using namespace qzv::client;
namespace v1 = qzv::wire::v1;
using qzv::Value;

namespace {

// The token FakeServer hands out from OpenSession and the only one checkSession accepts.
const std::string kToken = "phien-7f3a";

// FakeServer implements the wire service in-process. Every method except OpenSession first passes
// through checkSession. Open echoes the command text, para and dataset name back as one row, so
// tests can check what the client actually sent.
class FakeServer final : public v1::Qzv::Service {
 public:
  // Guards tokensSeen, lastConnect and lastUpdates, which gRPC handler threads write and the test
  // thread reads.
  std::mutex mutex;
  std::vector<std::string> tokensSeen;  // per call after OpenSession
  v1::ConnectRequest lastConnect;
  v1::ApplyUpdatesRequest lastUpdates;
  // OpenInTurn: false answers UNIMPLEMENTED, as a server from before the
  // queue does.
  bool turns = true;
  // Set once the "Chờ mãi" handler has seen the client cancel the call.
  std::atomic<bool> turnCancelled{false};

  grpc::Status OpenSession(grpc::ServerContext*, const v1::OpenSessionRequest* req,
                           v1::OpenSessionReply* rep) override {
    // Any mismatch with the scrambled connection user or password gives UNAUTHENTICATED with
    // server text that the client must pass on unchanged.
    if (req->user() != scrambledConnectionUser().toStdString() ||
        req->password() != scrambledConnectionPassword().toStdString())
      return {grpc::StatusCode::UNAUTHENTICATED, "Sai thông tin kết nối"};
    rep->set_token(kToken);
    return grpc::Status::OK;
  }

  grpc::Status CloseSession(grpc::ServerContext* ctx, const v1::Empty*, v1::Empty*) override {
    // CloseSession only checks the token, so its call also appears in tokensSeen.
    return checkSession(ctx);
  }

  std::atomic<int> opens{0};     // Open calls received
  std::atomic<int> dropNext{0};  // Open calls still to answer as a dying server does

  grpc::Status Open(grpc::ServerContext* ctx, const v1::OpenRequest* req, v1::ResultSet* rep) override {
    if (auto s = checkSession(ctx); !s.ok()) return s;
    // opens counts only calls that passed the session check, dropped ones included.
    ++opens;
    // fetch_sub always decrements and returns the old value. With dropNext 1, the first call sees
    // 1 and is dropped, and the next sees 0 and is answered. Afterwards the counter goes negative
    // and drops nothing.
    if (dropNext.fetch_sub(1) > 0) return {grpc::StatusCode::UNAVAILABLE, "Socket closed"};
    const std::string& text = req->command_text();
    if (text == "Exec SP_X")
      return {grpc::StatusCode::NOT_FOUND, "Could not find stored procedure 'SP_X'."};
    // "Chậm" waits up to 50 × 10 ms = 500 ms, polling for cancellation so that a client deadline
    // ends it early as CANCELLED.
    if (text == "Chậm") {
      for (int i = 0; i < 50 && !ctx->IsCancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (ctx->IsCancelled()) return grpc::Status::CANCELLED;
    }
    // Answers what it received, so the client side can be checked.
    qzv::ResultSet rs;
    rs.columns = {{"Text", qzv::ValueType::Text}, {"Para", qzv::ValueType::Blob}, {"Dataset", qzv::ValueType::Text}};
    rs.rows.push_back({Value::text(text), req->has_para() ? Value::blob(req->para()) : Value::null(),
                       Value::text(req->dataset())});
    *rep = qzv::wire::toWire(rs);
    return grpc::Status::OK;
  }

  // "Chờ": three places 200 ms apart, then the rows Open would answer;
  // "Chờ mãi": place 7 until the client gives up.
  grpc::Status OpenInTurn(grpc::ServerContext* ctx, const v1::OpenRequest* req,
                          grpc::ServerWriter<v1::TurnReply>* writer) override {
    // This check comes before the session check, so a refused OpenInTurn records no token.
    if (!turns) return {grpc::StatusCode::UNIMPLEMENTED, "OpenInTurn"};
    if (auto s = checkSession(ctx); !s.ok()) return s;
    v1::TurnReply rep;
    if (req->command_text() == "Chờ mãi") {
      rep.mutable_waiting()->set_place(7);
      writer->Write(rep);
      while (!ctx->IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      turnCancelled = true;
      return grpc::Status::CANCELLED;
    }
    // Sends places 3, 2 and 1 with an expected wait of place × 60 000 ms, 200 ms apart, which is
    // about 600 ms before the result. The final Open runs the session check again and counts in
    // opens, and a refusal from it ends the stream with Open's status.
    for (int place = 3; place >= 1; --place) {
      rep.mutable_waiting()->set_place(place);
      rep.mutable_waiting()->set_expected_wait_ms(place * 60'000);
      writer->Write(rep);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    v1::ResultSet rs;
    if (auto s = Open(ctx, req, &rs); !s.ok()) return s;
    *rep.mutable_result() = rs;
    writer->Write(rep);
    return grpc::Status::OK;
  }

  grpc::Status Connect(grpc::ServerContext* ctx, const v1::ConnectRequest* req, v1::ConnectReply* rep) override {
    if (auto s = checkSession(ctx); !s.ok()) return s;
    std::lock_guard lock(mutex);
    lastConnect = *req;
    // 4 294 967 301 is 2^32 + 5, so the client must carry the id as a 64-bit value.
    rep->set_id(4'294'967'301);
    return grpc::Status::OK;
  }

  grpc::Status ApplyUpdates(grpc::ServerContext* ctx, const v1::ApplyUpdatesRequest* req,
                            v1::ApplyUpdatesReply* rep) override {
    if (auto s = checkSession(ctx); !s.ok()) return s;
    std::lock_guard lock(mutex);
    lastUpdates = *req;
    // Reports as applied the number of changes received.
    rep->set_applied(req->changes_size());
    return grpc::Status::OK;
  }

  grpc::Status EchoString(grpc::ServerContext* ctx, const v1::TextValue* req, v1::TextValue* rep) override {
    if (auto s = checkSession(ctx); !s.ok()) return s;
    rep->set_value(req->value());
    return grpc::Status::OK;
  }

  grpc::Status ReverseString(grpc::ServerContext* ctx, const v1::TextValue* req, v1::TextValue* rep) override {
    if (auto s = checkSession(ctx); !s.ok()) return s;
    // Returns the UTF-8 text with "!" appended after a round trip through QString.
    rep->set_value(QString::fromStdString(req->value()).toStdString() + "!");
    return grpc::Status::OK;
  }

 private:
  // A missing "qzv-session" entry counts as an empty token. The token is recorded before the
  // comparison, so tokensSeen has one entry per checked call, refused calls included.
  grpc::Status checkSession(grpc::ServerContext* ctx) {
    const auto& md = ctx->client_metadata();
    auto it = md.find("qzv-session");
    std::string token = it == md.end() ? std::string() : std::string(it->second.data(), it->second.size());
    {
      std::lock_guard lock(mutex);
      tokensSeen.push_back(token);
    }
    if (token != kToken) return {grpc::StatusCode::UNAUTHENTICATED, "Phiên làm việc không hợp lệ"};
    return grpc::Status::OK;
  }
};

// Each test gets a fresh server on a free loopback port, which BuildAndStart writes into port. The
// 256 MiB limits in both directions keep the server from refusing the 6 MiB file test under gRPC's
// 4 MiB default.
struct GrpcServiceTest : ::testing::Test {
  FakeServer fake;
  std::unique_ptr<grpc::Server> server;
  int port = 0;

  void SetUp() override {
    grpc::ServerBuilder b;
    b.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    b.SetMaxReceiveMessageSize(256 * 1024 * 1024);
    b.SetMaxSendMessageSize(256 * 1024 * 1024);
    b.RegisterService(&fake);
    server = b.BuildAndStart();
    ASSERT_TRUE(server);
    ASSERT_GT(port, 0);
  }
  // A deadline of now ends pending calls at once instead of waiting for them.
  void TearDown() override { server->Shutdown(std::chrono::system_clock::now()); }

  ConnectionSettings settings() const {
    ConnectionSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.deadline = std::chrono::milliseconds(5000);
    return s;
  }
};

}  // namespace

// The expected tokens trace as follows. The open before any session sends an empty token and is
// refused. Open, Connect, ReverseString and CloseSession each carry the token. EchoString after
// the close sends an empty token again. OpenSession is not checked.
TEST_F(GrpcServiceTest, SessionTokenTravelsWithEveryLaterCall) {
  GrpcDataService svc(settings());
  EXPECT_THROW(svc.open(QStringLiteral("Select 1 as KQ")), DataError) << "no session yet";
  svc.openSession();
  EXPECT_TRUE(svc.hasSession());

  RemoteDataset q(&svc, QStringLiteral("Q"));
  q.setCommandText(QStringLiteral("Exec SP_SinhVien_UpFile N'Lý lịch', :para"));
  // The bytes include a zero and 0xfe, so the para must travel as raw bytes, not text.
  const QByteArray file("\0\x01\xfe", 3);
  q.setPara(file);
  q.Open();
  EXPECT_EQ(q.FieldByName(QStringLiteral("Text")).AsString(), QStringLiteral("Exec SP_SinhVien_UpFile N'Lý lịch', :para"));
  EXPECT_EQ(q.FieldByName(QStringLiteral("Para")).AsBlob(), file);
  EXPECT_EQ(q.FieldByName(QStringLiteral("Dataset")).AsString(), QStringLiteral("Q"));

  EXPECT_EQ(svc.Connect(QStringLiteral("BSN-1"), QStringLiteral("00155D012345"), QStringLiteral("PC-01"),
                        QStringLiteral("10.0.0.5")),
            4'294'967'301);
  EXPECT_EQ(svc.ReverseString(QStringLiteral("Ánh")), QStringLiteral("Ánh!"));

  svc.closeSession();
  EXPECT_FALSE(svc.hasSession());
  EXPECT_THROW(svc.EchoString(QStringLiteral("x")), DataError);

  std::lock_guard lock(fake.mutex);
  EXPECT_EQ(fake.lastConnect.board_id(), "BSN-1");
  EXPECT_EQ(fake.lastConnect.mac(), "00155D012345");
  EXPECT_EQ(fake.lastConnect.host(), "PC-01");
  EXPECT_EQ(fake.lastConnect.ip(), "10.0.0.5");
  const std::vector<std::string> expected = {"", kToken, kToken, kToken, kToken, ""};
  EXPECT_EQ(fake.tokensSeen, expected) << "the token on every call of the session, and only then";
}

TEST_F(GrpcServiceTest, WrongCredentialsAreRefusedWithTheServersText) {
  GrpcDataService svc(settings());
  try {
    // Wrong credentials surface as a Session-kind DataError with the server's text, and hasSession
    // stays false.
    svc.openSession(QStringLiteral("sai"), QStringLiteral("sai"));
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Sai thông tin kết nối"));
    EXPECT_EQ(e.kind(), DataError::Kind::Session);
  }
  EXPECT_FALSE(svc.hasSession());
}

TEST_F(GrpcServiceTest, ServerErrorTextReachesTheCallerUnchanged) {
  GrpcDataService svc(settings());
  svc.openSession();
  try {
    svc.open(QStringLiteral("Exec SP_X"));
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Could not find stored procedure 'SP_X'."));
    EXPECT_EQ(e.kind(), DataError::Kind::Server);
  }
}

TEST_F(GrpcServiceTest, DeadlineAndMissingServerGiveClearErrors) {
  auto s = settings();
  s.deadline = std::chrono::milliseconds(200);
  // OpenOptions{true} marks a file statement, which gets the 5 s fileDeadline, so the 500 ms
  // "Chậm" answers. The same statement without it exceeds the 200 ms deadline and fails with
  // Deadline, quoting 0.2 seconds and host:port.
  s.fileDeadline = std::chrono::milliseconds(5000);
  GrpcDataService svc(s);
  svc.openSession();
  // A file statement has the longer deadline and gets its answer.
  EXPECT_NO_THROW(svc.open(QStringLiteral("Chậm"), std::nullopt, QStringLiteral("Q"), OpenOptions{true}));
  try {
    svc.open(QStringLiteral("Chậm"));
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.kind(), DataError::Kind::Deadline);
    EXPECT_EQ(e.text(), QStringLiteral("Máy chủ không trả lời trong 0.2 giây (127.0.0.1:%1)").arg(port));
  }

  auto gone = settings();
  // After shutdown the port has no listener, so opening a session fails as Unavailable and names
  // the host and port.
  server->Shutdown(std::chrono::system_clock::now());
  GrpcDataService nobody(gone);
  try {
    nobody.openSession();
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.kind(), DataError::Kind::Unavailable) << e.what();
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Không kết nối được máy chủ 127.0.0.1:%1").arg(port))) << e.what();
  }
}

TEST_F(GrpcServiceTest, ApplyUpdatesSendsChangedColumnsWithTheOriginalRow) {
  GrpcDataService svc(settings());
  svc.openSession();
  UpdateBatch b;
  b.dataset = QStringLiteral("TLLSV");
  b.commandText = QStringLiteral("Select * From FC_LLSV('20201234')");
  b.columns = {{"MaSV", qzv::ValueType::Text}, {"DCTamTru", qzv::ValueType::Text}};
  // Each RowChange holds the changed column names, their new values and the original row. Here the
  // original row's DCTamTru null must arrive as null.
  b.changes.push_back(RowChange{{"DCTamTru"}, {Value::text("Huế")}, {Value::text("20201234"), Value::null()}});
  EXPECT_EQ(svc.applyUpdates(b), 1);
  std::lock_guard lock(fake.mutex);
  EXPECT_EQ(fake.lastUpdates.dataset(), "TLLSV");
  ASSERT_EQ(fake.lastUpdates.changes_size(), 1);
  EXPECT_EQ(fake.lastUpdates.changes(0).names(0), "DCTamTru");
  EXPECT_EQ(fake.lastUpdates.changes(0).values(0).text(), "Huế");
  EXPECT_TRUE(fake.lastUpdates.changes(0).original().values(1).null());
  EXPECT_EQ(fake.lastUpdates.columns(1).type(), v1::COLUMN_TYPE_TEXT);
}

TEST_F(GrpcServiceTest, FilesLargerThanTheTransportDefaultTravelBothWays) {
  GrpcDataService svc(settings());
  svc.openSession();
  QByteArray video(6 * 1024 * 1024, '\0');
  // Writes a marker byte every 4099 bytes with value i % 251, so a truncated or shifted copy would
  // not compare equal.
  for (qsizetype i = 0; i < video.size(); i += 4099) video[i] = static_cast<char>(i % 251);
  const auto rs = svc.open(QStringLiteral("Exec SP_UpVideo :para"), video);
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][1].asBlob().size(), static_cast<size_t>(video.size()));
  EXPECT_TRUE(rs.rows[0][1].asBlob() == video.toStdString());
}

TEST_F(GrpcServiceTest, TwoThreadsShareOneServiceWithoutMixingAnswers) {
  GrpcDataService svc(settings());
  svc.openSession();
  std::atomic<int> wrong{0};
  // Each thread issues 40 opens with texts unique to its tag. Every answer must echo its own text;
  // otherwise the atomic wrong is incremented.
  auto worker = [&](const QString& tag) {
    for (int i = 0; i < 40; ++i) {
      const QString text = tag + QString::number(i);
      const auto rs = svc.open(text);
      if (rs.rows.size() != 1 || rs.rows[0][0] != Value::text(text.toStdString())) ++wrong;
    }
  };
  std::thread video(worker, QStringLiteral("video "));
  worker(QStringLiteral("ui "));
  video.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A server that dies mid-call answers UNAVAILABLE: what changed nothing is
// sent again (to the next server), a change never is.
TEST_F(GrpcServiceTest, UnavailableResendsOnlyWhatChangedNothing) {
  GrpcDataService svc(settings());
  svc.openSession();
  // The first Open is dropped and this read is sent again: two Opens on the server and one resend
  // counted by the service.
  fake.dropNext = 1;
  EXPECT_EQ(svc.open(QStringLiteral("Exec SP_HocPhanDK '21000001','INF101.01',1")).rows.size(), 1u);
  EXPECT_EQ(fake.opens.load(), 2);
  EXPECT_EQ(svc.resends(), 1);

  fake.opens = 0;
  fake.dropNext = 1;
  try {
    // This statement is not sent again, so UNAVAILABLE reaches the caller after a single Open.
    svc.open(QStringLiteral("Exec SP_Insert_LopHP_SV '21000001','INF101.01','PC-01'"));
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.kind(), DataError::Kind::Unavailable);
  }
  EXPECT_EQ(fake.opens.load(), 1);

  // A read is given up after a few sends.
  fake.opens = 0;
  // Every Open now fails, so the read stops after kUnavailableAttempts sends. The counter is reset
  // so later calls in this test are answered.
  fake.dropNext = 100;
  EXPECT_THROW(svc.open(QStringLiteral("Select left(newID(),5) as KQ ")), DataError);
  EXPECT_EQ(fake.opens.load(), qzv::kUnavailableAttempts);
  fake.dropNext = 0;
}

TEST(ServerTarget, OneServerOrAListOfAddressesBalancedByTheClient) {
  struct Case {
    QString host;
    std::string target;
    bool balanced;
  };
  // A single host gets port 3042 unless it names one. A comma list becomes an ipv4: or ipv6:
  // target with balanced set, spaces after commas dropped and bare IPv6 addresses bracketed.
  // Mixing a name with an address, or IPv4 with IPv6, throws.
  const Case cases[] = {
      {QStringLiteral("qzv.example.edu"), "qzv.example.edu:3042", false},
      {QStringLiteral("10.0.0.1:443"), "10.0.0.1:443", false},
      {QStringLiteral("10.0.0.1, 10.0.0.2:4000"), "ipv4:10.0.0.1:3042,10.0.0.2:4000", true},
      {QStringLiteral("fd00::1,[fd00::2]:4000"), "ipv6:[fd00::1]:3042,[fd00::2]:4000", true},
  };
  for (const Case& c : cases) {
    const ServerTarget t = serverTarget(c.host, 3042);
    EXPECT_EQ(t.target, c.target) << c.host.toStdString();
    EXPECT_EQ(t.balanced, c.balanced) << c.host.toStdString();
  }
  EXPECT_THROW(serverTarget(QStringLiteral("a.example,10.0.0.1"), 3042), DataError);
  EXPECT_THROW(serverTarget(QStringLiteral("10.0.0.1,fd00::1"), 3042), DataError);
}

// Two servers in the client's list: calls go round both, and when one stops
// the client goes on with the other.
TEST_F(GrpcServiceTest, AListOfServersIsBalancedAndSurvivesLosingOne) {
  // A second in-process server whose opens count separately from fake's.
  FakeServer otherFake;
  int otherPort = 0;
  grpc::ServerBuilder b;
  b.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &otherPort);
  b.RegisterService(&otherFake);
  auto other = b.BuildAndStart();
  ASSERT_TRUE(other);
  auto s = settings();
  s.host = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(port).arg(otherPort);
  GrpcDataService svc(s);
  svc.openSession();
  for (int i = 0; i < 20; ++i) svc.open(QStringLiteral("Select %1 as x").arg(i));
  EXPECT_GT(fake.opens.load(), 0);
  EXPECT_GT(otherFake.opens.load(), 0);
  other->Shutdown(std::chrono::system_clock::now());
  const int before = fake.opens.load();
  for (int i = 0; i < 10; ++i) EXPECT_NO_THROW(svc.open(QStringLiteral("Select %1 as x").arg(i)));
  // After the other server stops, all ten later calls reach fake and none fails.
  EXPECT_EQ(fake.opens.load(), before + 10);
}

TEST_F(GrpcServiceTest, ACheckInTurnReportsItsPlacesWithinTheQueuesDeadline) {
  auto s = settings();
  // The turns take 600 ms: only the queue's bound lets them finish.
  s.deadline = std::chrono::milliseconds(200);
  // turnWait bounds the whole queued call, while deadline alone would end the 600 ms of turns.
  s.turnWait = std::chrono::milliseconds(5000);
  GrpcDataService svc(s);
  svc.openSession();
  std::vector<Turn> seen;
  CallCancel cancel;
  const auto rs = svc.openInTurn(QStringLiteral("Chờ"), QStringLiteral("MD5"),
                                 [&](const Turn& t) { seen.push_back(t); }, cancel);
  // Each Turn is a place and its expected wait in ms, reported in the order the server sent them.
  const std::vector<Turn> expected = {{3, 180'000}, {2, 120'000}, {1, 60'000}};
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][0], Value::text("Chờ"));
  EXPECT_EQ(rs.rows[0][2], Value::text("MD5"));

  // A refusal ends the stream with Open's text.
  try {
    svc.openInTurn(QStringLiteral("Exec SP_X"), {}, {}, cancel);
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Could not find stored procedure 'SP_X'."));
  }
  // A server without the queue's call is asked with Open.
  fake.turns = false;
  seen.clear();
  const auto old = svc.openInTurn(QStringLiteral("Select 1"), QStringLiteral("MD5"),
                                  [&](const Turn& t) { seen.push_back(t); }, cancel);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(old.rows.size(), 1u);
  EXPECT_EQ(old.rows[0][0], Value::text("Select 1"));
}

TEST_F(GrpcServiceTest, ACancelFromAnotherThreadEndsTheWaitOnBothSides) {
  GrpcDataService svc(settings());
  svc.openSession();
  CallCancel cancel;
  std::atomic<bool> told{false};
  std::optional<DataError::Kind> kind;
  std::thread waiter([&] {
    try {
      svc.openInTurn(QStringLiteral("Chờ mãi"), {}, [&](const Turn& t) { told = t.place == 7; }, cancel);
    } catch (const DataError& e) {
      kind = e.kind();
    }
  });
  // Waits up to 500 × 5 ms = 2.5 s for place 7, so the cancel is sent while the server is inside
  // its wait loop.
  for (int i = 0; i < 500 && !told; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(told.load());
  cancel.cancel();
  waiter.join();
  EXPECT_EQ(kind, DataError::Kind::Cancelled);
  // The server learns of the cancel asynchronously, so the flag is polled for up to 2.5 s.
  for (int i = 0; i < 500 && !fake.turnCancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(fake.turnCancelled.load()) << "the server saw the cancel";

  // Cancelled before it starts: nothing is sent.
  CallCancel early;
  early.cancel();
  EXPECT_THROW(svc.openInTurn(QStringLiteral("Chờ"), {}, {}, early), DataError);
}
