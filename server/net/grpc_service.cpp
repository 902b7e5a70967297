#include "server/net/grpc_service.h"

#include <openssl/rand.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/scramble.h"
#include "common/utf8.h"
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

namespace {

// An unexpected failure: the log keeps the cause under a number the
// caller can quote; the caller learns nothing of the inside.
grpc::Status incident(const char* what, const std::string& cause) {
  unsigned char b[4];
  if (RAND_bytes(b, sizeof b) != 1) b[0] = b[1] = b[2] = b[3] = 0;
  char id[9];
  std::snprintf(id, sizeof id, "%02X%02X%02X%02X", b[0], b[1], b[2], b[3]);
  spdlog::error("incident {}: {}: {}", id, what, cause);
  return {grpc::StatusCode::INTERNAL, std::string("Lỗi máy chủ, mã sự cố ") + id + "."};
}

// Text that is not UTF-8 never leaves: a row stored before the store
// refused such text, or bytes a statement turned into text, would make the
// whole answer unreadable to the client. Such a text is sent repaired.
void repairText(ResultSet& rs) {
  auto repair = [](std::string& t) {
    if (!validUtf8(t)) t = repairedUtf8(t);
  };
  for (Column& c : rs.columns) repair(c.name);
  for (Row& row : rs.rows)
    for (Value& v : row)
      if (v.type() == ValueType::Text && !validUtf8(v.asText())) v = Value::text(repairedUtf8(v.asText()));
}

}  // namespace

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
      case K::Internal: return incident("service", se->what());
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
    if (st->kind() == store::StoreError::Kind::Timeout) return {grpc::StatusCode::DEADLINE_EXCEEDED, kTimeoutText};
    if (st->kind() == store::StoreError::Kind::InvalidText)
      return {grpc::StatusCode::INVALID_ARGUMENT, kInvalidTextText};
    return incident("store", st->what());
  }
  if (dynamic_cast<const std::bad_alloc*>(&e)) return {grpc::StatusCode::RESOURCE_EXHAUSTED, kBusyText};
  return incident("unexpected", e.what());
}

GrpcService::GrpcService(Backend& backend, const ServerSettings& settings)
    : backend_(backend),
      maxInFlight_(settings.maxInFlight),
      maxMessageBytes_(settings.maxMessageBytes),
      statementMs_(settings.statementMs),
      trustedProxies_(settings.trustedProxies) {}

template <typename F>
grpc::Status GrpcService::guarded(grpc::ServerContext* ctx, bool needsSession, std::size_t requestBytes,
                                  std::size_t limitBytes, F&& work) {
  // gRPC's own limit is the one for files; a request that carries none is
  // held to its method's limit before anything is looked up or stored.
  if (requestBytes > limitBytes) return {grpc::StatusCode::INVALID_ARGUMENT, kTooLargeText};
  if (inFlight_.fetch_add(1) >= maxInFlight_) {
    inFlight_.fetch_sub(1);
    return {grpc::StatusCode::RESOURCE_EXHAUSTED, kBusyText};
  }
  struct Release {
    std::atomic<int>& n;
    ~Release() { n.fetch_sub(1); }
  } release{inFlight_};
  try {
    // The call's time in the store: its own budget, shortened by the
    // caller's deadline, and over as soon as the caller gives up.
    store::CallBudget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(statementMs_);
    auto callerLeft = ctx->deadline() - std::chrono::system_clock::now();
    if (callerLeft < std::chrono::milliseconds(statementMs_))
      budget.deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(callerLeft);
    budget.cancelled = [ctx] { return ctx->IsCancelled(); };
    store::BudgetScope scope(std::move(budget));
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
  return guarded(ctx, false, req->ByteSizeLong(), kSmallRequestBytes, [&](const std::string&) {
    // Behind a balancer the caller's address is the one it forwards.
    const std::string address = callerAddress(*ctx, trustedProxies_);
    reply->set_token(backend_.openSession(req->user(), req->password(), req->client_version(), {address}));
    reply->set_idle_timeout_seconds(backend_.sessionIdleSeconds());
  });
}

grpc::Status GrpcService::CloseSession(grpc::ServerContext* ctx, const w::Empty*, w::Empty*) {
  return guarded(ctx, true, 0, kSmallRequestBytes, [&](const std::string& token) { backend_.closeSession(token); });
}

grpc::Status GrpcService::SendIPHostname(grpc::ServerContext* ctx, const w::SendIPHostnameRequest* req, w::Empty*) {
  return guarded(ctx, true, req->ByteSizeLong(), kSmallRequestBytes,
                 [&](const std::string& token) { backend_.sendIPHostname(token, req->ip(), req->host_name()); });
}

grpc::Status GrpcService::Connect(grpc::ServerContext* ctx, const w::ConnectRequest* req, w::ConnectReply* reply) {
  return guarded(ctx, true, req->ByteSizeLong(), kSmallRequestBytes, [&](const std::string& token) {
    reply->set_id(backend_.connect(token, req->board_id(), req->mac(), req->host(), req->ip()));
  });
}

grpc::Status GrpcService::DisConnect(grpc::ServerContext* ctx, const w::DisConnectRequest* req, w::Empty*) {
  return guarded(ctx, true, req->ByteSizeLong(), kSmallRequestBytes,
                 [&](const std::string& token) { backend_.disconnect(token, req->id(), req->board_id(), req->mac()); });
}

grpc::Status GrpcService::EchoString(grpc::ServerContext* ctx, const w::TextValue* req, w::TextValue* reply) {
  return guarded(ctx, true, req->ByteSizeLong(), kDiagnosticRequestBytes, [&](const std::string& token) {
    backend_.checkSession(token);
    reply->set_value(req->value());
  });
}

grpc::Status GrpcService::ReverseString(grpc::ServerContext* ctx, const w::TextValue* req, w::TextValue* reply) {
  return guarded(ctx, true, req->ByteSizeLong(), kDiagnosticRequestBytes, [&](const std::string& token) {
    backend_.checkSession(token);
    std::u16string u = utf8ToUtf16(req->value());
    std::reverse(u.begin(), u.end());
    reply->set_value(utf16ToUtf8(u));
  });
}

grpc::Status GrpcService::Open(grpc::ServerContext* ctx, const w::OpenRequest* req, w::ResultSet* reply) {
  // Only a file may make a request large: the rest of it is held to the
  // limit of a request without one.
  const std::size_t textBytes = req->ByteSizeLong() - (req->has_para() ? req->para().size() : 0);
  return guarded(ctx, true, textBytes, static_cast<std::size_t>(maxMessageBytes_), [&](const std::string& token) {
    // The request is this call's until it returns: its file is taken, not
    // copied, and shared from here to the store.
    std::optional<std::string> para;
    if (req->has_para()) para = std::move(*const_cast<w::OpenRequest*>(req)->mutable_para());
    ResultSet rs = backend_.open(token, req->command_text(), std::move(para), req->dataset());
    repairText(rs);
    *reply = wire::toWire(rs);
  });
}

grpc::Status GrpcService::ApplyUpdates(grpc::ServerContext* ctx, const w::ApplyUpdatesRequest* req,
                                       w::ApplyUpdatesReply* reply) {
  return guarded(ctx, true, req->ByteSizeLong(), static_cast<std::size_t>(maxMessageBytes_),
                 [&](const std::string& token) {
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
