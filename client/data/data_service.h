#pragma once
// The one connection to the application server. Calls block until the
// server answers; implementations are safe to call from several threads at
// once (the video loader runs beside the user-interface thread).
// Every failure raises DataError.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "client/data/data_error.h"
#include "common/value.h"

namespace qzv::client {

// One row posted on the client: the columns whose value changed, with the
// new values, and the row as it was read (to identify it on the server).
struct RowChange {
  std::vector<std::string> names;
  std::vector<Value> values;
  Row original;
};

struct UpdateBatch {
  QString dataset;
  QString commandText;
  std::vector<Column> columns;
  std::vector<RowChange> changes;
};

struct OpenOptions {
  // File statements (uploads and downloads of documents and videos) get the
  // longer deadline; a statement with a blob parameter always does.
  bool fileTransfer = false;
};

// Where a call waiting its turn in the server's queue stands; 0 is unknown.
struct Turn {
  int place = 0;  // 1 is next
  int expectedWaitMs = 0;
  bool operator==(const Turn&) const = default;
};

// Cancels a call from another thread. The implementation hooks its own stop
// (the gRPC context's) for as long as the call runs.
class CallCancel {
 public:
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (stop_) stop_();
  }
  bool cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }
  // `stop` runs at the cancel, or at once when it came before.
  void hook(std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    if (cancelled_) stop_();
  }
  // After it, the stop hooked is never called again (its context may go).
  void unhook() {
    std::lock_guard lock(mutex_);
    stop_ = nullptr;
  }

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> stop_;
};

using TurnProgress = std::function<void(const Turn&)>;

class DataService {
 public:
  virtual ~DataService() = default;

  // Opens the session with today's scrambled credentials. Must succeed before
  // any other call.
  virtual void openSession() = 0;
  // Ends the session on the server (at close); later calls need a new one.
  virtual void closeSession() = 0;

  // Runs one statement batch and answers its last result set. `para` is the
  // value of the blob parameter ":para" when the text names it.
  virtual ResultSet open(const QString& commandText, const std::optional<QByteArray>& para = std::nullopt,
                         const QString& dataset = {}, OpenOptions options = {}) = 0;

  // The same for a statement that waits its turn in the server's queue (the
  // password check of the sign-in): `progress` hears where the call stands,
  // on the calling thread; `cancel` ends the wait from another thread with
  // DataError of kind Cancelled. A service without a queue to report runs
  // open().
  virtual ResultSet openInTurn(const QString& commandText, const QString& dataset, const TurnProgress& progress,
                               CallCancel& cancel) {
    (void)progress;
    if (cancel.cancelled()) throw DataError(QStringLiteral("Đã hủy"), DataError::Kind::Cancelled);
    return open(commandText, std::nullopt, dataset);
  }

  // Posts the changed rows of a writable dataset; answers the rows written.
  virtual int applyUpdates(const UpdateBatch& batch) = 0;

  // Server methods, with the product's names and parameter order.
  virtual void SendIPHostname(const QString& IP, const QString& HostName) = 0;
  virtual int64_t Connect(const QString& BoardID, const QString& Mac, const QString& Host, const QString& IP) = 0;
  virtual void DisConnect(int64_t ID, const QString& BoardID, const QString& Mac) = 0;
  virtual QString EchoString(const QString& Value) = 0;
  virtual QString ReverseString(const QString& Value) = 0;
};

}  // namespace qzv::client
