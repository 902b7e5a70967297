#include "client/account/gui/turn_wait_panel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "client/account/turn_wait.h"
#include "client/data/turn_call.h"

namespace qzv::client {

struct TurnWaitPanel::Wait {
  QEventLoop loop;
  bool cancelled = false;
  bool ended = false;
};

TurnWaitPanel::TurnWaitPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PChoLuot");
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(4, 0, 4, 0);
  LChoLuot = new QLabel;
  LChoLuot->setObjectName("LChoLuot");
  QFont bold = LChoLuot->font();
  bold.setBold(true);
  LChoLuot->setFont(bold);
  BHuyCho = new QPushButton(turnwait::kCancel);
  BHuyCho->setObjectName("BHuyCho");
  h->addWidget(LChoLuot);
  h->addWidget(BHuyCho);
  h->addStretch(1);
  setVisible(false);
  connect(BHuyCho, &QPushButton::clicked, this, [this] {
    if (current_) {
      current_->cancelled = true;
      current_->loop.quit();
    }
  });
}

TurnWaitPanel::~TurnWaitPanel() { end(); }

void TurnWaitPanel::end() {
  if (!current_) return;
  current_->ended = true;
  current_->loop.quit();
}

TurnWaitPanel::End TurnWaitPanel::wait(DataService& data, const QString& statement, const QString& dataset,
                                       ResultSet& rows) {
  end();  // one wait at a time
  const QPointer<TurnWaitPanel> self(this);
  Wait w;
  current_ = &w;
  turnwait::WaitState state;
  QElapsedTimer clock;
  clock.start();
  auto refresh = [self, &state, &clock] {
    state.elapsed(clock.elapsed());
    if (!self || !state.shown()) return;
    self->LChoLuot->setText(state.text());
    self->setVisible(true);
  };

  TurnCall call(data, statement, dataset);
  // Receives the call's queued signals; its going drops those still queued.
  QObject receiver;
  connect(&call, &TurnCall::turn, &receiver, [&state, refresh](int place, int ms) {
    state.turn(Turn{place, ms});
    refresh();
  });
  bool finished = false;
  connect(&call, &QThread::finished, &receiver, [&w, &finished] {
    finished = true;
    w.loop.quit();
  });
  // The seconds waited; the first tick also shows a wait the server says
  // nothing about.
  QTimer tick;
  connect(&tick, &QTimer::timeout, &receiver, [&tick, refresh] {
    refresh();
    tick.setInterval(1000);
  });
  tick.start(static_cast<int>(turnwait::kShowAfterMs));
  call.start();
  w.loop.exec();

  // The loop also ends when the program quits: whatever ended it, the call
  // stops before this returns (its thread is waited for).
  tick.stop();
  const bool answered = finished && !w.cancelled && !w.ended;
  if (!answered) call.cancel();
  call.wait();
  if (!self) return End::Ended;
  current_ = nullptr;
  setVisible(false);
  LChoLuot->clear();
  if (w.ended) return End::Ended;
  if (w.cancelled) return End::Cancelled;
  if (!answered) return End::Ended;
  rows = call.take();
  return End::Answered;
}

}  // namespace qzv::client
