/*
 * Stands in for the DataService in tests. Each call is logged under the mutex and may be failed by
 * a scripted rule. Open answers first from a queue of one-shot result sets, then from an exact
 * text, then from the longest matching prefix. Answers are kept as shared function objects, so
 * open can run them after releasing the lock. calls, statements, updates and the counters read the
 * log; clearCalls empties the log and the recorded batches.
 */
#include "client/data/scripted_data_service.h"

#include <algorithm>

#include "client/data/data_error.h"

namespace qzv::client {

namespace {
ScriptedDataService::Answer constant(ResultSet rs) {
  // The result set is captured in the lambda, which returns a fresh copy on each call.
  return [rs = std::move(rs)](const QString&) { return rs; };
}
}  // namespace

void ScriptedDataService::answer(const QString& text, ResultSet rs) { answer(text, constant(std::move(rs))); }

void ScriptedDataService::answer(const QString& text, Answer fn) {
  std::lock_guard lock(mutex_);
  // A later answer for the same text replaces the earlier one.
  exact_[text] = std::make_shared<Answer>(std::move(fn));
}

void ScriptedDataService::answerPrefix(const QString& prefix, ResultSet rs) {
  answerPrefix(prefix, constant(std::move(rs)));
}

void ScriptedDataService::answerPrefix(const QString& prefix, Answer fn) {
  std::lock_guard lock(mutex_);
  prefix_[prefix] = std::make_shared<Answer>(std::move(fn));
}

void ScriptedDataService::answerOnce(const QString& text, ResultSet rs) {
  std::lock_guard lock(mutex_);
  // One-shot answers queue per text and are used in order before any exact or prefix answer.
  once_[text].push_back(std::move(rs));
}

void ScriptedDataService::failNext(const QString& message) {
  std::lock_guard lock(mutex_);
  // Only one pending failure is held; a second failNext replaces the first message.
  failNext_ = message;
}

void ScriptedDataService::failOn(const QString& text, const QString& message) {
  std::lock_guard lock(mutex_);
  failExact_[text] = message;
}

void ScriptedDataService::failOnPrefix(const QString& prefix, const QString& message) {
  std::lock_guard lock(mutex_);
  failPrefix_[prefix] = message;
}

void ScriptedDataService::failMethod(const QString& method, const QString& message) {
  std::lock_guard lock(mutex_);
  failMethod_[method] = message;
}

void ScriptedDataService::clearFailures() {
  std::lock_guard lock(mutex_);
  // Only the failure rules are cleared; answers, the call log and connectId_ stay.
  failNext_.reset();
  failExact_.clear();
  failPrefix_.clear();
  failMethod_.clear();
}

void ScriptedDataService::setConnectId(int64_t id) {
  std::lock_guard lock(mutex_);
  connectId_ = id;
}

void ScriptedDataService::setApplied(int rows) {
  std::lock_guard lock(mutex_);
  applied_ = rows;
}

std::vector<ScriptedDataService::Call> ScriptedDataService::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

QStringList ScriptedDataService::statements() const {
  std::lock_guard lock(mutex_);
  QStringList out;
  for (const auto& c : calls_)
    if (c.method == QLatin1String("Open")) out << c.text;
  return out;
}

std::vector<UpdateBatch> ScriptedDataService::updates() const {
  std::lock_guard lock(mutex_);
  return updates_;
}

int ScriptedDataService::count(const QString& method) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.method == method; }));
}

int ScriptedDataService::countStatement(const QString& text) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
    return c.method == QLatin1String("Open") && c.text == text;
  }));
}

void ScriptedDataService::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  // The recorded update batches are cleared along with the calls.
  updates_.clear();
}

