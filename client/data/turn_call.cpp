/*
 * Runs one queued statement on its own thread, passing each turn report on as the turn signal and
 * holding the rows or the exception until take().
 */
#include "client/data/turn_call.h"

namespace qzv::client {

TurnCall::TurnCall(DataService& data, QString statement, QString dataset, QObject* parent)
    : QThread(parent), data_(data), statement_(std::move(statement)), dataset_(std::move(dataset)) {
  setObjectName(QStringLiteral("TurnCall"));
}

TurnCall::~TurnCall() {
  // Cancelling before waiting lets a call still waiting in the queue end, so the destructor does
  // not block until the server answers.
  cancel();
  wait();
}

void TurnCall::run() {
  try {
    rows_ = data_.openInTurn(statement_, dataset_,
                             [this](const Turn& t) { emit turn(t.place, t.expectedWaitMs); }, cancel_);
  } catch (...) {
    error_ = std::current_exception();
  }
}

ResultSet TurnCall::take() {
  if (error_) std::rethrow_exception(error_);
  return std::move(rows_);
}

}  // namespace qzv::client
