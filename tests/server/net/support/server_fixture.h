#pragma once
// A real qzv-server service on an ephemeral loopback port over a seeded
// database (one per backend for the whole test program: seeding hashes
// passwords), and the calls a client makes, as the client makes them.
#include <gtest/gtest.h>
#include <grpcpp/grpcpp.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/scramble.h"
#include "proto/convert.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"
#include "server/catalog/catalog.h"
#include "server/net/server.h"
#include "server/net/session_backend.h"
#include "server/seed/seed.h"
#include "server/sql/engine.h"
#include "server/store/connection.h"
#include "server/store/dialect.h"
#include "server/store/support/backends.h"

namespace qzv::test {

namespace w = qzv::wire::v1;

inline net::ServerSettings testServerSettings() {
  net::ServerSettings s;
  s.keyText = "Khoa-bi-mat-cua-may-chu-ung-dung-QZV-2021-0123456789-abcdefghijklmnopqrstuvwxyz";
  s.ivText = "VecTo-khoi-tao";
  s.connectionUser = "NguoiDungKetNoi-QZV-ABCDEFGHIJKLMNOPQRSTUVWXY";
  s.connectionPassword = "MatKhauKetNoi-QZV-0123456789A";
  s.listen = "127.0.0.1:0";
  return s;
}

// The seeded databases, closed when the test program's tests end: a store
// closed later, among the statics, would stop its writer thread after
// OpenSSL's exit handler has run and leak that thread's random state.
inline std::map<store::Dialect, std::unique_ptr<store::Database>>& seededDatabases() {
  static std::map<store::Dialect, std::unique_ptr<store::Database>> dbs;
  return dbs;
}

class SeededDatabasesClose : public ::testing::Environment {
 public:
  void TearDown() override { seededDatabases().clear(); }
};

inline ::testing::Environment* const kSeededDatabasesClose =
    ::testing::AddGlobalTestEnvironment(new SeededDatabasesClose);

class ServerFixture : public ::testing::TestWithParam<store::Dialect> {
 protected:
  static store::Database* database(store::Dialect d, std::string& skip) {
    auto& dbs = seededDatabases();
    // Tried again by each test, so that each fails while the backend cannot start.
    skip.clear();
    if (!dbs.count(d)) {
      auto db = store::testing::freshDatabase(d, skip);
      if (db) {
        store::migrate(*db);
        seed::SeedOptions o;
        o.students = 60;
        seed::seedDemo(*db, o);
        dbs[d] = std::move(db);
      }
    }
    return dbs.count(d) ? dbs[d].get() : nullptr;
  }
  static const catalog::Catalog& serverCatalog() {
    static catalog::Catalog* c = [] {
      auto* cat = new catalog::Catalog;
      catalog::registerServerObjects(*cat);
      return cat;
    }();
    return *c;
  }
  static const sql::Engine& engine() {
    static sql::Engine e(serverCatalog());
    return e;
  }