// Runs with the lock held. The call is logged before any failure check, so failed calls still
// appear in calls(). The checks run in order: failNext (used up once), the per-method rule, then
// for Open only, the exact text and the prefixes.
void ScriptedDataService::record(Call call) {
  calls_.push_back(call);
  if (failNext_) {
    QString m = *failNext_;
    failNext_.reset();
    throw DataError(m, DataError::Kind::Server);
  }
  if (auto it = failMethod_.find(call.method); it != failMethod_.end())
    throw DataError(it->second, DataError::Kind::Server);
  // Text failures apply only to Open; other methods stop here.
  if (call.method != QLatin1String("Open")) return;
  if (auto it = failExact_.find(call.text); it != failExact_.end())
    throw DataError(it->second, DataError::Kind::Server);
  for (const auto& [prefix, message] : failPrefix_)
    if (call.text.startsWith(prefix)) throw DataError(message, DataError::Kind::Server);
}

void ScriptedDataService::openSession() {
  std::lock_guard lock(mutex_);
  record(Call{QStringLiteral("OpenSession"), {}, {}, {}, {}});
}

void ScriptedDataService::closeSession() {
  std::lock_guard lock(mutex_);
  record(Call{QStringLiteral("CloseSession"), {}, {}, {}, {}});
}

ResultSet ScriptedDataService::open(const QString& commandText, const std::optional<QByteArray>& para,
                                    const QString& dataset, OpenOptions options) {
  std::shared_ptr<Answer> fn;
  {
    std::lock_guard lock(mutex_);
    record(Call{QStringLiteral("Open"), commandText, para, dataset, {}, options});
    // A one-shot answer wins even over an exact answer; an emptied queue falls through to the
    // other answers.
    if (auto it = once_.find(commandText); it != once_.end() && !it->second.empty()) {
      ResultSet rs = std::move(it->second.front());
      it->second.pop_front();
      return rs;
    }
    if (auto it = exact_.find(commandText); it != exact_.end()) {
      fn = it->second;
    } else {
      // Among matching prefixes the longest wins, so "SELECT * FROM a" beats "SELECT".
      qsizetype best = -1;
      for (const auto& [prefix, f] : prefix_)
        if (commandText.startsWith(prefix) && prefix.size() > best) {
          best = prefix.size();
          fn = f;
        }
    }
  }
  // With no answer found, a DataError is raised without the Server kind that scripted failures
  // carry.
  if (!fn) throw DataError(QStringLiteral("ScriptedDataService: no answer for: ") + commandText);
  // Called without the lock: an answer may itself look at what was sent.
  return (*fn)(commandText);
}

int ScriptedDataService::applyUpdates(const UpdateBatch& batch) {
  std::lock_guard lock(mutex_);
  record(Call{QStringLiteral("ApplyUpdates"), batch.commandText, {}, batch.dataset, {}});
  updates_.push_back(batch);
  // setApplied overrides the count; otherwise each change in the batch counts as one row written.
  return applied_ ? *applied_ : static_cast<int>(batch.changes.size());
}

void ScriptedDataService::SendIPHostname(const QString& IP, const QString& HostName) {
  std::lock_guard lock(mutex_);
  record(Call{QStringLiteral("SendIPHostname"), {}, {}, {}, {IP, HostName}});
}

int64_t ScriptedDataService::Connect(const QString& BoardID, const QString& Mac, const QString& Host,
                                     const QString& IP) {
  std::lock_guard lock(mutex_);
  record(Call{QStringLiteral("Connect"), {}, {}, {}, {BoardID, Mac, Host, IP}});
  // Answers whatever setConnectId last stored.
  return connectId_;
}

void ScriptedDataService::DisConnect(int64_t ID, const QString& BoardID, const QString& Mac) {
  std::lock_guard lock(mutex_);
  record(Call{QStringLiteral("DisConnect"), {}, {}, {}, {QString::number(ID), BoardID, Mac}});
}

QString ScriptedDataService::EchoString(const QString& Value) {
  std::lock_guard lock(mutex_);
  record(Call{QStringLiteral("EchoString"), {}, {}, {}, {Value}});
  return Value;
}

QString ScriptedDataService::ReverseString(const QString& Value) {
  std::lock_guard lock(mutex_);
  record(Call{QStringLiteral("ReverseString"), {}, {}, {}, {Value}});
  // By character, not by UTF-16 unit, so that no surrogate pair is split.
  QList<uint> chars = Value.toUcs4();
  std::reverse(chars.begin(), chars.end());
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

}  // namespace qzv::client
