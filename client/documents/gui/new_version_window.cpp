#include "client/documents/gui/new_version_window.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>

#include "client/app/gui/TFDangKy.h"
#include "client/app/session.h"
#include "client/build_settings.h"
#include "client/documents/new_version.h"
#include "client/files/file_transfer.h"
#include "client/files/http_download.h"

namespace qzv::client {

void startNewVersion(TFDangKy& w) {
  Session& S = w.S;
  docs::NewVersion nv;
  nv.folder = files::workingFolder();
  nv.expectedSha256 = S.NewVersionSHA256;
  nv.url = QUrl(QString::fromUtf8(build::kWebSite) + docs::kNewVersionPath);
  nv.download = [&w](const QUrl& url, const QString& path) {
    files::DownloadFile(url, path, [&w](const QString& caption) { w.setWindowTitle(caption); });
  };
  nv.markReload = [&S] { Write_Registry_Key(S.settings, QStringLiteral("ReLoadSinhVien"), QStringLiteral("111")); };
  // The deployment's installer or launcher of that name, run by itself (it
  // was checked above); it needs no window of ours.
  nv.start = [](const QString& path) {
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
  };
  nv.run(S.dialogs);
  // The client ends in every case, once the running handler has returned.
  QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace qzv::client
