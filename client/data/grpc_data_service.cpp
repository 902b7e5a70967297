/*
 * Implements the data service over one gRPC channel. The constructor turns the host setting into a
 * target, either one address or an ipv4:/ipv6: list balanced round robin. Every unary call goes
 * through Impl::call, which builds a context carrying the deadline and the session token, and
 * resends only after UNAVAILABLE when afterUnavailable allows it. openSession stores the token the
 * server returns and closeSession clears it, so calls made before openSession go out without
 * session metadata. openInTurn streams queue positions and falls back to a plain Open when the
 * server answers UNIMPLEMENTED.
 */
#include "client/data/grpc_data_service.h"

#include <grpcpp/grpcpp.h>

#include <thread>

#include "client/build_settings.h"
#include "client/data/data_error.h"

#include <QHostAddress>
#include <QStringList>
#include <atomic>
#include "common/resend.h"
#include "common/scramble.h"
#include "proto/convert.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"

namespace qzv::client {

namespace v1 = qzv::wire::v1;

namespace {

// Metadata key the session token travels under; gRPC metadata keys must be lowercase.
constexpr char kSessionKey[] = "qzv-session";

std::string utf8(const QString& s) { return s.toStdString(); }

// Deadline as seconds text for messages, with six significant digits: 30000 ms gives "30", 1500 ms
// gives "1.5".
QString seconds(std::chrono::milliseconds ms) {
  const auto s = ms.count() / 1000.0;
  return QString::number(s, 'g', 6);
}

}  // namespace

// MaHoa_3DES_KhoaK takes the built-in text, the build key and IV, and today's local date, so the
// result is computed afresh on each call.
QString scrambledConnectionUser() {
  return QString::fromStdString(
      MaHoa_3DES_KhoaK(build::kConnectionUser, build::kKeyText, build::kIvText, localToday()));
}

QString scrambledConnectionPassword() {
  return QString::fromStdString(
      MaHoa_3DES_KhoaK(build::kConnectionPassword, build::kKeyText, build::kIvText, localToday()));
}

struct GrpcDataService::Impl {
  std::shared_ptr<grpc::Channel> channel;
  std::unique_ptr<v1::Qzv::Stub> stub;
  // Guards only token; mutable so the const context() can lock it.
  mutable std::mutex mutex;
  std::string token;
  QString target;

  // A fresh context per call: the deadline is counted from now, and the token is copied under the
  // lock, so a concurrent openSession or closeSession affects only later calls.
  std::unique_ptr<grpc::ClientContext> context(std::chrono::milliseconds deadline) const {
    auto ctx = std::make_unique<grpc::ClientContext>();
    ctx->set_deadline(std::chrono::system_clock::now() + deadline);
    std::lock_guard lock(mutex);
    if (!token.empty()) ctx->AddMetadata(kSessionKey, token);
    return ctx;
  }

  // A refusal carries the server's text unchanged; transport failures say
  // what went wrong in the words of the step.
  [[noreturn]] void fail(const grpc::Status& s, std::chrono::milliseconds deadline) const {
    const QString message = QString::fromStdString(s.error_message());
    // Deadline and unavailable errors name the target, the deadline one also in seconds;
    // UNAUTHENTICATED and every other code pass the server's message unchanged, told apart by Kind
    // Session or Server.
    switch (s.error_code()) {
      case grpc::StatusCode::DEADLINE_EXCEEDED:
        throw DataError(QStringLiteral("Máy chủ không trả lời trong %1 giây (%2)").arg(seconds(deadline), target),
                        DataError::Kind::Deadline);
      case grpc::StatusCode::UNAVAILABLE:
        throw DataError(QStringLiteral("Không kết nối được máy chủ %1: %2").arg(target, message),
                        DataError::Kind::Unavailable);
      case grpc::StatusCode::UNAUTHENTICATED:
        throw DataError(message, DataError::Kind::Session);
      default:
        throw DataError(message, DataError::Kind::Server);
    }
  }

