#pragma once
#include <grpcpp/grpcpp.h>

#include <atomic>
#include <memory>
#include <string>

#include "qzv/wire/v1/qzv.grpc.pb.h"
#include "server/net/backend.h"
#include "server/net/rate_limit.h"
#include "server/net/server_settings.h"
#include "server/net/worker_set.h"

namespace qzv::net {

class InTurnCall;

// The wire face of the server, on gRPC's callback API. gRPC's own threads
// take calls in and do the cheap checks (sizes, a token present, the bound
// of calls in flight). A small read is tried there at once, for a short
// slice and without waiting for anything (store::NoWaitScope); the rest,
// and a read that would wait or run longer, runs on `workers_`, one
// hand-off per call: on virtual cores a thread switch costs more than most
// reads. Work in flight is bounded: a call beyond the bound gets
// RESOURCE_EXHAUSTED at once instead of queueing to a time-out. A
// small call (no file) may wait for a worker beyond max_in_flight, up to
// call_queue more: the morning's ten thousand sign-ins, each one call at a
// time, wait in order instead of clicking again.
//
// A statement that checks a password first waits its turn in the password
// pool's first-come queue, holding no thread; its session is checked on a
// worker before it queues (so a made-up token takes no place), and when
// its turn comes it runs on a worker with a password slot reserved.
class GrpcService final : public qzv::wire::v1::Qzv::CallbackService {
 public:
  GrpcService(Backend& backend, const ServerSettings& settings);
  ~GrpcService() override;

  grpc::ServerUnaryReactor* OpenSession(grpc::CallbackServerContext*, const wire::v1::OpenSessionRequest*,
                                        wire::v1::OpenSessionReply*) override;
  grpc::ServerUnaryReactor* CloseSession(grpc::CallbackServerContext*, const wire::v1::Empty*,
                                         wire::v1::Empty*) override;
  grpc::ServerUnaryReactor* SendIPHostname(grpc::CallbackServerContext*, const wire::v1::SendIPHostnameRequest*,
                                           wire::v1::Empty*) override;
  grpc::ServerUnaryReactor* Connect(grpc::CallbackServerContext*, const wire::v1::ConnectRequest*,
                                    wire::v1::ConnectReply*) override;
  grpc::ServerUnaryReactor* DisConnect(grpc::CallbackServerContext*, const wire::v1::DisConnectRequest*,
                                       wire::v1::Empty*) override;
  grpc::ServerUnaryReactor* EchoString(grpc::CallbackServerContext*, const wire::v1::TextValue*,
                                       wire::v1::TextValue*) override;
  grpc::ServerUnaryReactor* ReverseString(grpc::CallbackServerContext*, const wire::v1::TextValue*,
                                          wire::v1::TextValue*) override;
  grpc::ServerUnaryReactor* Open(grpc::CallbackServerContext*, const wire::v1::OpenRequest*,
                                 wire::v1::ResultSet*) override;
  grpc::ServerWriteReactor<wire::v1::TurnReply>* OpenInTurn(grpc::CallbackServerContext*,
                                                            const wire::v1::OpenRequest*) override;
  grpc::ServerUnaryReactor* ApplyUpdates(grpc::CallbackServerContext*, const wire::v1::ApplyUpdatesRequest*,
                                         wire::v1::ApplyUpdatesReply*) override;

  // Calls whose statement work is queued or running on the workers.
  int inFlight() const { return inFlight_.load(); }
  // A stop begins: calls waiting their turn are answered, new ones refused.
  void stop();

 private:
  friend class InTurnCall;
  template <typename F>
  grpc::ServerUnaryReactor* unary(grpc::CallbackServerContext* ctx, bool needsSession, std::size_t requestBytes,
                                  std::size_t limitBytes, F work, std::size_t heldBytes = 0, bool tryAtOnce = false);
  // Counts a call in, unless beyond the bound for a request this size.
  bool admit(std::size_t heldBytes);
  // Runs `work` within the call's store budget; the status it ends with.
  template <typename F>
  grpc::Status guarded(grpc::CallbackServerContext* ctx, const std::string& token, F&& work);
  // Open's statement, into its wire answer.
  void runOpen(const std::string& token, const wire::v1::OpenRequest& req, wire::v1::ResultSet& reply);
  // Either Open: a statement that checks a password waits its turn.
  bool checksPassword(const wire::v1::OpenRequest& req) const;

  Backend& backend_;
  const int maxInFlight_;
  const int callQueue_;
  const int maxMessageBytes_;
  const int statementMs_;
  // A read's slice on gRPC's thread; zero: every call goes to the workers.
  const std::chrono::microseconds atOnce_;
  std::atomic<int> inFlight_{0};
  const std::vector<std::string> trustedProxies_;
  std::atomic<bool> stopping_{false};
  // Last: its threads finish their work before the rest goes.
  WorkerSet workers_;
};

// Maps every failure to its status in one place.
grpc::Status toStatus(const std::exception& e);

// The session token of a call ("qzv-session" metadata), empty when absent.
std::string sessionToken(const grpc::ServerContextBase& ctx);

// Requests without a file, per method: the session and machine reports
// (OpenSession, CloseSession, SendIPHostname, Connect, DisConnect) and the
// diagnostics (EchoString, ReverseString); Open without its file and
// ApplyUpdates are held to max_message_bytes.
inline constexpr std::size_t kSmallRequestBytes = 4 * 1024;
inline constexpr std::size_t kDiagnosticRequestBytes = 64 * 1024;
// A statement that waits its turn for a password check is held while it
// waits: only one this small is let in the queue (the client's are a few
// hundred bytes); a larger one runs only if a slot is free at once.
inline constexpr std::size_t kTurnRequestBytes = 4 * 1024;

inline constexpr char kBusyText[] = "Máy chủ đang bận, vui lòng thử lại sau giây lát.";
inline constexpr char kNoSessionText[] = "Phiên làm việc không hợp lệ hoặc đã hết hạn: hãy chạy lại chương trình.";
inline constexpr char kTooManyText[] = "Máy tính này gửi quá nhiều yêu cầu, vui lòng thử lại sau ít phút.";
inline constexpr char kTooLargeText[] = "Yêu cầu quá lớn.";
inline constexpr char kInvalidTextText[] = "Dữ liệu có ký tự không hợp lệ (không phải UTF-8) nên không được lưu.";
inline constexpr char kStoppingText[] = "Máy chủ đang dừng để bảo trì, vui lòng thử lại sau ít phút.";
inline constexpr char kTimeoutText[] = "Máy chủ đã dừng câu lệnh vì chạy quá thời gian cho phép.";

}  // namespace qzv::net
