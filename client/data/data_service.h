#pragma once
// The one connection to the application server. Calls block until the
// server answers; implementations are safe to call from several threads at
// once (the video loader runs beside the user-interface thread).
// Every failure raises DataError.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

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
