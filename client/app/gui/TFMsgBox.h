#pragma once
// The box that announces the end of a run: its gauge runs 500 steps of 5 ms,
// then it closes itself, and its closing ends the program.

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;

namespace qzv::client {

class TFMsgBox : public QDialog {
  Q_OBJECT
 public:
  explicit TFMsgBox(QWidget* parent = nullptr);
  QLabel* MSG = nullptr;
  QProgressBar* G = nullptr;
  QTimer Timer1;
  int i = 0;

  // One gauge step (the timer's tick; tests call it directly).
  void tick();

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

}  // namespace qzv::client
