// The server's door against an outside client holding the day's
// credentials: what a call may carry, what of it is kept, and that nothing
// but UTF-8 is stored or sent. Each attack is refused with a clear status or
// kept cut to its bound; the server stays up and nobody else's data changes.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "common/utf8.h"
#include "server/net/grpc_service.h"
#include "server/sql/convert.h"
#include "support/server_fixture.h"

using namespace qzv;
namespace w = qzv::wire::v1;

namespace {

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

class DoorHardening : public test::ServerFixture {
 protected:
  void SetUp() override {
    if (!useDatabase()) FAIL() << skip_;
    startWithoutRates();
  }
  // Rows the machine reports and the session bookkeeping write.
  int64_t machineRows() {
    return count("SELECT (SELECT COUNT(*) FROM \"Machine\") + (SELECT COUNT(*) FROM \"MachineReport\") + "
                 "(SELECT COUNT(*) FROM \"SnapClient_Connect\") + (SELECT COUNT(*) FROM \"Session\") + "
                 "(SELECT COUNT(*) FROM \"Audit\")");
  }
  std::string text(const std::string& sql) {
    std::string v;
    db_->read([&](store::Connection& c) { v = procsText(c.query(store::bindMarkers(c.dialect(), sql)).rows.at(0).at(0)); });
    return v;
  }
  static std::string procsText(const Value& v) { return v.isNull() ? "<null>" : v.asText(); }
  // One Open carrying `para` as its file.
  grpc::Status upload(const std::string& token, const std::string& statement, std::string para, w::ResultSet* out) {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(120));
    w::OpenRequest req;
    req.set_command_text(statement);
    req.set_para(std::move(para));
    return stub_->Open(&ctx, req, out);
  }
};

// Connect and SendIPHostname once took strings up to the 64 MiB message
// limit and stored them in several rows each: a few calls filled the disk
// and stalled every other student's writes.
TEST_P(DoorHardening, RequestsWithoutAFileAreHeldToTheirMethodsLimit) {
  const std::string token = session();
  const std::string big(1 << 20, 'x');
  const auto call = [&](auto method, auto& req, auto& reply, bool signedOn = true) {
    grpc::ClientContext ctx;
    if (signedOn) ctx.AddMetadata("qzv-session", token);
    return (stub_.get()->*method)(&ctx, req, &reply);
  };
  struct Case {
    const char* name;
    std::function<grpc::Status()> send;
  };
  const std::vector<Case> cases = {
      {"OpenSession", [&] {
         w::OpenSessionRequest r;
         r.set_user(scrambled(settings_.connectionUser, localToday()));
         r.set_password(scrambled(settings_.connectionPassword, localToday()));
         r.set_client_version(big);
         w::OpenSessionReply a;
         return call(&w::Qzv::Stub::OpenSession, r, a, false);
       }},
      {"SendIPHostname", [&] {
         w::SendIPHostnameRequest r;
         r.set_ip("MAC:0A1B2C3D4E5F IP:10.0.0.5");
         r.set_host_name(big);
         w::Empty a;
         return call(&w::Qzv::Stub::SendIPHostname, r, a);
       }},
      {"Connect", [&] {
         w::ConnectRequest r;
         r.set_board_id(big);
         r.set_mac(big);
         r.set_host(big);
         r.set_ip(big);
         w::ConnectReply a;
         return call(&w::Qzv::Stub::Connect, r, a);
       }},
      {"DisConnect", [&] {
         w::DisConnectRequest r;
         r.set_id(1);
         r.set_board_id(big);
         w::Empty a;
         return call(&w::Qzv::Stub::DisConnect, r, a);
       }},
      {"EchoString", [&] {
         w::TextValue r, a;
         r.set_value(std::string(100 << 10, 'x'));
         return call(&w::Qzv::Stub::EchoString, r, a);
       }},
      {"Open, a file beside a large text", [&] {
         w::OpenRequest r;
         r.set_command_text("Exec USP_QZV_UpFile '21000001',:para,1");
         r.set_dataset(std::string(5 << 20, 'd'));
         r.set_para("x");
         w::ResultSet a;
         return call(&w::Qzv::Stub::Open, r, a);
       }},
  };
  const int64_t before = machineRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grpc::Status st = c.send();
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(st.error_message(), net::kTooLargeText);
  }
  EXPECT_EQ(machineRows(), before);
  // The reports a real client sends still pass, and the server still answers.
  EXPECT_GT(connect(token), 0);
  EXPECT_TRUE(open(token, "Select * From HocKy_Namhoc").status.ok());
}