  // Starts the service; `tune` changes the settings first, `run` stands
  // for the statement pipeline when given.
  void start(const std::function<void(net::ServerSettings&)>& tune = {}, net::BatchRunner run = {}) {
    settings_ = testServerSettings();
    settings_.maxInFlight = 64;
    // Tests hold statements in the runner: more workers than they hold.
    settings_.statementWorkers = 4;
    if (tune) tune(settings_);
    if (!run)
      run = [](const std::string& t, const std::optional<std::string>& p, catalog::ExecContext& c) {
        return engine().run(t, p, c);
      };
    server_.reset();
    // The per-address counts live in the store: each started server begins
    // without the earlier tests' counts, as a fresh deployment would.
    db_->write([](store::Connection& c) { c.execute("DELETE FROM \"DiaChiDem\""); });
    backend_ = std::make_unique<net::SessionBackend>(*db_, settings_, std::move(run));
    backend_->passwordStatement = [](const std::string& t) { return engine().checksPassword(t); };
    server_ = std::make_unique<net::RunningServer>(*backend_, settings_);
    channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->port()), grpc::InsecureChannelCredentials());
    stub_ = w::Qzv::NewStub(channel_);
  }
  // A server without the per-address rates: the attack tests make many
  // calls from one address, and the rates have a test of their own.
  void startWithoutRates() {
    start([](net::ServerSettings& s) {
      s.sessionsPerMinute = 0;
      s.refusalsPerMinute = 0;
      s.studentOpensPerMinute = 0;
    });
  }
  // False (the test failed) when the backend cannot start here; starts nothing.
  bool useDatabase() {
    std::string skip;
    db_ = database(GetParam(), skip);
    if (!db_) {
      skip_ = skip;
      return false;
    }
    return true;
  }

  std::string scrambled(const std::string& text, Date day) {
    return MaHoa_3DES_KhoaK(text, settings_.keyText, settings_.ivText, day);
  }
  grpc::Status openSession(std::string& token, Date day = localToday(), const std::string& version = "1.0.1.5") {
    grpc::ClientContext ctx;
    w::OpenSessionRequest req;
    req.set_user(scrambled(settings_.connectionUser, day));
    req.set_password(scrambled(settings_.connectionPassword, day));
    req.set_client_version(version);
    w::OpenSessionReply reply;
    grpc::Status st = stub_->OpenSession(&ctx, req, &reply);
    token = reply.token();
    return st;
  }
  std::string session() {
    std::string token;
    EXPECT_TRUE(openSession(token).ok());
    return token;
  }

  struct Answer {
    grpc::Status status;
    ResultSet rs;
  };
  Answer open(const std::string& token, const std::string& text,
             std::chrono::seconds deadline = std::chrono::seconds(60)) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    ctx.set_deadline(std::chrono::system_clock::now() + deadline);
    w::OpenRequest req;
    req.set_command_text(text);
    // A statement with the blob parameter carries one (a small packed file).
    if (text.find(":para") != std::string::npos) req.set_para(std::string("\x78\xda\x03\x00\x00\x00\x00\x01", 8));
    w::ResultSet reply;
    Answer a;
    a.status = stub_->Open(&ctx, req, &reply);
    if (a.status.ok()) a.rs = wire::fromWire(reply);
    return a;
  }
  std::string cell(const Answer& a, const std::string& column) {
    EXPECT_TRUE(a.status.ok()) << a.status.error_message();
    int i = a.rs.columnIndex(column);
    EXPECT_GE(i, 0) << column;
    if (i < 0 || a.rs.rows.empty()) return "<none>";
    return displayText(a.rs.rows[0][static_cast<size_t>(i)]);
  }
  int64_t connect(const std::string& token, const std::string& board = "BOARD-1", const std::string& mac = "0A1B2C3D4E5F") {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    w::ConnectRequest req;
    req.set_board_id(board);
    req.set_mac(mac);
    req.set_host("pc-01");
    req.set_ip("10.0.0.5");
    w::ConnectReply reply;
    EXPECT_TRUE(stub_->Connect(&ctx, req, &reply).ok());
    return reply.id();
  }
  // The sign-in comparisons: true when the typed password is right.
  bool passwordRight(const std::string& token, const std::string& maSV, const std::string& typed) {
    auto rec = open(token, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('" + maSV + "')");
    std::string pass = cell(rec, "Pass");
    auto md5 = open(token, "Select dbo.FC_MD5('" + typed + "') as Pass,dbo.FC_MD5('" + maSV + "') as PassMaSV  ");
    return cell(md5, "Pass") == pass;
  }
  // A verified, logged-on session of the student (on a run of `board`).
  std::string signedIn(const std::string& maSV, const std::string& password, const std::string& board = "BOARD-1") {
    std::string token = session();
    int64_t run = connect(token, board);
    EXPECT_TRUE(passwordRight(token, maSV, password));
    EXPECT_TRUE(open(token, "Exec SP_SnapClient_Connect_SVDK_Insert " + std::to_string(run) + ",'" + maSV + "'").status.ok());
    EXPECT_TRUE(open(token, "Exec SP_SVDK_LogOn '" + maSV + "'").status.ok());
    return token;
  }
  // Posts one changed column of a student record row, as the client does.
  grpc::Status post(const std::string& token, const std::string& maSV, const std::string& column, const Value& value) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    w::ApplyUpdatesRequest req;
    req.set_dataset("TLLSV");
    auto* col = req.add_columns();
    col->set_name("MaSV");
    col->set_type(w::COLUMN_TYPE_TEXT);
    auto* ch = req.add_changes();
    ch->add_names(column);
    *ch->add_values() = wire::toWire(value);
    *ch->mutable_original()->add_values() = wire::toWire(Value::text(maSV));
    w::ApplyUpdatesReply reply;
    return stub_->ApplyUpdates(&ctx, req, &reply);
  }
  std::string stored(const std::string& maSV, const std::string& column) {
    std::string v;
    db_->read([&](store::Connection& c) {
      v = displayText(
          c.query(store::bindMarkers(c.dialect(), "SELECT \"" + column + "\" FROM \"SinhVien\" WHERE \"MaSV\" = ?"),
                  {Value::text(maSV)})
              .rows[0][0]);
    });
    return v;
  }
  int64_t count(const std::string& sql) {
    int64_t n = 0;
    db_->read([&](store::Connection& c) { n = c.query(sql).rows[0][0].asInteger(); });
    return n;
  }

  store::Database* db_ = nullptr;
  std::string skip_;
  net::ServerSettings settings_;
  std::unique_ptr<net::SessionBackend> backend_;
  std::unique_ptr<net::RunningServer> server_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<w::Qzv::Stub> stub_;
};

}  // namespace qzv::test
