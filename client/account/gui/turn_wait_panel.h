#pragma once
// The sign-in's waiting display: a row under the sign-in bar, shown while
// the password check waits its turn in the server's queue, with "Hủy". The
// check runs on a thread of its own; the window stays live meanwhile (a
// local event loop, as the new version's download does).

#include <QWidget>

#include "client/data/data_service.h"

class QLabel;
class QPushButton;

namespace qzv::client {

class TurnWaitPanel : public QWidget {
  Q_OBJECT
 public:
  enum class End {
    Answered,   // the rows came
    Cancelled,  // "Hủy": the student gave up this attempt
    Ended,      // end(), the window went or the program is ending: touch nothing
  };

  explicit TurnWaitPanel(QWidget* parent = nullptr);
  // Ends a wait under way.
  ~TurnWaitPanel() override;

  QLabel* LChoLuot = nullptr;
  QPushButton* BHuyCho = nullptr;

  // Runs the statement in turn and answers how the wait ended; `rows` is
  // filled when Answered. A failure of the call is raised.
  End wait(DataService& data, const QString& statement, const QString& dataset, ResultSet& rows);
  bool waiting() const { return current_ != nullptr; }
  // Ends the wait under way (another sign-in, the window closing).
  void end();

 private:
  struct Wait;
  Wait* current_ = nullptr;
};

}  // namespace qzv::client
