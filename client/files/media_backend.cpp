/*
 * Decides once per process which Qt Multimedia back end to use. mediaProblem runs
 * chooseMediaBackend with the environment's QT_MEDIA_BACKEND, the plug-in load check and the
 * GStreamer element check. It then exports the winning name so Qt picks it up. The checks are
 * passed in as functions, so chooseMediaBackend itself loads nothing.
 */
#include "client/files/media_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

namespace qzv::client::files {

MediaChoice chooseMediaBackend(const QString& chosen, const std::function<QString(const QString&)>& loadProblem,
                               const std::function<QStringList()>& missingElements) {
  const QStringList tried =
      chosen.isEmpty() ? QStringList{QString::fromLatin1(kFFmpegBackend), QString::fromLatin1(kGStreamerBackend)}
                       : QStringList{chosen};
  // With no back end loading, the answer is an empty back end with kNoMediaBackend. A GStreamer
  // that loads but lacks elements replaces this with the missing plug-ins message, which stays the
  // answer unless a later back end succeeds.
  MediaChoice none{{}, kNoMediaBackend};
  for (const QString& backend : tried) {
    if (!loadProblem(backend).isEmpty()) continue;
    // Any back end other than GStreamer is taken as soon as its plug-in loads.
    if (backend.compare(QLatin1String(kGStreamerBackend), Qt::CaseInsensitive) != 0) return {backend, {}};
    // GStreamer's own plug-ins are looked at before a player is made: Qt's
    // back end crashes without them.
    const QStringList missing = missingElements();
    if (missing.isEmpty()) return {backend, {}};
    none = {backend, missingPlugInsMessage(missing)};
  }
  return none;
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
  // A missing symbol or a failed gst_init_check reports every wanted element as missing.
  if (!init || !find || !unref || !init(nullptr, nullptr, nullptr)) return wanted;
  QStringList missing;
  for (const QString& name : wanted) {
    // Each factory found is released with gst_object_unref; only names without one are listed.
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
      // A plug-in counts when any of its metadata Keys equals the name, ignoring case.
      for (const auto& key : keys) named = named || key.toString().compare(name, Qt::CaseInsensitive) == 0;
      if (!named) continue;
      // Loaded as Qt will load it: a missing library it needs shows here.
      if (plugin.load()) return {};
      // A failed load keeps its error but the search goes on, so a later matching plug-in that
      // loads still wins; otherwise the last failure's reason is reported.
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
  // The static initializer runs once. The environment variable therefore reaches Qt only when this
  // runs before the first multimedia object, as the player window's constructor ensures.
  static const QString answer = [] {
    const MediaChoice choice = chooseMediaBackend(qEnvironmentVariable("QT_MEDIA_BACKEND"), mediaBackendLoadProblem,
                                                  [] { return missingGStreamerElements(); });
    // Qt is pointed at the back end that loads; none loading, it is left
    // alone (no multimedia object is made then).
    if (choice.problem.isEmpty()) qputenv("QT_MEDIA_BACKEND", choice.backend.toUtf8());
    return choice.problem;
  }();
  return answer;
}

}  // namespace qzv::client::files
