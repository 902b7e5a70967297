/*
 * Turns a picture file into the bytes sent as the student's photo. photoUploadBytes reads the file
 * once, decodes it with its orientation applied, and returns either the original bytes or a scaled
 * JPEG. uploadPhoto checks the file size first, then passes the bytes to uploadStudentBytes as
 * kind kPhoto.
 */
#include "client/files/gui/photo_upload.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "client/files/file_transfer.h"
#include "client/files/photo_size.h"

namespace qzv::client::files {

std::optional<QByteArray> photoUploadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray original = f.readAll();
  QBuffer buffer;
  buffer.setData(original);
  QImageReader reader(&buffer);
  // Phones store the picture sideways and say how to turn it.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const QSize target = photoUploadSize(image.size());
  // The untouched file is sent only when no scaling is needed and the reader applied no turn;
  // otherwise the bytes sent must match the picture as decoded.
  if (target == image.size() && !reader.transformation()) return original;
  QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  if (!scaled.convertToFormat(QImage::Format_RGB32).save(&out, "JPEG", 90)) return std::nullopt;
  return jpeg;
}

bool uploadPhoto(RemoteDataset& Q, Dialogs& dialogs, const QString& maSV, const QString& path,
                 const QString& notAPicture) {
  if (QFileInfo(path).size() > kMaxUploadRead) {
    dialogs.message(kFileTooLarge);
    return false;
  }
  const auto bytes = photoUploadBytes(path);
  if (!bytes) {
    dialogs.message(notAPicture);
    return false;
  }
  return uploadStudentBytes(Q, dialogs, maSV, kPhoto, *bytes);
}

}  // namespace qzv::client::files
