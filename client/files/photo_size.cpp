#include "client/files/photo_size.h"

#include <algorithm>

namespace qzv::client::files {

QSize photoUploadSize(QSize picture, QSize box) {
  if (picture.isEmpty() || (picture.width() <= box.width() && picture.height() <= box.height())) return picture;
  QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
  // A very long, thin picture keeps at least one pixel across.
  return fitted.expandedTo(QSize(1, 1));
}

}  // namespace qzv::client::files
