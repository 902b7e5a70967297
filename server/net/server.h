/*
 * RunningServer owns the gRPC service and the built server. The constructor starts serving,
 * shutdown() stops it with a grace period, and the destructor calls shutdown().
 */
#pragma once
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <string>

#include "server/net/backend.h"
#include "server/net/grpc_service.h"
#include "server/net/server_settings.h"

namespace qzv::net {

// A started gRPC server; stops when destroyed.
class RunningServer {
 public:
  RunningServer(Backend& backend, const ServerSettings& settings);
  ~RunningServer();
  int port() const { return port_; }
  void wait() { server_->Wait(); }
  void shutdown(std::chrono::milliseconds grace = std::chrono::seconds(2));
  GrpcService& service() { return *service_; }

 private:
  std::unique_ptr<GrpcService> service_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
};

}  // namespace qzv::net
