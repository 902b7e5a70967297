#pragma once
// A statement that waits its turn in the server's queue, run on a thread of
// its own so that the window stays live: where it stands reaches the
// user-interface thread as a queued signal, the end as QThread::finished.

#include <exception>

#include <QString>
#include <QThread>

#include "client/data/data_service.h"

namespace qzv::client {

class TurnCall : public QThread {
  Q_OBJECT
 public:
  TurnCall(DataService& data, QString statement, QString dataset, QObject* parent = nullptr);
  // Cancels a call still under way and waits for its thread.
  ~TurnCall() override;

  // From any thread; the call ends soon after with nothing to take.
  void cancel() { cancel_.cancel(); }
  // After the thread finished: the rows, or the call's failure raised again.
  ResultSet take();

 signals:
  void turn(int place, int expectedWaitMs);

 protected:
  void run() override;

 private:
  DataService& data_;
  QString statement_, dataset_;
  CallCancel cancel_;
  ResultSet rows_;
  std::exception_ptr error_;
};

}  // namespace qzv::client
