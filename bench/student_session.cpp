/*
 * Runs one simulated student's client over gRPC. StudentSession sends each RPC through call, which
 * sets the deadline, attaches the session token and records timings in the Tally it was given.
 * call then retries or stops the student depending on what afterFailure answers. openSession must
 * come first because it stores the token that later calls send, and closeSession clears it. signIn
 * and signOut chain these calls into the client's sign-in and sign-out sequences using the
 * statement texts from statements.h. The cell helpers read typed values from answers and fall back
 * when a column or row is missing or a value cannot be read. Channels, machine identities and the
 * day's credentials are also built here.
 */
#include "bench/student_session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/retry.h"
#include "bench/statements.h"
#include "client/build_settings.h"
#include "common/scramble.h"
#include "proto/convert.h"

namespace qzv::bench {
namespace w = wire::v1;

namespace {

// Every attempt, retries included, gets its own 30-second deadline.
constexpr auto kDeadline = std::chrono::seconds(30);


}  // namespace

// Gives the names used in error keys; "busy" matches the label stats.h uses for
// RESOURCE_EXHAUSTED. Any other code falls back to its number, e.g. NOT_FOUND gives "status 5".
std::string statusName(grpc::StatusCode code) {
  switch (code) {
    case grpc::StatusCode::RESOURCE_EXHAUSTED: return "busy";
    case grpc::StatusCode::DEADLINE_EXCEEDED: return "deadline";
    case grpc::StatusCode::UNAVAILABLE: return "unavailable";
    case grpc::StatusCode::UNAUTHENTICATED: return "unauthenticated";
    case grpc::StatusCode::PERMISSION_DENIED: return "permission denied";
    case grpc::StatusCode::FAILED_PRECONDITION: return "failed precondition";
    case grpc::StatusCode::INVALID_ARGUMENT: return "invalid argument";
    case grpc::StatusCode::INTERNAL: return "internal";
    default: return "status " + std::to_string(static_cast<int>(code));
  }
}

// The connection user and the password each go through the same call with the same key text, IV
// text and today's local date.
Credentials todaysCredentials() {
  const Date today = localToday();
  return {MaHoa_3DES_KhoaK(build::kConnectionUser, build::kKeyText, build::kIvText, today),
          MaHoa_3DES_KhoaK(build::kConnectionPassword, build::kKeyText, build::kIvText, today)};
}

// The tally is kept as a pointer, so it must outlive the session. The stub is created once on the
// given channel.
StudentSession::StudentSession(std::shared_ptr<grpc::Channel> channel, Tally& tally, std::mt19937_64& rng)
    : stub_(w::Qzv::NewStub(channel)), tally_(&tally), rng_(rng) {}

// Loops until an attempt succeeds. Every answered attempt counts in calls, but only a successful
// one adds its latency under kind. Busy failures and other failures keep separate try counts. The
// statement is passed to afterFailure, and its answer decides whether to pause, resend or stop.
template <class Call>
void StudentSession::call(const std::string& kind, const std::string& statement, Call&& c) {
  int busy = 0, unavailable = 0;
  for (;;) {
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + kDeadline);
    // The token is attached only after openSession has stored one, so OpenSession itself is sent
    // without it.
    if (!token_.empty()) ctx.AddMetadata("qzv-session", token_);
    const auto start = std::chrono::steady_clock::now();
    grpc::Status st = c(ctx);
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    ++tally_->calls;
    if (st.ok()) {
      tally_->latencyUs[kind].push_back(us);
      return;
    }
    const grpc::StatusCode code = st.error_code();
    if (code == grpc::StatusCode::RESOURCE_EXHAUSTED) ++tally_->busy;
    // tries++ passes the count from before this failure, so afterFailure sees 0 for the first busy
    // answer.
    int& tries = code == grpc::StatusCode::RESOURCE_EXHAUSTED ? busy : unavailable;
    const AfterFailure next = afterFailure(code, statement, tries++);
    if (next == AfterFailure::Pause) {
      ++tally_->errors["busy (retried): " + kind];
      // Spread the retries so that refused callers do not come back together.
      std::uniform_int_distribution<int> pause(1, 5 << std::min(busy - 1, 8));
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng_)));
      continue;
    }
    if (next == AfterFailure::Resend) {
      ++tally_->resent;
      ++tally_->errors["unavailable (resent): " + kind];
      // Resends wait 20 ms up to a bound that starts at 50 ms and doubles with each failure
      // counted here, up to 50<<5 = 1600 ms.
      std::uniform_int_distribution<int> pause(20, 50 << std::min(unavailable - 1, 5));
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng_)));
      continue;
    }
    // One channel here: an add of unknown outcome stops the student (the
    // rush's asynchronous students read the registered list instead).
    const std::string what = statusName(code) + ": " + kind + ": " + st.error_message();
    ++tally_->errors[what];
    throw StudentStopped(what);
  }
}

