#pragma once
// A data service that answers from a script, for tests of every window:
// answers by exact statement text or by prefix, records every statement and
// server-method call in order, fails on demand.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QStringList>

#include "client/data/data_service.h"

namespace qzv::client {

class ScriptedDataService : public DataService {
 public:
  // One recorded call. `method` is "Open", "ApplyUpdates", "OpenSession" or
  // the server method's name; `text` the statement text (Open); `args` the
  // server method's parameters as text, in order.
  struct Call {
    QString method;
    QString text;
    std::optional<QByteArray> para;
    QString dataset;
    QStringList args;
    OpenOptions options;  // Open: what the caller asked for (deadline kind)
  };

  using Answer = std::function<ResultSet(const QString& text)>;

  // Scripting. An exact answer wins over a prefix answer; among prefixes the
  // longest wins. A statement with no answer raises an error naming it.
  void answer(const QString& text, ResultSet rs);
  void answer(const QString& text, Answer fn);
  void answerPrefix(const QString& prefix, ResultSet rs);
  void answerPrefix(const QString& prefix, Answer fn);
  // Answers the next statement with exactly this text (once), before the
  // standing answers: for a statement that must answer differently each time.
  void answerOnce(const QString& text, ResultSet rs);

  // Failures: the next call of any kind; every statement with this exact
  // text or prefix; every call of a server method by name. `message` reaches
  // the caller unchanged.
  void failNext(const QString& message);
  void failOn(const QString& text, const QString& message);
  void failOnPrefix(const QString& prefix, const QString& message);
  void failMethod(const QString& method, const QString& message);
  void clearFailures();

  void setConnectId(int64_t id);
  void setApplied(int rows);

  // What was sent.
  std::vector<Call> calls() const;
  QStringList statements() const;  // texts of the Open calls, in order
  std::vector<UpdateBatch> updates() const;
  int count(const QString& method) const;   // calls of one kind
  int countStatement(const QString& text) const;
  void clearCalls();

  void openSession() override;
  void closeSession() override;
  ResultSet open(const QString& commandText, const std::optional<QByteArray>& para = std::nullopt,
                 const QString& dataset = {}, OpenOptions options = {}) override;
  int applyUpdates(const UpdateBatch& batch) override;
  void SendIPHostname(const QString& IP, const QString& HostName) override;
  int64_t Connect(const QString& BoardID, const QString& Mac, const QString& Host, const QString& IP) override;
  void DisConnect(int64_t ID, const QString& BoardID, const QString& Mac) override;
  QString EchoString(const QString& Value) override;
  QString ReverseString(const QString& Value) override;

 private:
  // Records the call and raises the scripted failure, if any (lock held).
  void record(Call call);

  mutable std::mutex mutex_;
  // Shared so that an answer with state (a counter) keeps it between calls.
  std::map<QString, std::shared_ptr<Answer>> exact_;
  std::map<QString, std::shared_ptr<Answer>> prefix_;
  std::map<QString, std::deque<ResultSet>> once_;
  std::optional<QString> failNext_;
  std::map<QString, QString> failExact_;
  std::map<QString, QString> failPrefix_;
  std::map<QString, QString> failMethod_;
  std::vector<Call> calls_;
  std::vector<UpdateBatch> updates_;
  int64_t connectId_ = 1;
  std::optional<int> applied_;
};

}  // namespace qzv::client
