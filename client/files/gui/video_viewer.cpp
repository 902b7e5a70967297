/*
 * Plays guidance videos. VideoViewer opens one TFVideoPlayer window per request and looks up the
 * QuiDinhFile row. It then either replays a copy already in the folder or starts a VideoLoader
 * thread, while a RingAnimation thread steps the ArcRing. Late signals are ignored by checking
 * LoadMP4/Th1 against the sender and by QPointer on the window. The QMediaPlayer is made by `play`
 * on the first file and reused.
 */
#include "client/files/gui/video_viewer.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "client/files/file_transfer.h"
#include "client/files/media_backend.h"
#include "client/files/video_loader.h"

namespace qzv::client {

ArcRing::ArcRing(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("FArcGauge")); }

void ArcRing::setPosition(int p) {
  Position = p;
  update();
}

void ArcRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height()) - 20;
  const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  p.setPen(QPen(palette().mid().color(), 2 + LineWidth));
  p.drawEllipse(r);
  p.setPen(QPen(palette().highlight().color(), 4 + LineWidth));
  // drawArc counts sixteenths of a degree: it starts at twelve o'clock (90*16) and sweeps
  // clockwise (negative) by Position/Max of a turn. With Position 25 and Max 100 the sweep is
  // -25*360*16/100 = -1440, a quarter turn; max(1, Max) keeps a zero Max from dividing by zero.
  p.drawArc(r, 90 * 16, -Position * 360 * 16 / std::max(1, Max));
  p.setPen(palette().text().color());
  p.drawText(rect(), Qt::AlignCenter, QString::number(Position));
}

TFVideoPlayer::TFVideoPlayer(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("F1"));
  // The window deletes itself when closed, which is why VideoViewer holds it only through
  // QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(300, 325);
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - QPoint(150, 162));
  P1 = new QWidget(this);
  auto* stack = new QStackedLayout(P1);
  // StackAll lets the ring, the video and the problem panel share one area; showVideo and
  // showProblem choose which is visible by showing and hiding them.
  stack->setStackingMode(QStackedLayout::StackAll);
  FArcGauge = new ArcRing;
  FArcGauge->LineWidth = 1;
  FArcGauge->hide();
  // The back end is chosen by the first multimedia object: this widget,
  // which cannot be made at all when no back end loads.
  if (files::mediaProblem().isEmpty()) {
    MP = new QVideoWidget;
    MP->hide();
  }
  PMedia = new QWidget;
  PMedia->setObjectName(QStringLiteral("PMedia"));
  PMedia->setAutoFillBackground(true);
  auto* problem = new QVBoxLayout(PMedia);
  LMedia = new QLabel;
  LMedia->setObjectName(QStringLiteral("LMedia"));
  LMedia->setWordWrap(true);
  LMedia->setAlignment(Qt::AlignCenter);
  LMedia->setMargin(12);
  LMedia->hide();
  problem->addWidget(LMedia, 1);
  // The window closes from here too, whatever decorations the desktop gives
  // an always-on-top window.
  BDong = new QPushButton(QStringLiteral("Đóng"));
  BDong->setObjectName(QStringLiteral("BDong"));
  connect(BDong, &QPushButton::clicked, this, &QWidget::close);
  problem->addWidget(BDong, 0, Qt::AlignHCenter);
  PMedia->hide();
  stack->addWidget(FArcGauge);
  if (MP) stack->addWidget(MP);
  stack->addWidget(PMedia);
  auto* fill = new QStackedLayout(this);
  fill->addWidget(P1);
}

TFVideoPlayer::~TFVideoPlayer() {
  if (player) player->stop();
}

void TFVideoPlayer::showVideo() {
  FArcGauge->hide();
  LMedia->hide();
  PMedia->hide();
  if (MP) MP->show();
}

void TFVideoPlayer::showProblem(const QString& text) {
  FArcGauge->hide();
  if (MP) MP->hide();
  LMedia->setText(text);
  LMedia->show();
  PMedia->show();
  PMedia->raise();
}