  // A call the server may not have run (it died, or could not be reached)
  // is sent again when it changed nothing; the channel takes it to the
  // next server. A change is never sent again here: the caller reads
  // whether it happened (see afterUnavailable).
  template <typename Req, typename Rep, typename Fn>
  Rep call(Fn fn, const Req& req, std::chrono::milliseconds deadline, std::string_view method,
           std::string_view text = {}) const {
    // Attempts count from 1 and kUnavailableAttempts bounds them; with a bound of 3, the third
    // UNAVAILABLE in a row fails.
    for (int attempt = 1;; ++attempt) {
      Rep rep;
      auto ctx = context(deadline);
      // Calls the stub member fn points to, such as &Stub::Open, with a new context each attempt,
      // since a ClientContext is not reused across calls.
      const grpc::Status s = ((*stub).*fn)(ctx.get(), req, &rep);
      if (s.ok()) return rep;
      // Any other code, the last allowed attempt, or a method afterUnavailable does not answer
      // Resend for goes to fail, which always throws.
      if (s.error_code() != grpc::StatusCode::UNAVAILABLE || attempt >= kUnavailableAttempts ||
          afterUnavailable(method, text) != AfterUnavailable::Resend)
        fail(s, deadline);
      resends.fetch_add(1);
      // A moment for the balancer (or the channel) to leave the dead server.
      std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
    }
  }

