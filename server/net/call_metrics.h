#pragma once
// Counts every gRPC call the server answers (method, status code, time, in
// flight) from one interceptor, so the service code carries no bookkeeping.
#include <grpcpp/support/server_interceptor.h>

#include <memory>
#include <vector>

namespace qzv::net {

std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> callMetricsInterceptors();

}  // namespace qzv::net
