#include "client/files/video_loader.h"

#include <QFileInfo>

#include "client/data/data_error.h"
#include "client/files/file_transfer.h"

namespace qzv::client::files {

VideoLoader::VideoLoader(DataService& data, QString statement, QString path, QObject* parent)
    : QThread(parent), data_(data), statement_(std::move(statement)), path_(std::move(path)) {
  setObjectName(QStringLiteral("TLoadFileThread"));
}

void VideoLoader::run() {
  emit position(5);
  try {
    OpenOptions o;
    o.fileTransfer = true;
    const ResultSet rs = data_.open(statement_, std::nullopt, QStringLiteral("Q"), o);
    if (stopped_) return;
    const int err = rs.columnIndex("Err"), msg = rs.columnIndex("ErrorMessage"), blob = rs.columnIndex("Data");
    if (rs.rows.empty() || err < 0) return;
    const Row& row = rs.rows.front();
    const Value& code = row[static_cast<size_t>(err)];
    if (!code.isNull() && code.type() == ValueType::Integer && code.asInteger() != 0) {
      emit failed(msg >= 0 && row[static_cast<size_t>(msg)].type() == ValueType::Text
                      ? QString::fromStdString(row[static_cast<size_t>(msg)].asText())
                      : QString());
      return;
    }
    if (blob < 0 || row[static_cast<size_t>(blob)].type() != ValueType::Blob) return;
    const std::string& bytes = row[static_cast<size_t>(blob)].asBlob();
    const QFileInfo target(path_);
    writeFile(target.absolutePath(), target.fileName(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!stopped_) emit loaded(path_);
  } catch (const std::exception&) {
    // The viewer's fetch ends without a message: the window keeps its
    // waiting caption until the student closes it.
  }
}

void RingAnimation::run() {
  while (!stopped_) {
    msleep(10);
    if (!stopped_) emit step();
  }
}

}  // namespace qzv::client::files