  // Shared by all threads calling through this service; read by resends().
  mutable std::atomic<int> resends{0};
};

GrpcDataService::GrpcDataService(ConnectionSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
  grpc::ChannelArguments args;
  // Send and receive limits take the same setting, 256 MiB by default.
  args.SetMaxReceiveMessageSize(settings_.maxMessageBytes);
  args.SetMaxSendMessageSize(settings_.maxMessageBytes);
  const ServerTarget target = serverTarget(settings_.host, settings_.port);
  impl_->target = QString::fromStdString(target.target);
  // Several servers without a balancer: calls go round them, and a server
  // whose health check answers NOT_SERVING (stopping) or that cannot be
  // reached is left out until it is back.
  if (target.balanced)
    args.SetServiceConfigJSON(R"({"loadBalancingConfig":[{"round_robin":{}}],"healthCheckConfig":{"serviceName":""}})");
  // Without useTls the channel is plaintext; with it, an empty rootCertificates leaves
  // pem_root_certs empty, which gRPC takes as its default roots.
  std::shared_ptr<grpc::ChannelCredentials> credentials = grpc::InsecureChannelCredentials();
  if (settings_.useTls) {
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = settings_.rootCertificates.toStdString();
    credentials = grpc::SslCredentials(tls);
  }
  // The stub holds the channel; both live as long as Impl.
  impl_->channel = grpc::CreateCustomChannel(utf8(impl_->target), credentials, args);
  impl_->stub = v1::Qzv::NewStub(impl_->channel);
}

GrpcDataService::~GrpcDataService() = default;

int GrpcDataService::resends() const { return impl_->resends.load(); }

ServerTarget serverTarget(const QString& host, int port) {
  // Empty pieces are skipped, so a trailing comma does not add an entry.
  const QStringList entries = host.split(QLatin1Char(','), Qt::SkipEmptyParts);
  auto withPort = [port](QString e) {
    e = e.trimmed();
    // "host", "host:port", "[v6]", "[v6]:port", or a bare IPv6 address.
    const bool bareV6 = e.count(QLatin1Char(':')) > 1 && !e.startsWith(QLatin1Char('['));
    if (bareV6) return QLatin1Char('[') + e + QStringLiteral("]:") + QString::number(port);
    const bool hasPort = e.startsWith(QLatin1Char('[')) ? e.contains(QStringLiteral("]:")) : e.contains(QLatin1Char(':'));
    return hasPort ? e : e + QLatin1Char(':') + QString::number(port);
  };
  // Zero or one entry passes the whole trimmed setting on, unbalanced, and it may be a name.
  if (entries.size() <= 1) return {withPort(host.trimmed()).toStdString(), false};
  // gRPC takes a list of servers as addresses of one family; a name would
  // need a DNS record with every server's address instead.
  QStringList v4, v6;
  for (const QString& e : entries) {
    const QString a = withPort(e);
    // Host part to check: the text inside the brackets, or what comes before the first colon.
    const QString h = a.startsWith(QLatin1Char('[')) ? a.mid(1, a.indexOf(QLatin1Char(']')) - 1) : a.section(QLatin1Char(':'), 0, 0);
    QHostAddress ip;
    // setAddress accepts only IP literals, so any name in a list is a Usage error.
    if (!ip.setAddress(h))
      throw DataError(QStringLiteral("Danh sách máy chủ chỉ được gồm địa chỉ IP: ") + e.trimmed(), DataError::Kind::Usage);
    (ip.protocol() == QAbstractSocket::IPv6Protocol ? v6 : v4).append(a);
  }
  if (!v4.isEmpty() && !v6.isEmpty())
    throw DataError(QStringLiteral("Danh sách máy chủ phải cùng một loại địa chỉ (IPv4 hoặc IPv6)."), DataError::Kind::Usage);
  return {(v4.isEmpty() ? "ipv6:" + v6.join(QLatin1Char(',')) : "ipv4:" + v4.join(QLatin1Char(','))).toStdString(), true};
}

bool GrpcDataService::hasSession() const {
  std::lock_guard lock(impl_->mutex);
  return !impl_->token.empty();
}

void GrpcDataService::openSession() { openSession(scrambledConnectionUser(), scrambledConnectionPassword()); }

void GrpcDataService::openSession(const QString& user, const QString& password) {
  v1::OpenSessionRequest req;
  req.set_user(utf8(user));
  req.set_password(utf8(password));
  // An empty clientVersion sends the build's own version.
  req.set_client_version(settings_.clientVersion.isEmpty() ? std::string(build::kAppVersion)
                                                           : utf8(settings_.clientVersion));
  {
    std::lock_guard lock(impl_->mutex);
    // The old token is dropped first, so OpenSession goes out without session metadata and a
    // failed open leaves no session behind.
    impl_->token.clear();
  }
  const auto rep = impl_->call<v1::OpenSessionRequest, v1::OpenSessionReply>(&v1::Qzv::Stub::OpenSession, req,
                                                                             settings_.deadline, "OpenSession");
  // A success with an empty token counts as a refused session, so hasSession stays false.
  if (rep.token().empty()) throw DataError(QStringLiteral("Máy chủ không cấp phiên làm việc"), DataError::Kind::Session);
  std::lock_guard lock(impl_->mutex);
  impl_->token = rep.token();
}

void GrpcDataService::closeSession() {
  // Without a token no CloseSession call is made.
  if (!hasSession()) return;
  v1::Empty req;
  // The token is forgotten even when the server cannot be told: the session
  // then ends by itself on the server.
  auto forget = [this] {
    std::lock_guard lock(impl_->mutex);
    impl_->token.clear();
  };
  // The token is cleared on both paths; a failure is still rethrown to the caller afterwards.
  try {
    impl_->call<v1::Empty, v1::Empty>(&v1::Qzv::Stub::CloseSession, req, settings_.deadline, "CloseSession");
  } catch (...) {
    forget();
    throw;
  }
  forget();
}

ResultSet GrpcDataService::open(const QString& commandText, const std::optional<QByteArray>& para,
                                const QString& dataset, OpenOptions options) {
  v1::OpenRequest req;
  req.set_command_text(utf8(commandText));
  if (para) req.set_para(para->constData(), static_cast<size_t>(para->size()));
  req.set_dataset(utf8(dataset));
  // A request with para, or one marked fileTransfer, gets fileDeadline (600 s by default) instead
  // of deadline (30 s).
  const auto deadline = (para || options.fileTransfer) ? settings_.fileDeadline : settings_.deadline;
  // The command text is passed so afterUnavailable can judge whether sending this Open again is
  // allowed.
  const auto rep = impl_->call<v1::OpenRequest, v1::ResultSet>(&v1::Qzv::Stub::Open, req, deadline, "Open",
                                                                     req.command_text());
  try {
    // A reply that does not convert becomes a Server error carrying the converter's text.
    return wire::fromWire(rep);
  } catch (const wire::ConvertError& e) {
    throw DataError(QStringLiteral("Kết quả không hợp lệ từ máy chủ: ") + QString::fromUtf8(e.what()),
                    DataError::Kind::Server);
  }
}

int GrpcDataService::applyUpdates(const UpdateBatch& batch) {
  // Columns go first, then each change as its names, values and original row, in batch order; the
  // reply's applied count is returned.
  v1::ApplyUpdatesRequest req;
  req.set_dataset(utf8(batch.dataset));
  req.set_command_text(utf8(batch.commandText));
  for (const auto& c : batch.columns) {
    auto* col = req.add_columns();
    col->set_name(c.name);
    col->set_type(wire::toWire(c.type));
  }
  for (const auto& ch : batch.changes) {
    auto* w = req.add_changes();
    for (const auto& n : ch.names) w->add_names(n);
    for (const auto& v : ch.values) wire::toWire(v, w->add_values());
    *w->mutable_original() = wire::toWire(ch.original);
  }
  // Only the method name reaches afterUnavailable here, with no command text.
  const auto rep = impl_->call<v1::ApplyUpdatesRequest, v1::ApplyUpdatesReply>(&v1::Qzv::Stub::ApplyUpdates, req,
                                                                               settings_.deadline, "ApplyUpdates");
  return rep.applied();
}

void GrpcDataService::SendIPHostname(const QString& IP, const QString& HostName) {
  v1::SendIPHostnameRequest req;
  req.set_ip(utf8(IP));
  req.set_host_name(utf8(HostName));
  impl_->call<v1::SendIPHostnameRequest, v1::Empty>(&v1::Qzv::Stub::SendIPHostname, req, settings_.deadline,
                                                    "SendIPHostname");
}

int64_t GrpcDataService::Connect(const QString& BoardID, const QString& Mac, const QString& Host, const QString& IP) {
  v1::ConnectRequest req;
  req.set_board_id(utf8(BoardID));
  req.set_mac(utf8(Mac));
  req.set_host(utf8(Host));
  req.set_ip(utf8(IP));
  // Returns the id carried in the server's reply.
  return impl_->call<v1::ConnectRequest, v1::ConnectReply>(&v1::Qzv::Stub::Connect, req, settings_.deadline, "Connect").id();
}

void GrpcDataService::DisConnect(int64_t ID, const QString& BoardID, const QString& Mac) {
  v1::DisConnectRequest req;
  req.set_id(ID);
  req.set_board_id(utf8(BoardID));
  req.set_mac(utf8(Mac));
  impl_->call<v1::DisConnectRequest, v1::Empty>(&v1::Qzv::Stub::DisConnect, req, settings_.deadline, "DisConnect");
}

QString GrpcDataService::EchoString(const QString& Value) {
  v1::TextValue req;
  req.set_value(utf8(Value));
  return QString::fromStdString(
      impl_->call<v1::TextValue, v1::TextValue>(&v1::Qzv::Stub::EchoString, req, settings_.deadline, "EchoString").value());
}

QString GrpcDataService::ReverseString(const QString& Value) {
  v1::TextValue req;
  req.set_value(utf8(Value));
  return QString::fromStdString(
      impl_->call<v1::TextValue, v1::TextValue>(&v1::Qzv::Stub::ReverseString, req, settings_.deadline, "ReverseString").value());
}

ResultSet GrpcDataService::openInTurn(const QString& commandText, const QString& dataset,
                                      const TurnProgress& progress, CallCancel& cancel) {
  v1::OpenRequest req;
  req.set_command_text(utf8(commandText));
  req.set_dataset(utf8(dataset));
  // A call may first wait in the server's queue up to turnWait, so its deadline is turnWait plus
  // deadline, 630 s by default.
  const auto deadline = settings_.turnWait + settings_.deadline;
  auto cancelled = [] { return DataError(QStringLiteral("Đã hủy"), DataError::Kind::Cancelled); };
  auto toResult = [](const v1::ResultSet& rs) {
    try {
      return wire::fromWire(rs);
    } catch (const wire::ConvertError& e) {
      throw DataError(QStringLiteral("Kết quả không hợp lệ từ máy chủ: ") + QString::fromUtf8(e.what()),
                      DataError::Kind::Server);
    }
  };

  auto ctx = impl_->context(deadline);
  // Cancelling from another thread calls TryCancel on this context; unhook runs before the context
  // goes out of scope.
  cancel.hook([c = ctx.get()] { c->TryCancel(); });
  std::optional<v1::ResultSet> result;
  grpc::Status s;
  {
    auto reader = impl_->stub->OpenInTurn(ctx.get(), req);
    v1::TurnReply rep;
    // Only the last result message is kept; waiting messages reach progress only when one is set
    // and the call is not cancelled.
    while (reader->Read(&rep)) {
      if (rep.has_result()) {
        result = std::move(*rep.mutable_result());
      } else if (rep.has_waiting() && progress && !cancel.cancelled()) {
        progress(Turn{rep.waiting().place(), rep.waiting().expected_wait_ms()});
      }
    }
    s = reader->Finish();
  }
  cancel.unhook();
  // A cancel wins over whatever status or result came back.
  if (cancel.cancelled()) throw cancelled();

  // Neither the stream nor this fallback Open goes through call, so each is sent once and
  // UNAVAILABLE is not resent.
  if (s.error_code() == grpc::StatusCode::UNIMPLEMENTED) {
    // A server from before the queue: Open waits (or answers busy) without
    // telling; still cancellable.
    auto octx = impl_->context(deadline);
    cancel.hook([c = octx.get()] { c->TryCancel(); });
    v1::ResultSet rep;
    s = impl_->stub->Open(octx.get(), req, &rep);
    cancel.unhook();
    if (cancel.cancelled()) throw cancelled();
    if (!s.ok()) impl_->fail(s, deadline);
    return toResult(rep);
  }
  if (!s.ok()) impl_->fail(s, deadline);
  // A stream that ended OK without ever sending a result is a Server error.
  if (!result) throw DataError(QStringLiteral("Kết quả không hợp lệ từ máy chủ: không có kết quả"), DataError::Kind::Server);
  return toResult(*result);
}

}  // namespace qzv::client
