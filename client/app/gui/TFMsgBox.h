#pragma once
// The box that announces the end of a run: its gauge runs 500 steps of 5 ms,
// then it closes itself, and its closing ends the program. The student
// cannot close it earlier.

#include <QDialog>

#include "client/app/clock_timer.h"

class QLabel;
class QProgressBar;

namespace qzv::client {

class TFMsgBox : public QDialog {
  Q_OBJECT
 public:
  explicit TFMsgBox(Clock& clock, QWidget* parent = nullptr);
  QLabel* MSG = nullptr;
  QProgressBar* G = nullptr;
  ClockTimer Timer1;  // 5 ms gauge step
  int i = 0;

  // One gauge step (the timer's tick).
  void tick();
  void reject() override {}

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

}  // namespace qzv::client