void TFVideoPlayer::closeEvent(QCloseEvent* e) {
  // closed is emitted before the base handling, so the viewer can stop loading and re-enable its
  // button.
  emit closed();
  QWidget::closeEvent(e);
}

VideoViewer::VideoViewer(DataService& data, Dialogs& dialogs, Shell* shell, QObject* parent)
    : QObject(parent),
      TQuiDinhFile(&data, QStringLiteral("TQuiDinhFile")),
      data_(data),
      dialogs_(dialogs),
      shell_(shell) {
  play = [](TFVideoPlayer* w, const QString& path) {
    if (!w->player) {
      // A back end that cannot make a player is told to the student, and
      // no player is made: GStreamer without its plug-ins would crash.
      const QString problem = files::mediaProblem();
      if (!problem.isEmpty() || !w->MP) {
        w->showProblem(problem.isEmpty() ? files::kNoMediaBackend : problem);
        return;
      }
      auto* player = new QMediaPlayer(w);
      // A player that reports itself unavailable is deleted at once and w->player stays null, so
      // the next call tries again.
      if (!player->isAvailable()) {
        delete player;
        w->showProblem(files::kNoMediaBackend);
        return;
      }
      w->player = player;
      QPointer<TFVideoPlayer> window = w;
      QObject::connect(player, &QMediaPlayer::errorOccurred, w, [window](QMediaPlayer::Error, const QString& why) {
        if (window) window->showProblem(files::playbackErrorMessage(why));
      });
      player->setAudioOutput(new QAudioOutput(player));
      player->setVideoOutput(w->MP);
    }
    w->showVideo();
    w->player->stop();
    w->player->setSource(QUrl::fromLocalFile(path));
    w->player->setPosition(2000);
    w->player->play();
  };
}

VideoViewer::~VideoViewer() {
  // Loading stops first, then each thread still alive is waited on so none outlives the viewer; a
  // window still open is deleted last.
  stopLoading();
  for (const QPointer<QThread>& t : threads_)
    if (t) t->wait();
  delete F1;
}

int VideoViewer::runningThreads() const {
  int n = 0;
  for (const QPointer<QThread>& t : threads_)
    if (t && t->isRunning()) ++n;
  return n;
}

void VideoViewer::stopAnimation() {
  if (Th1) Th1->stop();
  // Clearing Th1 makes the step handler, which compares Th1 with its own animation, ignore steps
  // already queued.
  Th1 = nullptr;
}

void VideoViewer::stopLoading() {
  stopAnimation();
  if (LoadMP4) LoadMP4->stop();
  LoadMP4 = nullptr;
}

void VideoViewer::startAnimation() {
  stopAnimation();
  auto* anim = new files::RingAnimation;
  QPointer<TFVideoPlayer> window = F1;
  connect(anim, &files::RingAnimation::step, this, [this, anim, window] {
    // Steps still queued from a stopped animation change nothing: the
    // caption may already say why the fetch ended.
    if (!window || Th1 != anim) return;
    ArcRing* ring = window->FArcGauge;
    // Position wraps at Max, and each return to 0 thickens the line, which the title counts. With
    // Max 100, the step from 99 to 0 raises LineWidth from 1 to 2.
    ring->setPosition((ring->Position + 1) % ring->Max);
    if (ring->Position == 0) ++ring->LineWidth;
    window->setWindowTitle(QStringLiteral("Đang Loadfile, Hãy Đợi... ") + QString::number(ring->LineWidth));
  });
  connect(anim, &QThread::finished, anim, &QObject::deleteLater);
  threads_ << anim;
  Th1 = anim;
  anim->start(QThread::LowPriority);
}

void VideoViewer::playCached(const QString& path) {
  QFile f(path);
  // A copy of at least one byte is played; a zero-byte file is treated as broken.
  if (f.size() >= 1) {
    F1->showVideo();
    try {
      play(F1, path);
    } catch (const std::exception&) {
      F1->setWindowTitle(path + QStringLiteral(" Lỗi cần xóa"));
    }
    return;
  }
  // An empty copy is dropped, so the next request fetches it again.
  F1->setWindowTitle(path + QStringLiteral(" Lỗi đã xóa"));
  if (!f.remove()) F1->setWindowTitle(path + QStringLiteral(" Lỗi chưa xóa được"));
}

