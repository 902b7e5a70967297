/*
 * Runs a gauge that the student cannot cut short. Each show resets the gauge and starts the timer.
 * Each tick adds one step, and at step 500 the box stops its timer, hides and emits closed. Both
 * the close request and reject are ignored, so neither the title bar nor Esc can end it.
 */
#include "client/app/gui/TFMsgBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace qzv::client {

TFMsgBox::TFMsgBox(Clock& clock, QWidget* parent)
    : QDialog(parent), Timer1(clock, std::chrono::milliseconds(5), [this] { tick(); }) {
  setObjectName("FMsgBox");
  setWindowTitle(QStringLiteral("Thông báo"));
  // No border icons: the box closes only by its own timer.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  MSG = new QLabel;
  MSG->setObjectName("MSG");
  MSG->setWordWrap(true);
  MSG->setAlignment(Qt::AlignCenter);
  QFont f = MSG->font();
  f.setBold(true);
  f.setPointSize(12);
  MSG->setFont(f);
  MSG->setStyleSheet("color: purple;");
  layout->addWidget(MSG);
  G = new QProgressBar;
  G->setObjectName("G");
  G->setRange(0, 500);
  G->setTextVisible(false);
  layout->addWidget(G);
  setMinimumWidth(480);
}

void TFMsgBox::showEvent(QShowEvent* e) {
  // Resetting on every show means a box shown again runs all 500 steps anew.
  i = 0;
  G->setValue(0);
  adjustSize();
  Timer1.start();
  QDialog::showEvent(e);
}

void TFMsgBox::tick() {
  ++i;
  G->setValue(i);
  if (i >= 500) {
    Timer1.stop();
    // hide is used rather than close, because closeEvent refuses every close.
    hide();
    emit closed();
  }
}

void TFMsgBox::closeEvent(QCloseEvent* e) {
  // Only the gauge ends the box.
  e->ignore();
}

}  // namespace qzv::client
