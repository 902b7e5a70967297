#pragma once
// The guidance video viewer (XemFlieMP4): a small always-on-top player
// window with a progress ring; the video is fetched once by a worker thread
// into the working folder and replayed from there afterwards. The button
// that asked stays disabled while its player window exists.

#include <functional>

#include <QPointer>
#include <QWidget>

#include "client/app/seams.h"
#include "client/data/remote_dataset.h"

class QLabel;
class QPushButton;
class QMediaPlayer;
class QVideoWidget;

namespace qzv::client::files {
class VideoLoader;
class RingAnimation;
}  // namespace qzv::client::files

namespace qzv::client {

// The progress ring: 0..100, a line width, the number in the centre.
class ArcRing : public QWidget {
  Q_OBJECT
 public:
  explicit ArcRing(QWidget* parent = nullptr);
  int Position = 47;
  int Max = 100;
  int LineWidth = 1;
  void setPosition(int p);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TFVideoPlayer : public QWidget {
  Q_OBJECT
 public:
  explicit TFVideoPlayer(QWidget* parent = nullptr);
  ~TFVideoPlayer() override;
  QWidget* P1 = nullptr;
  ArcRing* FArcGauge = nullptr;
  // Null when no media back end loads (Qt cannot make the widget then).
  QVideoWidget* MP = nullptr;
  QMediaPlayer* player = nullptr;
  // Why the video cannot be played, in place of the picture, with a button
  // that closes the window.
  QWidget* PMedia = nullptr;
  QLabel* LMedia = nullptr;
  QPushButton* BDong = nullptr;  // "Đóng"
  // Shows `text` in place of the ring and the picture.
  void showProblem(const QString& text);
  // The picture in place of the ring or a message.
  void showVideo();

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
};

class VideoViewer : public QObject {
  Q_OBJECT
 public:
  VideoViewer(DataService& data, Dialogs& dialogs, Shell* shell, QObject* parent = nullptr);
  ~VideoViewer() override;

  // Shows the regulation-file row `ID` as a guidance video; Loai 7 opens its
  // web address instead.
  void XemFlieMP4(int ID, int Loai, QPushButton* button);
  // Ends the animation and abandons the running fetch (the window stays).
  void stopLoading();

  TFVideoPlayer* window() const { return F1; }
  // Threads of this viewer still running (a dropped fetch ends on its own).
  int runningThreads() const;
  // Plays a file in the window; tests replace it.
  std::function<void(TFVideoPlayer*, const QString&)> play;
  // The folder videos are kept in.
  QString folder;

  RemoteDataset TQuiDinhFile;

 private:
  void startAnimation();
  void stopAnimation();
  void playCached(const QString& path);

  DataService& data_;
  Dialogs& dialogs_;
  Shell* shell_;
  QPointer<TFVideoPlayer> F1;
  QPointer<files::VideoLoader> LoadMP4;
  QPointer<files::RingAnimation> Th1;
  QList<QPointer<QThread>> threads_;
};

}  // namespace qzv::client