// What fits the limit is still kept only to each column's bound, cut
// between characters: the label is copied into the session, the machine,
// the log-on and the rows it stamps.
TEST_P(DoorHardening, MachineTextsAreKeptCutBetweenCharacters) {
  const std::string token = session();
  const std::string label = repeat("ữ", 800), board = repeat("ố", 400), mac = repeat("Đ", 100),
                    host = repeat("ắ", 400), ip = repeat("1", 100);
  {
    grpc::ClientContext ctx;
    ctx.AddMetadata("qzv-session", token);
    w::SendIPHostnameRequest r;
    r.set_ip(repeat("Ư", 600));
    r.set_host_name(label);
    w::Empty a;
    ASSERT_TRUE(stub_->SendIPHostname(&ctx, r, &a).ok());
  }
  grpc::ClientContext ctx;
  ctx.AddMetadata("qzv-session", token);
  w::ConnectRequest r;
  r.set_board_id(board);
  r.set_mac(mac);
  r.set_host(host);
  r.set_ip(ip);
  w::ConnectReply run;
  ASSERT_TRUE(stub_->Connect(&ctx, r, &run).ok());
  const std::string id = std::to_string(run.id()), hash = "'" + net::tokenHash(token) + "'";
  struct Kept {
    std::string column, sent;
    std::size_t bound;
  };
  const std::string connected = " FROM \"SnapClient_Connect\" WHERE \"ID\" = " + id;
  const std::string machine = " FROM \"Machine\" WHERE \"ID\" = (SELECT \"MachineID\"" + connected + ")";
  for (const Kept& k : std::vector<Kept>{
           {"SELECT \"BoardID\"" + connected, board, 128},
           {"SELECT \"Mac\"" + connected, mac, 64},
           {"SELECT \"Host\"" + connected, host, 255},
           {"SELECT \"IP\"" + connected, ip, 64},
           {"SELECT \"HostNameInfo\"" + machine, label, 255},
           {"SELECT \"HostName\" FROM \"Session\" WHERE \"TokenHash\" = " + hash, label, 255},
           {"SELECT \"HostName\" FROM \"MachineReport\" WHERE \"SessionTokenHash\" = " + hash, label, 255},
           {"SELECT \"IP\" FROM \"MachineReport\" WHERE \"SessionTokenHash\" = " + hash, repeat("Ư", 600), 255},
       }) {
    SCOPED_TRACE(k.column);
    EXPECT_EQ(text(k.column), std::string(firstCharacters(k.sent, k.bound)));
  }
}

// The check at the store's door: text that is not UTF-8 is refused with a
// clear status before anything of the statement runs.
TEST_P(DoorHardening, TextThatIsNotUtf8NeverReachesTheStore) {
  const int64_t before = count("SELECT COUNT(*) FROM \"Audit\"");
  try {
    db_->write([&](store::Connection& c) {
      c.execute(store::bindMarkers(c.dialect(), "INSERT INTO \"Audit\" (\"ThoiDiem\", \"LoaiLenh\", \"NoiDung\") "
                                                "VALUES (?, ?, ?)"),
                {Value::dateTime({2026, 12, 12}), Value::text("x"), Value::text("Đề tài \xE1\xBB")});
    });
    ADD_FAILURE() << "stored";
  } catch (const store::StoreError& e) {
    EXPECT_EQ(e.kind(), store::StoreError::Kind::InvalidText) << e.what();
    grpc::Status st = net::toStatus(e);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(st.error_message(), net::kInvalidTextText);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"Audit\""), before);
}