// If OpenSession fails, call throws before the token is stored, so later calls are never sent with
// a stale token.
void StudentSession::openSession(const Credentials& c) {
  w::OpenSessionRequest req;
  req.set_user(c.user);
  req.set_password(c.password);
  req.set_client_version(build::kAppVersion);
  w::OpenSessionReply reply;
  call("OpenSession", "", [&](grpc::ClientContext& ctx) { return stub_->OpenSession(&ctx, req, &reply); });
  token_ = reply.token();
}

void StudentSession::sendIPHostname(const std::string& ip, const std::string& hostName) {
  w::SendIPHostnameRequest req;
  req.set_ip(ip);
  req.set_host_name(hostName);
  w::Empty reply;
  call("SendIPHostname", "", [&](grpc::ClientContext& ctx) { return stub_->SendIPHostname(&ctx, req, &reply); });
}

int64_t StudentSession::connect(const std::string& board, const std::string& mac, const std::string& host,
                                const std::string& ip) {
  w::ConnectRequest req;
  req.set_board_id(board);
  req.set_mac(mac);
  req.set_host(host);
  req.set_ip(ip);
  w::ConnectReply reply;
  call("Connect", "", [&](grpc::ClientContext& ctx) { return stub_->Connect(&ctx, req, &reply); });
  // Returns the server's connection id; signIn keeps it for the session row and for DisConnect at
  // sign-out.
  return reply.id();
}

void StudentSession::disConnect(int64_t id, const std::string& board, const std::string& mac) {
  w::DisConnectRequest req;
  req.set_id(id);
  req.set_board_id(board);
  req.set_mac(mac);
  w::Empty reply;
  call("DisConnect", "", [&](grpc::ClientContext& ctx) { return stub_->DisConnect(&ctx, req, &reply); });
}

void StudentSession::closeSession() {
  w::Empty req, reply;
  call("CloseSession", "", [&](grpc::ClientContext& ctx) { return stub_->CloseSession(&ctx, req, &reply); });
  // The token is cleared only after a successful close, because call throws on failure before this
  // line is reached.
  token_.clear();
}

void StudentSession::echo() {
  w::TextValue req, reply;
  // Changes nothing: resent like a query.
  call("EchoString", "select", [&](grpc::ClientContext& ctx) { return stub_->EchoString(&ctx, req, &reply); });
}

// Counts one statement per open, however many attempts call makes. The command text is also the
// statement that afterFailure is given.
ResultSet StudentSession::open(const std::string& kind, const std::string& text) {
  w::OpenRequest req;
  req.set_command_text(text);
  w::ResultSet reply;
  ++tally_->statements;
  call(kind, text, [&](grpc::ClientContext& ctx) {
    // The reply is cleared before each attempt so that a retry never starts from a partly filled
    // reply.
    reply.Clear();
    return stub_->Open(&ctx, req, &reply);
  });
  // A reply that fromWire cannot convert stops the student under its own error key for that kind.
  try {
    return wire::fromWire(reply);
  } catch (const wire::ConvertError& e) {
    ++tally_->errors["malformed answer: " + kind];
    throw StudentStopped(e.what());
  }
}

// Returns empty text for a missing column, a row past the end or a NULL. Values that are not text
// are turned into text with displayText, so callers can compare strings whatever the column's
// type.
std::string cellText(const ResultSet& rs, const std::string& column, size_t row) {
  const int i = rs.columnIndex(column);
  if (i < 0 || row >= rs.rows.size()) return "";
  const Value& v = rs.rows[row][static_cast<size_t>(i)];
  if (v.isNull()) return "";
  if (v.type() == ValueType::Text) return v.asText();
  return displayText(v);
}

// Returns NaN when no number can be read: a missing column or row, a type other than float,
// integer or text, or text in which strtod reads nothing. Text such as "12abc" gives 12, because
// only a leading number is needed.
double cellFloat(const ResultSet& rs, const std::string& column, size_t row) {
  const int i = rs.columnIndex(column);
  if (i < 0 || row >= rs.rows.size()) return std::nan("");
  const Value& v = rs.rows[row][static_cast<size_t>(i)];
  switch (v.type()) {
    case ValueType::Float: return v.asFloat();
    case ValueType::Integer: return static_cast<double>(v.asInteger());
    case ValueType::Text: {
      char* end = nullptr;
      const double d = std::strtod(v.asText().c_str(), &end);
      return end != v.asText().c_str() ? d : std::nan("");
    }
    default: return std::nan("");
  }
}

