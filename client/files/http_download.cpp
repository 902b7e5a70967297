/*
 * Downloads a URL into a newly created file by running a local event loop. The copy lambda drains
 * the reply on each readyRead and once more after finish. The first failure met (write, network or
 * HTTP status) is kept; the partial file is then removed and the failure raised as DataError.
 */
#include "client/files/http_download.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "client/data/data_error.h"

namespace qzv::client::files {

qint64 BytesToRead(const QByteArray& contentLength) {
  bool ok = false;
  const qint64 n = contentLength.trimmed().toLongLong(&ok);
  // A negative, zero or unparsable length counts as 0, which turns percentage reporting off.
  return ok && n > 0 ? n : 0;
}

void DownloadFile(const QUrl& url, const QString& path, const std::function<void(const QString&)>& caption) {
  QFile file(path);
  // NewOnly makes an existing file an error; it is never overwritten.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw DataError(path + QStringLiteral(": ") + file.errorString());

  QNetworkAccessManager net;  // no cache: always fetched from the server
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setHeader(QNetworkRequest::UserAgentHeader, url.toString());
  QNetworkReply* reply = net.get(request);

  QEventLoop loop;
  qint64 total = 0;
  QString failure;
  auto copy = [&] {
    const qint64 announced = BytesToRead(reply->rawHeader("Content-Length"));
    char buf[1024];
    for (;;) {
      const qint64 n = reply->read(buf, sizeof buf);
      if (n <= 0) break;
      if (file.write(buf, n) != n) {
        failure = path + QStringLiteral(": ") + file.errorString();
        reply->abort();
        return;
      }
      total += n;
      // The percentage is of the announced length: 512 of 2048 bytes gives "25%".
      if (announced > 0 && caption) caption(QString::number(total * 100 / announced) + QLatin1Char('%'));
    }
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, copy);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply already finished skips the loop; the copy() that follows takes whatever readyRead did
  // not read.
  if (!reply->isFinished()) loop.exec();
  if (failure.isEmpty()) copy();
  if (failure.isEmpty() && reply->error() != QNetworkReply::NoError) failure = reply->errorString();
  if (failure.isEmpty()) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The status is checked only after a network success, so an error page that was saved still
    // fails with its HTTP code.
    if (status >= 400) failure = url.toString() + QStringLiteral(": HTTP ") + QString::number(status);
  }
  reply->deleteLater();
  file.close();
  if (!failure.isEmpty()) {
    file.remove();
    throw DataError(failure);
  }
}

}  // namespace qzv::client::files
