#pragma once
// The size a student's photo is sent at: the printed profile shows it at
// 4×6 cm, which at 300 dpi is 472×709 pixels. A phone picture is many times
// that; sent as it is it would be refused for its size.

#include <QSize>

namespace qzv::client::files {

inline constexpr QSize kPrintedPhotoPixels{472, 709};

// `picture` fitted inside the printed size, keeping its aspect; a picture
// that already fits (or is empty) keeps its size: it is never enlarged.
QSize photoUploadSize(QSize picture, QSize box = kPrintedPhotoPixels);

}  // namespace qzv::client::files
