#pragma once
// A gRPC server in the test that answers from a ScriptedDataService, so a
// main window over the real gRPC data service meets the same script as the
// windows over the scripted one. OpenInTurn streams the places a test sets,
// each once the test lets it go on.

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "client/data/data_error.h"
#include "client/data/scripted_data_service.h"
#include "proto/convert.h"
#include "qzv/wire/v1/qzv.grpc.pb.h"

namespace qzv::client::testing {

class ScriptedGrpcServer final : public qzv::wire::v1::Qzv::Service {
 public:
  explicit ScriptedGrpcServer(ScriptedDataService& script) : script_(script) {
    grpc::ServerBuilder b;
    b.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
    b.RegisterService(this);
    server_ = b.BuildAndStart();
  }
  ~ScriptedGrpcServer() override { server_->Shutdown(std::chrono::system_clock::now()); }

  int port() const { return port_; }

  // The next OpenInTurn calls stream these places (expected wait: a minute
  // a place); with `untilCancelled` the last place stays until the client
  // gives up, otherwise the rows follow.
  void queue(std::vector<int> places, bool untilCancelled = false) {
    std::lock_guard lock(mutex_);
    places_ = std::move(places);
    untilCancelled_ = untilCancelled;
    cancelled_ = false;
    turnCalls_ = 0;
  }
  // Lets the stream go past `place` (the test saw it); a stream waits for
  // this at most a few seconds, so a test that never sees it fails, not hangs.
  void seen(int place) {
    std::lock_guard lock(mutex_);
    seenPlace_ = place;
    cv_.notify_all();
  }
  // A stream since the last queue() ended by the client's cancel (the
  // server hears of it a moment after the client gave up).
  // OpenInTurn calls since the last queue().
  int turnCalls() const { return turnCalls_; }
  bool sawCancel() const {
    for (int i = 0; i < 500 && !cancelled_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return cancelled_;
  }

  grpc::Status OpenSession(grpc::ServerContext*, const qzv::wire::v1::OpenSessionRequest*,
                           qzv::wire::v1::OpenSessionReply* rep) override {
    return run([&] {
      script_.openSession();
      rep->set_token("phien");
    });
  }
  grpc::Status CloseSession(grpc::ServerContext*, const qzv::wire::v1::Empty*, qzv::wire::v1::Empty*) override {
    return run([&] { script_.closeSession(); });
  }
  grpc::Status Open(grpc::ServerContext*, const qzv::wire::v1::OpenRequest* req,
                    qzv::wire::v1::ResultSet* rep) override {
    return run([&] { *rep = qzv::wire::toWire(answer(*req)); });
  }
  grpc::Status SendIPHostname(grpc::ServerContext*, const qzv::wire::v1::SendIPHostnameRequest* req,
                              qzv::wire::v1::Empty*) override {
    return run([&] { script_.SendIPHostname(q(req->ip()), q(req->host_name())); });
  }
  grpc::Status Connect(grpc::ServerContext*, const qzv::wire::v1::ConnectRequest* req,
                       qzv::wire::v1::ConnectReply* rep) override {
    return run([&] { rep->set_id(script_.Connect(q(req->board_id()), q(req->mac()), q(req->host()), q(req->ip()))); });
  }
  grpc::Status DisConnect(grpc::ServerContext*, const qzv::wire::v1::DisConnectRequest* req,
                          qzv::wire::v1::Empty*) override {
    return run([&] { script_.DisConnect(req->id(), q(req->board_id()), q(req->mac())); });
  }

  grpc::Status OpenInTurn(grpc::ServerContext* ctx, const qzv::wire::v1::OpenRequest* req,
                          grpc::ServerWriter<qzv::wire::v1::TurnReply>* writer) override {
    ++turnCalls_;
    std::vector<int> places;
    bool untilCancelled = false;
    {
      std::lock_guard lock(mutex_);
      places = places_;
      untilCancelled = untilCancelled_;
      seenPlace_ = 0;
    }
    qzv::wire::v1::TurnReply rep;
    for (int place : places) {
      rep.mutable_waiting()->set_place(place);
      rep.mutable_waiting()->set_expected_wait_ms(place * 60'000);
      writer->Write(rep);
      for (int i = 0; i < 500 && !ctx->IsCancelled(); ++i) {
        std::unique_lock lock(mutex_);
        if (cv_.wait_for(lock, std::chrono::milliseconds(10), [&] { return seenPlace_ == place; })) break;
      }
    }
    if (untilCancelled)
      for (int i = 0; i < 500 && !ctx->IsCancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ctx->IsCancelled()) {
      cancelled_ = true;
      return grpc::Status::CANCELLED;
    }
    return run([&] {
      *rep.mutable_result() = qzv::wire::toWire(answer(*req));
      writer->Write(rep);
    });
  }

 private:
  static QString q(const std::string& s) { return QString::fromStdString(s); }
  ResultSet answer(const qzv::wire::v1::OpenRequest& req) {
    std::optional<QByteArray> para;
    if (req.has_para()) para = QByteArray::fromStdString(req.para());
    return script_.open(q(req.command_text()), para, q(req.dataset()));
  }
  template <typename Fn>
  static grpc::Status run(Fn fn) {
    try {
      fn();
      return grpc::Status::OK;
    } catch (const std::exception& e) {
      return {grpc::StatusCode::UNKNOWN, e.what()};
    }
  }

  ScriptedDataService& script_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<int> places_;
  bool untilCancelled_ = false;
  int seenPlace_ = 0;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> turnCalls_{0};
};

}  // namespace qzv::client::testing
