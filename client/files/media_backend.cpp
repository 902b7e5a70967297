#include "client/files/media_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

namespace qzv::client::files {

void preferMediaBackend() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", kPreferredMediaBackend);
}

QStringList gstreamerPlayerElements() {
  return {QStringLiteral("uridecodebin"),  QStringLiteral("input-selector"), QStringLiteral("queue"),
          QStringLiteral("identity"),      QStringLiteral("videoconvert"),   QStringLiteral("videoscale"),
          QStringLiteral("audioconvert"),  QStringLiteral("audioresample"),  QStringLiteral("volume"),
          QStringLiteral("autoaudiosink")};
}

QStringList missingGStreamerElements(const QStringList& wanted) {
  // Looked up at run time: the client does not link GStreamer, Qt's back end
  // does when it is the one chosen.
  QLibrary gst(QStringLiteral("gstreamer-1.0"), 0);
  using InitCheck = int (*)(int*, char***, void**);
  using FactoryFind = void* (*)(const char*);
  using Unref = void (*)(void*);
  auto init = reinterpret_cast<InitCheck>(gst.resolve("gst_init_check"));
  auto find = reinterpret_cast<FactoryFind>(gst.resolve("gst_element_factory_find"));
  auto unref = reinterpret_cast<Unref>(gst.resolve("gst_object_unref"));
  if (!init || !find || !unref || !init(nullptr, nullptr, nullptr)) return wanted;
  QStringList missing;
  for (const QString& name : wanted) {
    void* factory = find(name.toUtf8().constData());
    if (factory)
      unref(factory);
    else
      missing << name;
  }
  return missing;
}

QString mediaBackendLoadProblem(const QString& name) {
  QString reason;
  for (const QString& dir : QCoreApplication::libraryPaths()) {
    const QDir folder(QDir(dir).filePath(QStringLiteral("multimedia")));
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
      QPluginLoader plugin(file.absoluteFilePath());
      const QJsonArray keys =
          plugin.metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
      bool named = false;
      for (const auto& key : keys) named = named || key.toString().compare(name, Qt::CaseInsensitive) == 0;
      if (!named) continue;
      // Loaded as Qt will load it: a missing library it needs shows here.
      if (plugin.load()) return {};
      reason = plugin.errorString();
    }
  }
  return reason.isEmpty() ? QStringLiteral("no plug-in") : reason;
}

QString missingPlugInsMessage(const QStringList& missing) {
  return QStringLiteral("Không phát được video: máy này thiếu phần bổ trợ GStreamer (") +
         missing.join(QStringLiteral(", ")) +
         QStringLiteral("). Hãy cài gstreamer1.0-plugins-base và gstreamer1.0-plugins-good.");
}

QString playbackErrorMessage(const QString& reason) {
  QString text = QStringLiteral("Không phát được video này (thiếu bộ giải mã hoặc file hỏng).");
  if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
  return text;
}

QString mediaProblem() {
  static const QString answer = [] {
    preferMediaBackend();
    const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
    if (!mediaBackendLoadProblem(backend).isEmpty()) return kNoMediaBackend;
    if (backend.compare(QStringLiteral("gstreamer"), Qt::CaseInsensitive) != 0) return QString();
    const QStringList missing = missingGStreamerElements();
    return missing.isEmpty() ? QString() : missingPlugInsMessage(missing);
  }();
  return answer;
}

}  // namespace qzv::client::files
