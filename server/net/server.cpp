#include "server/net/server.h"

#include <grpcpp/resource_quota.h>
#include <grpcpp/security/server_credentials.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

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
    : service_(std::make_unique<GrpcService>(backend, settings.maxInFlight)) {
  grpc::ServerBuilder builder;
  std::shared_ptr<grpc::ServerCredentials> creds = grpc::InsecureServerCredentials();
  if (!settings.tlsCert.empty()) {
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({readFile(settings.tlsKey), readFile(settings.tlsCert)});
    creds = grpc::SslServerCredentials(tls);
  }
  builder.AddListeningPort(settings.listen, creds, &port_);
  builder.RegisterService(service_.get());
  builder.SetMaxReceiveMessageSize(settings.maxMessageBytes);
  builder.SetMaxSendMessageSize(settings.maxMessageBytes);
  // Threads beyond the in-flight bound would only wait; keep a margin so the
  // busy answer itself always finds a thread.
  grpc::ResourceQuota quota("qzv-server");
  quota.SetMaxThreads(settings.maxInFlight + 64);
  builder.SetResourceQuota(quota);
  server_ = builder.BuildAndStart();
  if (!server_ || port_ == 0) throw std::runtime_error("serve: cannot listen on " + settings.listen);
}

void RunningServer::shutdown() {
  if (server_) server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
}

RunningServer::~RunningServer() { shutdown(); }

}  // namespace qzv::net
