#pragma once
// The plain web download (the new program version): streams the answer of
// a URL into a new file, 1024 bytes at a time, with the whole percentage
// received so far reported when the server announces a length.

#include <functional>

#include <QString>
#include <QUrl>

namespace qzv::client::files {

// Content-Length of a header value: 0 when absent or not a number.
qint64 BytesToRead(const QByteArray& contentLength);

// Blocks (running a local event loop) until the download ends. `caption`
// gets "37%"-style texts. The file must not exist yet (create-new). Raises
// DataError with the system's or the network's reason; a partial file is
// removed.
void DownloadFile(const QUrl& url, const QString& path, const std::function<void(const QString&)>& caption);

}  // namespace qzv::client::files
