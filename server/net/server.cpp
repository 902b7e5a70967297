#include "server/net/server.h"

#include <grpcpp/resource_quota.h>
#include <grpc/grpc.h>
#include <grpcpp/security/server_credentials.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/net/call_metrics.h"
#include "server/net/rate_limit.h"
#include "server/procs/files.h"

namespace qzv::net {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("serve: cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

RunningServer::RunningServer(Backend& backend, const ServerSettings& settings)
    : service_(std::make_unique<GrpcService>(backend, settings)) {
  if (settings.tlsCert.empty() && !settings.insecure && !isLoopbackListen(settings.listen))
    throw std::runtime_error("serve: " + settings.listen +
                             " is reachable from other machines; set tls_cert and tls_key, or allow it without "
                             "TLS with --insecure");
  // grpc.health.v1: SERVING while up, NOT_SERVING once a stop begins.
  grpc::EnableDefaultHealthCheckService(true);
  grpc::ServerBuilder builder;
  builder.experimental().SetInterceptorCreators(callMetricsInterceptors());
  std::shared_ptr<grpc::ServerCredentials> creds = grpc::InsecureServerCredentials();
  if (!settings.tlsCert.empty()) {
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({readFile(settings.tlsKey), readFile(settings.tlsCert)});
    creds = grpc::SslServerCredentials(tls);
  }
  builder.AddListeningPort(settings.listen, creds, &port_);
  builder.RegisterService(service_.get());
  // Requests carrying a file may be larger; the service holds every other
  // request to max_message_bytes.
  const int largest = std::max(settings.maxMessageBytes, settings.maxFileBytes);
  procs::setFileLimits({static_cast<size_t>(settings.maxPhotoBytes), static_cast<size_t>(settings.maxPdfBytes)});
  builder.SetMaxReceiveMessageSize(largest);
  builder.SetMaxSendMessageSize(largest);
  // A second server on a used port must fail, not share it.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  // Dead peers and idle or ageing connections are let go; a client simply
  // reconnects on its next call.
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 60 * 1000);
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20 * 1000);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_IDLE_MS, 30 * 60 * 1000);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_MS, 4 * 3600 * 1000);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_GRACE_MS, 60 * 1000);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, 32);
  // Memory held for slow readers and half-received messages is bounded.
  // The service runs on gRPC's callback API: no thread per call, its
  // statements on the service's own workers.
  grpc::ResourceQuota quota("qzv-server");
  quota.Resize(static_cast<size_t>(std::max(256, 4 * largest / (1 << 20))) << 20);
  builder.SetResourceQuota(quota);
  server_ = builder.BuildAndStart();
  if (!server_ || port_ == 0)
    throw std::runtime_error("serve: cannot listen on " + settings.listen + " (is another server using the port?)");
}

void RunningServer::shutdown(std::chrono::milliseconds grace) {
  if (!server_) return;
  if (auto* health = server_->GetHealthCheckService()) health->SetServingStatus(false);
  // Calls waiting their turn for a password check are answered now: they
  // would not get it within the grace.
  service_->stop();
  // New calls are refused at once; calls in flight get `grace` to finish,
  // then they are cancelled (their store work stops and rolls back).
  server_->Shutdown(std::chrono::system_clock::now() + grace);
}

RunningServer::~RunningServer() { shutdown(); }

}  // namespace qzv::net
