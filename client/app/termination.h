#pragma once
// A request to end the program from outside (SIGTERM at log-out or
// shutdown, SIGINT from a terminal, SIGHUP when the terminal goes) turned
// into a Qt signal on the user-interface thread, so that the main window
// closes as its close button closes it: what was typed is posted (nobody
// is asked: a refusal is dropped), the run is reported ended and the
// single-instance lock is released.

#include <QObject>

class QSocketNotifier;

namespace qzv::client {

class TerminationRequests : public QObject {
  Q_OBJECT
 public:
  // One per process; installs the handlers.
  explicit TerminationRequests(QObject* parent = nullptr);
  ~TerminationRequests() override;

 signals:
  void requested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qzv::client
