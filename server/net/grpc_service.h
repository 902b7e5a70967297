#pragma once
#include <grpcpp/grpcpp.h>

#include <atomic>
#include <memory>
#include <string>

#include "qzv/wire/v1/qzv.grpc.pb.h"
#include "server/net/backend.h"
#include "server/net/rate_limit.h"
#include "server/net/server_settings.h"

namespace qzv::net {

// The wire face of the server. Work in flight is bounded: a call beyond the
// bound gets RESOURCE_EXHAUSTED at once instead of queueing to a time-out.
class GrpcService final : public qzv::wire::v1::Qzv::Service {
 public:
  GrpcService(Backend& backend, const ServerSettings& settings);

  grpc::Status OpenSession(grpc::ServerContext*, const wire::v1::OpenSessionRequest*,
                           wire::v1::OpenSessionReply*) override;
  grpc::Status CloseSession(grpc::ServerContext*, const wire::v1::Empty*, wire::v1::Empty*) override;
  grpc::Status SendIPHostname(grpc::ServerContext*, const wire::v1::SendIPHostnameRequest*,
                              wire::v1::Empty*) override;
  grpc::Status Connect(grpc::ServerContext*, const wire::v1::ConnectRequest*, wire::v1::ConnectReply*) override;
  grpc::Status DisConnect(grpc::ServerContext*, const wire::v1::DisConnectRequest*, wire::v1::Empty*) override;
  grpc::Status EchoString(grpc::ServerContext*, const wire::v1::TextValue*, wire::v1::TextValue*) override;
  grpc::Status ReverseString(grpc::ServerContext*, const wire::v1::TextValue*, wire::v1::TextValue*) override;
  grpc::Status Open(grpc::ServerContext*, const wire::v1::OpenRequest*, wire::v1::ResultSet*) override;
  grpc::Status ApplyUpdates(grpc::ServerContext*, const wire::v1::ApplyUpdatesRequest*,
                            wire::v1::ApplyUpdatesReply*) override;

  int inFlight() const { return inFlight_.load(); }

 private:
  // Runs `work` within the bound of calls in flight, after the request's
  // size (`requestBytes`: all of it but a file) is checked against its limit.
  template <typename F>
  grpc::Status guarded(grpc::ServerContext* ctx, bool needsSession, std::size_t requestBytes, std::size_t limitBytes,
                       F&& work);

  Backend& backend_;
  const int maxInFlight_;
  const int maxMessageBytes_;
  const int statementMs_;
  std::atomic<int> inFlight_{0};
  const std::vector<std::string> trustedProxies_;
};

// Maps every failure to its status in one place.
grpc::Status toStatus(const std::exception& e);

// The session token of a call ("qzv-session" metadata), empty when absent.
std::string sessionToken(const grpc::ServerContext& ctx);

// Requests without a file, per method: the session and machine reports
// (OpenSession, CloseSession, SendIPHostname, Connect, DisConnect) and the
// diagnostics (EchoString, ReverseString); Open without its file and
// ApplyUpdates are held to max_message_bytes.
inline constexpr std::size_t kSmallRequestBytes = 4 * 1024;
inline constexpr std::size_t kDiagnosticRequestBytes = 64 * 1024;

inline constexpr char kBusyText[] = "Máy chủ đang bận, vui lòng thử lại sau giây lát.";
inline constexpr char kNoSessionText[] = "Phiên làm việc không hợp lệ hoặc đã hết hạn: hãy chạy lại chương trình.";
inline constexpr char kTooManyText[] = "Máy tính này gửi quá nhiều yêu cầu, vui lòng thử lại sau ít phút.";
inline constexpr char kTooLargeText[] = "Yêu cầu quá lớn.";
inline constexpr char kInvalidTextText[] = "Dữ liệu có ký tự không hợp lệ (không phải UTF-8) nên không được lưu.";
inline constexpr char kTimeoutText[] = "Máy chủ đã dừng câu lệnh vì chạy quá thời gian cho phép.";

}  // namespace qzv::net
