/*
 * Counts every call the gRPC server answers, using an interceptor that gRPC creates for each call
 * through CallMetricsFactory. The constructor turns the "/package.Service/Method" path into
 * service and method labels, using "other" for both when the pair is not a known one, and raises
 * the in-flight gauge. The destructor lowers that gauge again. When the status is about to be
 * sent, Intercept records the call once, counting it by status code, timing it from construction,
 * and tallying busy answers. callMetricsInterceptors hands out the factory.
 */
#include "server/net/call_metrics.h"

#include <chrono>
#include <string>
#include <string_view>

#include "server/net/metrics.h"

namespace qzv::net {
namespace {

// Status codes not listed here are reported as "UNKNOWN", which keeps the set of code labels
// fixed.
const char* codeName(grpc::StatusCode c) {
  switch (c) {
    case grpc::StatusCode::OK: return "OK";
    case grpc::StatusCode::CANCELLED: return "CANCELLED";
    case grpc::StatusCode::UNKNOWN: return "UNKNOWN";
    case grpc::StatusCode::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
    case grpc::StatusCode::DEADLINE_EXCEEDED: return "DEADLINE_EXCEEDED";
    case grpc::StatusCode::NOT_FOUND: return "NOT_FOUND";
    case grpc::StatusCode::ALREADY_EXISTS: return "ALREADY_EXISTS";
    case grpc::StatusCode::PERMISSION_DENIED: return "PERMISSION_DENIED";
    case grpc::StatusCode::RESOURCE_EXHAUSTED: return "RESOURCE_EXHAUSTED";
    case grpc::StatusCode::FAILED_PRECONDITION: return "FAILED_PRECONDITION";
    case grpc::StatusCode::ABORTED: return "ABORTED";
    case grpc::StatusCode::OUT_OF_RANGE: return "OUT_OF_RANGE";
    case grpc::StatusCode::UNIMPLEMENTED: return "UNIMPLEMENTED";
    case grpc::StatusCode::INTERNAL: return "INTERNAL";
    case grpc::StatusCode::UNAVAILABLE: return "UNAVAILABLE";
    case grpc::StatusCode::DATA_LOSS: return "DATA_LOSS";
    case grpc::StatusCode::UNAUTHENTICATED: return "UNAUTHENTICATED";
    default: return "UNKNOWN";
  }
}

// Methods of the services this server offers; anything else a caller names
// is counted as "other", so callers cannot grow the label sets.
bool knownMethod(std::string_view service, std::string_view method) {
  // Method names must match exactly, with case.
  static const std::string_view qzv[] = {"OpenSession", "CloseSession", "SendIPHostname", "Connect", "DisConnect",
                                         "EchoString",  "ReverseString", "Open",           "OpenInTurn",
                                         "ApplyUpdates"};
  if (service == "qzv.wire.v1.Qzv") {
    for (auto m : qzv)
      if (m == method) return true;
    return false;
  }
  // For the health service only Check and Watch are known; any other service answers false.
  return service == "grpc.health.v1.Health" && (method == "Check" || method == "Watch");
}

class CallMetrics final : public grpc::experimental::Interceptor {
 public:
  explicit CallMetrics(grpc::experimental::ServerRpcInfo* info) : start_(std::chrono::steady_clock::now()) {
    std::string_view full = info->method() ? info->method() : "";
    // "/package.Service/Method"
    size_t slash = full.rfind('/');
    // For "/qzv.wire.v1.Qzv/Open" the last slash is at index 16, so the service is substr(1, 15),
    // "qzv.wire.v1.Qzv", and the method is "Open". A path with no slash, or only a leading one,
    // gives an empty service, which counts as "other".
    std::string_view service = slash != std::string_view::npos && slash > 0 ? full.substr(1, slash - 1) : "";
    std::string_view method = slash != std::string_view::npos ? full.substr(slash + 1) : "";
    // Both labels switch to "other" together, so a known method name under an unknown service gets
    // no label of its own.
    if (knownMethod(service, method)) {
      service_ = service;
      method_ = method;
    } else {
      service_ = "other";
      method_ = "other";
    }
    // Raised here and lowered in the destructor, so the gauge follows the interceptor's lifetime
    // rather than the handler's.
    metrics::server().callsInFlight.add({}, 1);
  }
  ~CallMetrics() override {
    metrics::server().callsInFlight.add({}, -1);
  }

  void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override {
    // `counted_` limits the recording to one per call, even if this hook point is reached again.
    if (methods->QueryInterceptionHookPoint(grpc::experimental::InterceptionHookPoints::PRE_SEND_STATUS) &&
        !counted_) {
      counted_ = true;
      const grpc::StatusCode code = methods->GetSendStatus().error_code();
      auto& m = metrics::server();
      m.callsHandled.add({service_, method_, codeName(code)});
      m.callSeconds.observe({service_, method_},
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
      // Busy answers are tallied by method alone.
      if (code == grpc::StatusCode::RESOURCE_EXHAUSTED) m.busyAnswers.add({method_});
    }
    // Called for every hook point, counted or not; without it the call would not go on.
    methods->Proceed();
  }

 private:
  std::chrono::steady_clock::time_point start_;
  std::string service_, method_;
  bool counted_ = false;
};

class CallMetricsFactory final : public grpc::experimental::ServerInterceptorFactoryInterface {
 public:
  grpc::experimental::Interceptor* CreateServerInterceptor(grpc::experimental::ServerRpcInfo* info) override {
    // gRPC takes ownership of the interceptor returned here and creates one for each call.
    return new CallMetrics(info);
  }
};

}  // namespace

std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> callMetricsInterceptors() {
  std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> v;
  v.push_back(std::make_unique<CallMetricsFactory>());
  return v;
}

}  // namespace qzv::net
