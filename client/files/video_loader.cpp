/*
 * Fetches a guidance video on a worker thread, writes it to disk and turns each way the fetch can
 * end into the caption and message the player window shows. A second thread only ticks the
 * progress ring. Results leave both threads only through signals, and once the stop flag is set
 * nothing more is emitted.
 */
#include "client/files/video_loader.h"

#include <QFileInfo>

#include "client/data/data_error.h"
#include "client/files/file_transfer.h"

namespace qzv::client::files {

// A refusal with text "X" gives caption "X" and message kVideoUnavailable, a newline, then "X". A
// refusal with no text falls back to kVideoUnavailable and kVideoNotHeld.
VideoFailure videoFailure(VideoFetchEnd end, const QString& text) {
  switch (end) {
    case VideoFetchEnd::Refused:
      return {text.isEmpty() ? kVideoUnavailable : text,
              kVideoUnavailable + QLatin1Char('\n') + (text.isEmpty() ? kVideoNotHeld : text)};
    case VideoFetchEnd::NotHeld:
      return {kVideoUnavailable, kVideoUnavailable + QLatin1Char('\n') + kVideoNotHeld};
    case VideoFetchEnd::Failed:
      break;
  }
  // Failed lands here: with no error text the message is the single kVideoUnavailable line, with
  // no second line.
  return {kVideoUnavailable, text.isEmpty() ? kVideoUnavailable : kVideoUnavailable + QLatin1Char('\n') + text};
}

VideoLoader::VideoLoader(DataService& data, QString statement, QString path, QObject* parent)
    : QThread(parent), data_(data), statement_(std::move(statement)), path_(std::move(path)) {
  setObjectName(QStringLiteral("TLoadFileThread"));
}

void VideoLoader::run() {
  // The ring moves to 5 before the statement is sent, so progress shows while the server answers.
  emit position(5);
  // After stop() no failure is reported. fail returns void, so each `return fail(...)` below ends
  // run() in one statement.
  const auto fail = [this](VideoFetchEnd end, const QString& text = QString()) {
    if (!stopped_) emit failed(videoFailure(end, text));
  };
  try {
    OpenOptions o;
    o.fileTransfer = true;
    const ResultSet rs = data_.open(statement_, std::nullopt, QStringLiteral("Q"), o);
    // A stop during the blocking open drops the result here, before anything is written.
    if (stopped_) return;
    // A missing column gives a negative index, and each index is checked before it is used.
    const int err = rs.columnIndex("Err"), msg = rs.columnIndex("ErrorMessage"), blob = rs.columnIndex("Data");
    if (rs.rows.empty() || err < 0) return fail(VideoFetchEnd::NotHeld);
    const Row& row = rs.rows.front();
    const Value& code = row[static_cast<size_t>(err)];
    // Only a non-null integer Err other than 0 is a refusal. A null or non-integer Err goes on to
    // the file check. ErrorMessage is passed on only when it is text.
    if (!code.isNull() && code.type() == ValueType::Integer && code.asInteger() != 0)
      return fail(VideoFetchEnd::Refused, msg >= 0 && row[static_cast<size_t>(msg)].type() == ValueType::Text
                                              ? QString::fromStdString(row[static_cast<size_t>(msg)].asText())
                                              : QString());
    // An empty file is never written: it would be replayed as the video.
    if (blob < 0 || row[static_cast<size_t>(blob)].type() != ValueType::Blob ||
        row[static_cast<size_t>(blob)].asBlob().empty())
      return fail(VideoFetchEnd::NotHeld);
    const std::string& bytes = row[static_cast<size_t>(blob)].asBlob();
    const QFileInfo target(path_);
    // If writing throws a std::exception, the catch below reports it as Failed.
    writeFile(target.absolutePath(), target.fileName(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // A stop that lands after the write leaves the file on disk but emits nothing.
    if (!stopped_) emit loaded(path_);
  } catch (const std::exception& e) {
    fail(VideoFetchEnd::Failed, QString::fromUtf8(e.what()));
  }
}

void RingAnimation::run() {
  // The flag is checked again after each 10 ms sleep, so no step is emitted once stop() has landed
  // during the wait.
  while (!stopped_) {
    msleep(10);
    if (!stopped_) emit step();
  }
}

}  // namespace qzv::client::files
