#include "server/net/grpc_service.h"

#include <openssl/rand.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "common/scramble.h"
#include "common/utf8.h"
#include "proto/convert.h"
#include "server/net/metrics.h"
#include "server/procs/password_pool.h"
#include "server/sql/error.h"
#include "server/store/connection.h"

namespace qzv::net {

namespace w = qzv::wire::v1;

std::string sessionToken(const grpc::ServerContextBase& ctx) {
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
      callQueue_(settings.callQueue),
      maxMessageBytes_(settings.maxMessageBytes),
      statementMs_(settings.statementMs),
      atOnce_(backend.triesAtOnce() ? settings.readAtOnceMicros : 0),
      trustedProxies_(settings.trustedProxies),
      workers_(settings.statementWorkers) {}

GrpcService::~GrpcService() { stop(); }

void GrpcService::stop() {
  stopping_ = true;
  procs::PasswordPool::instance().endAll(this);
}

template <typename F>
grpc::Status GrpcService::guarded(grpc::CallbackServerContext* ctx, const std::string& token, F&& work) {
  try {
    // The call's time in the store: its own budget, shortened by the
    // caller's deadline, and over as soon as the caller gives up.
    store::CallBudget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(statementMs_);
    auto callerLeft = ctx->deadline() - std::chrono::system_clock::now();
    // Waited in the queue past the caller's patience: no work for nobody.
    if (callerLeft <= std::chrono::system_clock::duration::zero() || ctx->IsCancelled())
      return {grpc::StatusCode::DEADLINE_EXCEEDED, kTimeoutText};
    if (callerLeft < std::chrono::milliseconds(statementMs_))
      budget.deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(callerLeft);
    budget.cancelled = [ctx] { return ctx->IsCancelled(); };
    store::BudgetScope scope(std::move(budget));
    work(token);
    return grpc::Status::OK;
  } catch (const std::exception& e) {
    return toStatus(e);
  }
}

namespace {

// Checks made on gRPC's thread, before any hand-off; an empty token when
// the call needs none.
std::optional<grpc::Status> precheck(grpc::CallbackServerContext* ctx, bool needsSession, std::size_t requestBytes,
                                     std::size_t limitBytes, std::string& token) {
  // gRPC's own limit is the one for files; a request that carries none is
  // held to its method's limit before anything is looked up or stored.
  if (requestBytes > limitBytes) return grpc::Status{grpc::StatusCode::INVALID_ARGUMENT, kTooLargeText};
  if (needsSession) {
    token = sessionToken(*ctx);
    if (token.empty()) return grpc::Status{grpc::StatusCode::UNAUTHENTICATED, kNoSessionText};
  }
  return std::nullopt;
}

}  // namespace

bool GrpcService::admit(std::size_t heldBytes) {
  const int bound = heldBytes <= kSmallRequestBytes ? maxInFlight_ + callQueue_ : maxInFlight_;
  if (inFlight_.fetch_add(1) < bound) return true;
  inFlight_.fetch_sub(1);
  return false;
}

template <typename F>
grpc::ServerUnaryReactor* GrpcService::unary(grpc::CallbackServerContext* ctx, bool needsSession,
                                             std::size_t requestBytes, std::size_t limitBytes, F work,
                                             std::size_t heldBytes, bool tryAtOnce) {
  grpc::ServerUnaryReactor* reactor = ctx->DefaultReactor();
  std::string token;
  if (auto refused = precheck(ctx, needsSession, requestBytes, limitBytes, token)) {
    reactor->Finish(*refused);
    return reactor;
  }
  if (!admit(std::max(heldBytes, requestBytes))) {
    reactor->Finish({grpc::StatusCode::RESOURCE_EXHAUSTED, kBusyText});
    return reactor;
  }
  if (tryAtOnce && atOnce_.count() > 0) {
    // Nothing was written if it gave way: the worker starts it afresh.
    std::optional<grpc::Status> st;
    {
      store::NoWaitScope here(atOnce_);
      try {
        st = guarded(ctx, token, work);
      } catch (const store::MustNotWait&) {
      }
    }
    if (st) {
      inFlight_.fetch_sub(1);
      reactor->Finish(*st);
      return reactor;
    }
  }
  auto run = [this, ctx, reactor, token = std::move(token), work = std::move(work)]() mutable {
    grpc::Status st = guarded(ctx, token, work);
    // Counted out before the answer leaves: a caller that has its answer
    // sees the call gone.
    inFlight_.fetch_sub(1);
    reactor->Finish(st);
  };
  // A call without a session opens one: a newcomer, behind the calls of
  // students already under way.
  if (needsSession) workers_.post(std::move(run));
  else workers_.postNew(std::move(run));
  return reactor;
}

// --- calls that may wait their turn ------------------------------------

// Open and OpenInTurn for a statement that checks a password. The call is
// owned by itself from start() to OnDone(), and shared with the password
// queue while it waits and with a worker while its statement runs. gRPC
// is only called outside the mutex; once `closing_` is set nothing but
// the one Finish follows.
class InTurnCall : public procs::PasswordPool::Turn, public std::enable_shared_from_this<InTurnCall> {
 public:
  InTurnCall(GrpcService& service, grpc::CallbackServerContext* ctx, const w::OpenRequest* req, std::string token)
      : service_(service), ctx_(ctx), req_(req), token_(std::move(token)) {}

  // From the handler; the session is checked on a worker, then the turn
  // is taken (queued = the statement checks a password).
  // gRPC holds the call until OnDone.
  void hold() { self_ = shared_from_this(); }
  void start(bool queued) {
    hold();
    queued_ = queued;
    service_.workers_.post([self = self_] { self->checkAndQueue(); });
  }

  void granted(procs::PasswordPool::Slot slot) override {
    observeWait();
    {
      std::lock_guard lock(m_);
      if (closing_) return;  // the slot goes back with `slot`
      running_ = true;
    }
    slot_ = std::move(slot);
    service_.inFlight_.fetch_add(1);
    service_.workers_.postFirst([self = shared_from_this()] { self->runStatement(); });
  }

  void ended(procs::PasswordPool::End why) override {
    observeWait();
    if (why == procs::PasswordPool::End::Expired)
      finish({grpc::StatusCode::RESOURCE_EXHAUSTED, kBusyText});
    else
      finish({grpc::StatusCode::UNAVAILABLE, kStoppingText});
  }

  void place(int place, int expectedWaitMs) override {
    if (!telling()) return;
    w::Turn t;
    t.set_place(place);
    t.set_expected_wait_ms(expectedWaitMs);
    {
      std::lock_guard lock(m_);
      if (closing_ || running_) return;
      if (writing_) {
        nextTurn_ = t;
        return;
      }
      writing_ = true;
    }
    writeTurn(t);
  }

 protected:
  // OpenInTurn tells its place; Open waits silently.
  virtual bool telling() const { return false; }
  virtual void writeTurn(const w::Turn&) {}
  // The answer, at most once, from a worker; `rows` only when OK.
  virtual void answer(const grpc::Status& st, w::ResultSet* rows) = 0;

  // The caller gave up: a waiting call leaves the queue at once.
  void cancelled() {
    gaveUp_ = true;
    if (procs::PasswordPool::instance().leave(*this)) {
      observeWait();
      finish({grpc::StatusCode::CANCELLED, "cancelled"});
    }
  }
  void finish(const grpc::Status& st) {
    {
      std::lock_guard lock(m_);
      if (closing_) return;
      closing_ = true;
      if (writing_) {
        pending_ = st;  // after the write under way
        return;
      }
    }
    answer(st, nullptr);
  }
  // A write is done; what waited for it goes next.
  void written() {
    std::optional<w::Turn> turn;
    std::optional<grpc::Status> st;
    std::optional<w::ResultSet> rows;
    {
      std::lock_guard lock(m_);
      writing_ = false;
      if (pending_ || pendingRows_) {
        st = std::move(pending_);
        rows = std::move(pendingRows_);
        pending_.reset();
        pendingRows_.reset();
      } else if (nextTurn_ && !closing_ && !running_) {
        turn = std::move(nextTurn_);
        nextTurn_.reset();
        writing_ = true;
      }
    }
    if (rows) answer(grpc::Status::OK, &*rows);
    else if (st) answer(*st, nullptr);
    else if (turn) writeTurn(*turn);
  }
  void done() {
    std::shared_ptr<InTurnCall> last;
    std::lock_guard lock(m_);
    last.swap(self_);
  }

  GrpcService& service_;
  grpc::CallbackServerContext* ctx_;
  const w::OpenRequest* req_;

 private:
  void checkAndQueue() {
    grpc::Status st = service_.guarded(ctx_, token_, [&](const std::string& token) {
      if (queued_) service_.backend_.checkSession(token);
    });
    if (!queued_) {
      {
        std::lock_guard lock(m_);
        running_ = true;
      }
      runStatement();
      return;
    }
    // Waiting is not work in flight: the queue has bounds of its own.
    service_.inFlight_.fetch_sub(1);
    if (!st.ok()) return finish(st);
    if (service_.stopping_) return finish({grpc::StatusCode::UNAVAILABLE, kStoppingText});
    procs::PasswordPool& pool = procs::PasswordPool::instance();
    since_ = std::chrono::steady_clock::now();
    procs::PasswordPool::Slot slot;
    try {
      slot = pool.enqueue(shared_from_this(), &service_);
    } catch (const std::exception& e) {
      return finish(toStatus(e));
    }
    if (slot) {
      // A slot free at once: already on a worker, run here.
      {
        std::lock_guard lock(m_);
        if (closing_) return;
        running_ = true;
      }
      slot_ = std::move(slot);
      service_.inFlight_.fetch_add(1);
      return runStatement();
    }
    // Gave up before it joined: OnCancel found nothing to leave. Not the
    // context: once queued, a worker may already have answered the call.
    if (gaveUp_ && pool.leave(*this)) {
      observeWait();
      return finish({grpc::StatusCode::CANCELLED, "cancelled"});
    }
    const int place = pool.placeOf(*this);
    if (place > 0) this->place(place, pool.expectedWaitMs(place));
  }

  void runStatement() {
    w::ResultSet rows;
    grpc::Status st = service_.guarded(ctx_, token_, [&](const std::string& token) {
      procs::PasswordPool::UseSlot use(slot_);
      service_.runOpen(token, *req_, rows);
    });
    slot_.release();
    service_.inFlight_.fetch_sub(1);
    {
      std::lock_guard lock(m_);
      if (closing_) return;
      closing_ = true;
      if (writing_) {
        if (st.ok()) pendingRows_ = std::move(rows);
        else pending_ = st;
        return;
      }
    }
    answer(st, st.ok() ? &rows : nullptr);
  }

  void observeWait() {
    if (since_ == std::chrono::steady_clock::time_point{}) return;
    metrics::server().passwordWaitSeconds.observe(
        {}, std::chrono::duration<double>(std::chrono::steady_clock::now() - since_).count());
    since_ = {};
  }

  std::string token_;
  bool queued_ = false;
  std::atomic<bool> gaveUp_{false};
  procs::PasswordPool::Slot slot_;
  std::chrono::steady_clock::time_point since_;
  std::mutex m_;
  std::shared_ptr<InTurnCall> self_;
  bool closing_ = false, running_ = false, writing_ = false;
  std::optional<w::Turn> nextTurn_;
  std::optional<grpc::Status> pending_;
  std::optional<w::ResultSet> pendingRows_;
};

namespace {

class SilentTurn final : public InTurnCall, public grpc::ServerUnaryReactor {
 public:
  SilentTurn(GrpcService& s, grpc::CallbackServerContext* ctx, const w::OpenRequest* req, std::string token,
             w::ResultSet* reply)
      : InTurnCall(s, ctx, req, std::move(token)), reply_(reply) {}
  void OnCancel() override { cancelled(); }
  void OnDone() override { done(); }

 private:
  void answer(const grpc::Status& st, w::ResultSet* rows) override {
    if (rows) *reply_ = std::move(*rows);
    Finish(st);
  }
  w::ResultSet* reply_;
};

class TellingTurn final : public InTurnCall, public grpc::ServerWriteReactor<w::TurnReply> {
 public:
  using InTurnCall::InTurnCall;
  void OnCancel() override { cancelled(); }
  void OnWriteDone(bool) override { written(); }
  void OnDone() override { done(); }

 private:
  bool telling() const override { return true; }
  void writeTurn(const w::Turn& t) override {
    *out_.mutable_waiting() = t;
    StartWrite(&out_);
  }
  void answer(const grpc::Status& st, w::ResultSet* rows) override {
    if (!rows) return Finish(st);
    *out_.mutable_result() = std::move(*rows);
    StartWriteAndFinish(&out_, grpc::WriteOptions(), grpc::Status::OK);
  }
  w::TurnReply out_;
};

}  // namespace

bool GrpcService::checksPassword(const w::OpenRequest& req) const {
  return !req.has_para() && req.ByteSizeLong() <= kTurnRequestBytes && backend_.checksPassword(req.command_text());
}

void GrpcService::runOpen(const std::string& token, const w::OpenRequest& req, w::ResultSet& reply) {
  // The request is this call's until it is answered: its file is taken,
  // not copied, and shared from here to the store.
  std::optional<std::string> para;
  if (req.has_para()) para = std::move(*const_cast<w::OpenRequest&>(req).mutable_para());
  ResultSet rs = backend_.open(token, req.command_text(), std::move(para), req.dataset());
  repairText(rs);
  reply = wire::toWire(rs);
}

grpc::ServerUnaryReactor* GrpcService::Open(grpc::CallbackServerContext* ctx, const w::OpenRequest* req,
                                            w::ResultSet* reply) {
  // Only a file may make a request large: the rest of it is held to the
  // limit of a request without one.
  const std::size_t textBytes = req->ByteSizeLong() - (req->has_para() ? req->para().size() : 0);
  if (textBytes <= static_cast<std::size_t>(maxMessageBytes_) && checksPassword(*req)) {
    std::string token;
    if (auto refused = precheck(ctx, true, 0, 0, token)) {
      auto* r = ctx->DefaultReactor();
      r->Finish(*refused);
      return r;
    }
    if (!admit(req->ByteSizeLong())) {
      auto* r = ctx->DefaultReactor();
      r->Finish({grpc::StatusCode::RESOURCE_EXHAUSTED, kBusyText});
      return r;
    }
    auto call = std::make_shared<SilentTurn>(*this, ctx, req, std::move(token), reply);
    call->start(true);
    return call.get();
  }
  return unary(
      ctx, true, textBytes, static_cast<std::size_t>(maxMessageBytes_),
      [this, req, reply](const std::string& token) { runOpen(token, *req, *reply); }, req->ByteSizeLong(),
      // Only a small text is parsed on gRPC's thread: the slice bounds the
      // store's work, not the parse of a text of megabytes.
      !req->has_para() && req->ByteSizeLong() <= kSmallRequestBytes);
}

grpc::ServerWriteReactor<w::TurnReply>* GrpcService::OpenInTurn(grpc::CallbackServerContext* ctx,
                                                               const w::OpenRequest* req) {
  const std::size_t textBytes = req->ByteSizeLong() - (req->has_para() ? req->para().size() : 0);
  std::string token;
  std::optional<grpc::Status> refused = precheck(ctx, true, textBytes, static_cast<std::size_t>(maxMessageBytes_), token);
  if (!refused && !admit(req->ByteSizeLong())) refused = grpc::Status{grpc::StatusCode::RESOURCE_EXHAUSTED, kBusyText};
  auto call = std::make_shared<TellingTurn>(*this, ctx, req, std::move(token));
  if (refused) {
    // Owned by gRPC until done, like any other.
    call->hold();
    call->Finish(*refused);
    return call.get();
  }
  call->start(checksPassword(*req));
  return call.get();
}

grpc::ServerUnaryReactor* GrpcService::OpenSession(grpc::CallbackServerContext* ctx, const w::OpenSessionRequest* req,
                                                   w::OpenSessionReply* reply) {
  return unary(ctx, false, req->ByteSizeLong(), kSmallRequestBytes, [this, ctx, req, reply](const std::string&) {
    // Behind a balancer the caller's address is the one it forwards.
    const std::string address = callerAddress(*ctx, trustedProxies_);
    reply->set_token(backend_.openSession(req->user(), req->password(), req->client_version(), {address}));
    reply->set_idle_timeout_seconds(backend_.sessionIdleSeconds());
  });
}

grpc::ServerUnaryReactor* GrpcService::CloseSession(grpc::CallbackServerContext* ctx, const w::Empty*, w::Empty*) {
  return unary(ctx, true, 0, kSmallRequestBytes, [this](const std::string& token) { backend_.closeSession(token); });
}

grpc::ServerUnaryReactor* GrpcService::SendIPHostname(grpc::CallbackServerContext* ctx,
                                                      const w::SendIPHostnameRequest* req, w::Empty*) {
  return unary(ctx, true, req->ByteSizeLong(), kSmallRequestBytes,
               [this, req](const std::string& token) { backend_.sendIPHostname(token, req->ip(), req->host_name()); });
}

grpc::ServerUnaryReactor* GrpcService::Connect(grpc::CallbackServerContext* ctx, const w::ConnectRequest* req,
                                               w::ConnectReply* reply) {
  return unary(ctx, true, req->ByteSizeLong(), kSmallRequestBytes, [this, req, reply](const std::string& token) {
    reply->set_id(backend_.connect(token, req->board_id(), req->mac(), req->host(), req->ip()));
  });
}

grpc::ServerUnaryReactor* GrpcService::DisConnect(grpc::CallbackServerContext* ctx, const w::DisConnectRequest* req,
                                                  w::Empty*) {
  return unary(ctx, true, req->ByteSizeLong(), kSmallRequestBytes, [this, req](const std::string& token) {
    backend_.disconnect(token, req->id(), req->board_id(), req->mac());
  });
}

grpc::ServerUnaryReactor* GrpcService::EchoString(grpc::CallbackServerContext* ctx, const w::TextValue* req,
                                                  w::TextValue* reply) {
  return unary(
      ctx, true, req->ByteSizeLong(), kDiagnosticRequestBytes,
      [this, req, reply](const std::string& token) {
        backend_.checkSession(token);
        reply->set_value(req->value());
      },
      0, true);
}

grpc::ServerUnaryReactor* GrpcService::ReverseString(grpc::CallbackServerContext* ctx, const w::TextValue* req,
                                                     w::TextValue* reply) {
  return unary(
      ctx, true, req->ByteSizeLong(), kDiagnosticRequestBytes,
      [this, req, reply](const std::string& token) {
        backend_.checkSession(token);
        std::u16string u = utf8ToUtf16(req->value());
        std::reverse(u.begin(), u.end());
        reply->set_value(utf16ToUtf8(u));
      },
      0, true);
}

grpc::ServerUnaryReactor* GrpcService::ApplyUpdates(grpc::CallbackServerContext* ctx,
                                                    const w::ApplyUpdatesRequest* req, w::ApplyUpdatesReply* reply) {
  return unary(ctx, true, req->ByteSizeLong(), static_cast<std::size_t>(maxMessageBytes_),
               [this, req, reply](const std::string& token) {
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