// Returns fallback for a missing column or row, an unsupported type, or text that stoll rejects or
// that overflows. Floats are cut toward zero (2.9 gives 2), booleans become 0 or 1, and "7 seats"
// gives 7.
int64_t cellInteger(const ResultSet& rs, const std::string& column, size_t row, int64_t fallback) {
  const int i = rs.columnIndex(column);
  if (i < 0 || row >= rs.rows.size()) return fallback;
  const Value& v = rs.rows[row][static_cast<size_t>(i)];
  switch (v.type()) {
    case ValueType::Integer: return v.asInteger();
    case ValueType::Boolean: return v.asBoolean() ? 1 : 0;
    case ValueType::Float: return static_cast<int64_t>(v.asFloat());
    case ValueType::Text:
      try {
        return std::stoll(v.asText());
      } catch (const std::exception&) {
        return fallback;
      }
    default: return fallback;
  }
}

// The local subchannel pool keeps this channel's connections to itself instead of sharing them
// with other channels to the same server. The message limit lets answers of up to 256 MiB through.
std::shared_ptr<grpc::Channel> benchChannel(const std::string& server, int n) {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  args.SetInt("qzv.bench.channel", n);
  args.SetMaxReceiveMessageSize(256 << 20);
  return grpc::CreateCustomChannel(server, grpc::InsecureChannelCredentials(), args);
}

Machine machineOf(int index, const char* macPrefix) {
  char mac[13];
  std::snprintf(mac, sizeof mac, "%.2s%010X", macPrefix, static_cast<unsigned>(index));
  Machine m;
  m.mac = mac;
  m.host = "BENCH-" + std::to_string(index);
  m.ip = "10." + std::to_string((index >> 16) & 255) + "." + std::to_string((index >> 8) & 255) + "." +
         std::to_string(index & 255);
  m.board = "BENCHBOARD" + std::to_string(index);
  return m;
}

// Follows the client's sign-in order: session, connect, system and server date, then the student
// record. The record's Pass must equal the Pass computed for the given password. Only then come
// the check, the session row, the log-on and a second read of the record. A missing record or a
// wrong password stops the student through stopStudent.
SignedIn signIn(StudentSession& s, Tally& t, const Credentials& c, const Machine& m, const std::string& maSV,
                const std::string& password) {
  auto stop = [&](const std::string& why) { stopStudent(t, why); };
  SignedIn in;
  s.openSession(c);
  in.idConnect = s.connect(m.board, m.mac, m.host, m.ip);
  in.system = s.open("FC_HeThong", sql::kHeThong);
  s.open("GetDateSrv", sql::kGetDateSrv);
  ResultSet rec = s.open("FC_LLSV", sql::studentRecord(maSV));
  if (rec.rows.size() != 1) stop("sign-in: no record for " + maSV);
  ResultSet md5 = s.open("FC_MD5", sql::md5Pair(password, maSV));
  // An empty stored Pass also stops the student, so the comparison never accepts a record with no
  // Pass value.
  if (cellText(rec, "Pass").empty() || cellText(rec, "Pass") != cellText(md5, "Pass"))
    stop("sign-in: wrong password for " + maSV);
  s.open("FC_CheckPass", sql::checkPass(maSV, password));
  // A session row without an ID leaves idConnectSvdk at 0, and signOut then skips the log-out
  // statement.
  in.idConnectSvdk = cellInteger(s.open("SessionRow", sql::sessionRow(in.idConnect, maSV)), "ID", 0, 0);
  s.open("SP_SVDK_LogOn", sql::logOn(maSV));
  s.open("FC_LLSV", sql::studentRecord(maSV));
  return in;
}

// DisConnect and the log-out statement go first, and the session is closed last, after every call
// that sends the token.
void signOut(StudentSession& s, const SignedIn& in, const Machine& m) {
  s.disConnect(in.idConnect, m.board, m.mac);
  if (in.idConnectSvdk > 0) s.open("SessionRow_LogOut", sql::logOut(in.idConnectSvdk));
  s.closeSession();
}

// Errors are counted under the text before " for ", so the student part is dropped and every wrong
// password lands under "sign-in: wrong password"; a text without " for " is counted whole.
void stopStudent(Tally& t, const std::string& why) {
  ++t.errors[why.substr(0, why.find(" for "))];
  throw StudentStopped(why);
}

}  // namespace qzv::bench