// A research file name was cut to its last 200 bytes, splitting a
// Vietnamese character: the stored name was not UTF-8 and the leader's
// proposal list, which shows it, no longer parsed on the client.
TEST_P(DoorHardening, ALongVietnameseFileNameKeepsWholeCharactersAndTheListsStillParse) {
  // 300 characters of two and three bytes, then the extension: the last
  // 200 bytes begin inside a character.
  const std::string name = repeat("ữa", 150) + ".docx";
  const std::string kept = "a" + repeat("ữa", 97) + ".docx";
  ASSERT_EQ(sql::characterCount(kept), 200u);
  const std::string member = signedIn("21000004", "HaiNganh#2026");
  w::ResultSet uploaded;
  grpc::Status st = upload(member, "Exec USP_QLKH_UpFile 101,:para,N'" + name + "','21000004',5", "doc", &uploaded);
  ASSERT_TRUE(st.ok()) << st.error_message();
  const std::string leader = signedIn("21000001", "HocTap@2026");
  for (const auto& [who, token] : {std::pair{"21000001", leader}, std::pair{"21000004", member}}) {
    SCOPED_TRACE(who);
    // The answer parses as the client parses it: a text that is not UTF-8
    // fails the whole answer.
    Answer answer = open(token, std::string("Select * From FC_KHThuyetMinh('") + who + "')");
    ASSERT_TRUE(answer.status.ok()) << answer.status.error_message();
    const ResultSet& list = answer.rs;
    const int column = list.columnIndex("TenFile"), id = list.columnIndex("ID");
    ASSERT_GE(column, 0);
    bool seen = false;
    for (const Row& row : list.rows)
      if (displayText(row[static_cast<std::size_t>(id)]) == "101") {
        seen = true;
        EXPECT_EQ(row[static_cast<std::size_t>(column)].asText(), kept);
      }
    EXPECT_TRUE(seen);
  }
}

// Eight large uploads at once once took more than a gigabyte: each is
// refused with a clear status now, the server answers the next call and
// the files already stored are those that were.
TEST_P(DoorHardening, LargeUploadsAtOnceAreRefusedAndNothingChanges) {
  start([](net::ServerSettings& s) {
    s.sessionsPerMinute = 0;
    s.refusalsPerMinute = 0;
    s.studentOpensPerMinute = 0;
    s.maxFileBytes = 16 << 20;
  });
  const std::string token = signedIn("21000001", "HocTap@2026");
  const auto files = [&] { return text("SELECT CAST(COUNT(*) AS TEXT) || ':' || CAST(SUM(\"KichThuoc\") AS TEXT) FROM \"StoredFile\""); };
  const std::string before = files();
  std::vector<grpc::Status> answers(8);
  std::vector<std::thread> uploads;
  for (std::size_t i = 0; i < answers.size(); ++i)
    uploads.emplace_back([&, i] {
      w::ResultSet out;
      answers[i] = upload(token, "Exec USP_QLKH_UpFile 101,:para,N'Báo cáo.docx','21000001',5",
                          std::string(12 << 20, static_cast<char>('a' + i)), &out);
    });
  for (auto& t : uploads) t.join();
  for (const grpc::Status& st : answers) {
    EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION) << st.error_message();
    EXPECT_FALSE(st.error_message().empty());
  }
  // Past the file limit gRPC refuses it before the service sees it.
  w::ResultSet out;
  EXPECT_EQ(upload(token, "Exec USP_QLKH_UpFile 101,:para,N'a.docx','21000001',5", std::string(17 << 20, 'z'), &out)
                .error_code(),
            grpc::StatusCode::RESOURCE_EXHAUSTED);
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(open(token, "Select * From FC_KHThuyetMinh('21000001')").status.ok());
}

INSTANTIATE_TEST_SUITE_P(Backends, DoorHardening, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         [](const auto& info) { return info.param == store::Dialect::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
