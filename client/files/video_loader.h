#pragma once
// The guidance video's loading worker and the progress animation, each on a
// thread of its own. Neither touches a widget: they hand their updates to
// the user-interface thread through queued signals. Stopping is
// cooperative: a call already under way finishes and its result is dropped.

#include <atomic>

#include <QObject>
#include <QString>
#include <QThread>

#include "client/data/data_service.h"

namespace qzv::client::files {

// Why a guidance video was not delivered, as the player window tells it: the
// message in the window and its caption.
enum class VideoFetchEnd {
  Refused,  // Err != 0: the server's ErrorMessage
  NotHeld,  // no row, no file, or an empty one
  Failed,   // the statement failed or the file could not be written: the error's text
};
struct VideoFailure {
  QString caption;
  QString message;
  bool operator==(const VideoFailure&) const = default;
};
inline const QString kVideoUnavailable = QStringLiteral("Không tải được video hướng dẫn này.");
inline const QString kVideoNotHeld = QStringLiteral("Máy chủ chưa có video này.");
// A refusal keeps the server's text as the caption; the window says what
// happened in any case.
VideoFailure videoFailure(VideoFetchEnd end, const QString& text);

// TLoadFileThread: runs the fetch statement on its own statement (the data
// service is safe from several threads) and writes the plain file. Every
// fetch ends in `loaded` or `failed` unless it was stopped.
class VideoLoader : public QThread {
  Q_OBJECT
 public:
  VideoLoader(DataService& data, QString statement, QString path, QObject* parent = nullptr);
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }

 signals:
  void position(int value);             // the ring's position
  void loaded(const QString& path);  // written: play it
  // Not delivered (also when the fetch failed): the window says why.
  void failed(const qzv::client::files::VideoFailure& failure);

 protected:
  void run() override;

 private:
  DataService& data_;
  QString statement_, path_;
  std::atomic<bool> stopped_{false};
};

// TNewThread: every 10 ms one step of the ring, until stopped.
class RingAnimation : public QThread {
  Q_OBJECT
 public:
  explicit RingAnimation(QObject* parent = nullptr) : QThread(parent) {}
  void stop() { stopped_ = true; }

 signals:
  void step();

 protected:
  void run() override;

 private:
  std::atomic<bool> stopped_{false};
};

}  // namespace qzv::client::files
