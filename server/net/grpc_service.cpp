#include "server/net/grpc_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "common/scramble.h"
#include "proto/convert.h"
#include "server/sql/error.h"
#include "server/store/connection.h"

namespace qzv::net {

namespace w = qzv::wire::v1;

std::string sessionToken(const grpc::ServerContext& ctx) {
  const auto& md = ctx.client_metadata();
  auto it = md.find("qzv-session");
  if (it == md.end()) return {};
  return std::string(it->second.data(), it->second.size());
}

grpc::Status toStatus(const std::exception& e) {
  using K = ServiceError::Kind;
  if (const auto* se = dynamic_cast<const ServiceError*>(&e)) {
    switch (se->kind()) {
      case K::Unauthenticated: return {grpc::StatusCode::UNAUTHENTICATED, se->what()};
      case K::InvalidArgument: return {grpc::StatusCode::INVALID_ARGUMENT, se->what()};
      case K::PermissionDenied: return {grpc::StatusCode::PERMISSION_DENIED, se->what()};
      case K::FailedPrecondition: return {grpc::StatusCode::FAILED_PRECONDITION, se->what()};
      case K::NotFound: return {grpc::StatusCode::NOT_FOUND, se->what()};
      case K::Busy: return {grpc::StatusCode::RESOURCE_EXHAUSTED, se->what()};
      case K::Internal: return {grpc::StatusCode::INTERNAL, se->what()};
    }
  }
  if (const auto* sq = dynamic_cast<const sql::SqlError*>(&e)) {
    switch (sq->kind()) {
      case sql::ErrorKind::ProcedureFailed: return {grpc::StatusCode::FAILED_PRECONDITION, sq->what()};
      default: return {grpc::StatusCode::INVALID_ARGUMENT, sq->what()};
    }
  }
  if (const auto* st = dynamic_cast<const store::StoreError*>(&e)) {
    if (st->kind() == store::StoreError::Kind::Busy || st->kind() == store::StoreError::Kind::Serialization)
      return {grpc::StatusCode::RESOURCE_EXHAUSTED, kBusyText};
    spdlog::error("store: {}", st->what());
    return {grpc::StatusCode::INTERNAL, st->what()};
  }
  spdlog::error("unexpected: {}", e.what());
  return {grpc::StatusCode::INTERNAL, e.what()};
}

template <typename F>
grpc::Status GrpcService::guarded(grpc::ServerContext* ctx, bool needsSession, F&& work) {
  if (inFlight_.fetch_add(1) >= maxInFlight_) {
    inFlight_.fetch_sub(1);
    return {grpc::StatusCode::RESOURCE_EXHAUSTED, kBusyText};
  }
  struct Release {
    std::atomic<int>& n;
    ~Release() { n.fetch_sub(1); }
  } release{inFlight_};
  try {
    std::string token;
    if (needsSession) {
      token = sessionToken(*ctx);
      if (token.empty()) return {grpc::StatusCode::UNAUTHENTICATED, kNoSessionText};
    }
    work(token);
    return grpc::Status::OK;
  } catch (const std::exception& e) {
    return toStatus(e);
  }
}

grpc::Status GrpcService::OpenSession(grpc::ServerContext* ctx, const w::OpenSessionRequest* req,
                                      w::OpenSessionReply* reply) {
  return guarded(ctx, false, [&](const std::string&) {
    reply->set_token(backend_.openSession(req->user(), req->password(), req->client_version(), {ctx->peer()}));
    reply->set_idle_timeout_seconds(backend_.sessionIdleSeconds());
  });
}

grpc::Status GrpcService::CloseSession(grpc::ServerContext* ctx, const w::Empty*, w::Empty*) {
  return guarded(ctx, true, [&](const std::string& token) { backend_.closeSession(token); });
}

grpc::Status GrpcService::SendIPHostname(grpc::ServerContext* ctx, const w::SendIPHostnameRequest* req, w::Empty*) {
  return guarded(ctx, true,
                 [&](const std::string& token) { backend_.sendIPHostname(token, req->ip(), req->host_name()); });
}

grpc::Status GrpcService::Connect(grpc::ServerContext* ctx, const w::ConnectRequest* req, w::ConnectReply* reply) {
  return guarded(ctx, true, [&](const std::string& token) {
    reply->set_id(backend_.connect(token, req->board_id(), req->mac(), req->host(), req->ip()));
  });
}

grpc::Status GrpcService::DisConnect(grpc::ServerContext* ctx, const w::DisConnectRequest* req, w::Empty*) {
  return guarded(ctx, true,
                 [&](const std::string& token) { backend_.disconnect(token, req->id(), req->board_id(), req->mac()); });
}

grpc::Status GrpcService::EchoString(grpc::ServerContext* ctx, const w::TextValue* req, w::TextValue* reply) {
  return guarded(ctx, true, [&](const std::string&) { reply->set_value(req->value()); });
}

grpc::Status GrpcService::ReverseString(grpc::ServerContext* ctx, const w::TextValue* req, w::TextValue* reply) {
  return guarded(ctx, true, [&](const std::string&) {
    std::u16string u = utf8ToUtf16(req->value());
    std::reverse(u.begin(), u.end());
    reply->set_value(utf16ToUtf8(u));
  });
}

grpc::Status GrpcService::Open(grpc::ServerContext* ctx, const w::OpenRequest* req, w::ResultSet* reply) {
  return guarded(ctx, true, [&](const std::string& token) {
    std::optional<std::string> para;
    if (req->has_para()) para = req->para();
    *reply = wire::toWire(backend_.open(token, req->command_text(), para, req->dataset()));
  });
}

grpc::Status GrpcService::ApplyUpdates(grpc::ServerContext* ctx, const w::ApplyUpdatesRequest* req,
                                       w::ApplyUpdatesReply* reply) {
  return guarded(ctx, true, [&](const std::string& token) {
    std::vector<Column> columns;
    for (const auto& c : req->columns()) columns.push_back({c.name(), wire::fromWire(c.type())});
    std::vector<RowUpdate> changes;
    for (const auto& ch : req->changes()) {
      if (ch.names_size() != ch.values_size())
        throw ServiceError(ServiceError::Kind::InvalidArgument, "ApplyUpdates: names and values differ in number");
      RowUpdate u;
      u.names.assign(ch.names().begin(), ch.names().end());
      for (const auto& v : ch.values()) u.values.push_back(wire::fromWire(v));
      u.original = wire::fromWire(ch.original());
      changes.push_back(std::move(u));
    }
    reply->set_applied(backend_.applyUpdates(token, req->dataset(), req->command_text(), columns, changes));
  });
}

}  // namespace qzv::net
