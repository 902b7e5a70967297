#pragma once
// Sending the student's photo: a picture larger than the printed size is
// scaled down to it and sent as JPEG; a smaller one goes as the file holds
// it. The server's size limit is unchanged.

#include <optional>

#include <QByteArray>
#include <QString>

#include "client/app/seams.h"
#include "client/data/remote_dataset.h"

namespace qzv::client::files {

// The bytes to send for the picture in `path`: nullopt when it cannot be
// read as a picture (the caller says so).
std::optional<QByteArray> photoUploadBytes(const QString& path);

// Reads, scales when needed and sends the photo as upload kind 1. A file
// that is no picture is reported as `notAPicture`. Answers whether the
// server stored it.
bool uploadPhoto(RemoteDataset& Q, Dialogs& dialogs, const QString& maSV, const QString& path,
                 const QString& notAPicture);

}  // namespace qzv::client::files