void VideoViewer::XemFlieMP4(int ID, int Loai, QPushButton* button) {
  // Rows of kind 7 carry a web address in YouTube, which is opened in the desktop shell when
  // present; no window is made and the button is left as it is.
  if (Loai == 7) {
    TQuiDinhFile.Close();
    TQuiDinhFile.setCommandText(QStringLiteral("Select * From QuiDinhFile where ID= ") + QString::number(ID));
    TQuiDinhFile.Open();
    const QString url = TQuiDinhFile.FieldByName(QStringLiteral("YouTube")).AsString();
    if (shell_ && !url.isEmpty()) shell_->open(url);
    return;
  }
  // A previous fetch is abandoned, but its window stays open; F1 now names the new window, so the
  // old window's closed handler no longer stops anything.
  stopLoading();
  QPointer<QPushButton> asked = button;
  // The button stays disabled until this window closes; asked is a QPointer, so a deleted button
  // is skipped.
  if (button) button->setEnabled(false);
  auto* window = new TFVideoPlayer;
  F1 = window;
  connect(window, &TFVideoPlayer::closed, this, [this, window, asked] {
    if (F1 == window) stopLoading();
    if (asked) asked->setEnabled(true);
  });
  window->show();
  // Nothing to fetch for a computer that cannot play it.
  if (const QString problem = files::mediaProblem(); !problem.isEmpty()) {
    window->showProblem(problem);
    return;
  }
  try {
    TQuiDinhFile.Close();
    TQuiDinhFile.setCommandText(QStringLiteral("Select * From QuiDinhFile where ID= ") + QString::number(ID));
    TQuiDinhFile.Open();
  } catch (...) {
    window->close();
    throw;
  }
  const QString dir = folder.isEmpty() ? files::workingFolder() : folder;
  // safeFileName reduces TenFile to a plain name, keeping "?", so the cached path stays in the
  // folder; whether it exists decides between replaying and fetching.
  const QString path =
      QDir(dir).filePath(files::safeFileName(TQuiDinhFile.FieldByName(QStringLiteral("TenFile")).AsString(), false));
  if (QFileInfo::exists(path)) {
    window->setWindowTitle(path + QStringLiteral(" Đã có!"));
    playCached(path);
    return;
  }
  if (window->MP) window->MP->hide();
  window->FArcGauge->show();
  startAnimation();
  const QString statement =
      files::regulationFetch(TQuiDinhFile.FieldByName(QStringLiteral("QuiDinhID")).AsString(), Loai);
  auto* loader = new files::VideoLoader(data_, statement, path);
  LoadMP4 = loader;
  window->setWindowTitle(QString::number(reinterpret_cast<quintptr>(loader)));
  QPointer<TFVideoPlayer> target = window;
  connect(loader, &files::VideoLoader::position, this, [target](int p) {
    if (target) target->FArcGauge->setPosition(p);
  });
  connect(loader, &files::VideoLoader::failed, this, [this, loader, target](const files::VideoFailure& f) {
    // The ring stops before the window says why: no step may follow.
    if (LoadMP4 == loader) stopAnimation();
    // An abandoned loader or a closed window shows nothing.
    if (!target || loader->stopped()) return;
    target->setWindowTitle(f.caption);
    target->showProblem(f.message);
  });
  connect(loader, &files::VideoLoader::loaded, this, [this, loader, target](const QString& p) {
    if (LoadMP4 == loader) stopAnimation();
    if (!target || loader->stopped()) return;
    target->showVideo();
    play(target, p);
  });
  connect(loader, &QThread::finished, loader, &QObject::deleteLater);
  threads_ << loader;
  loader->start(QThread::LowPriority);
}

}  // namespace qzv::client
