#pragma once
// Which Qt Multimedia back end plays the guidance videos, and whether it
// can. Qt picks its back end once per process, when the first multimedia
// object is made, and its GStreamer back end crashes while making a player
// when GStreamer's own plug-ins are missing: so the choice is made before
// any multimedia object exists and checked before a player is made.

#include <functional>

#include <QString>
#include <QStringList>

namespace qzv::client::files {

// The back ends tried, in order, unless the operator set QT_MEDIA_BACKEND:
// FFmpeg ships with Qt Multimedia and needs no plug-ins of the desktop;
// GStreamer plays with the desktop's own plug-ins when FFmpeg's libraries
// are missing.
inline constexpr char kFFmpegBackend[] = "ffmpeg";
inline constexpr char kGStreamerBackend[] = "gstreamer";

// The back end to ask Qt for, or why none can play.
struct MediaChoice {
  QString backend;  // empty when none
  QString problem;  // empty when `backend` may make a player
  bool operator==(const MediaChoice&) const = default;
};
// `chosen`: the operator's QT_MEDIA_BACKEND (empty: unset), the only one
// tried then. `loadProblem(name)`: empty when Qt's plug-in of that back end
// loads. `missingElements()`: the GStreamer elements a player needs and
// GStreamer lacks. The student's message names the nearest fix: GStreamer's
// missing plug-ins when its Qt plug-in loads, otherwise no player at all.
MediaChoice chooseMediaBackend(const QString& chosen, const std::function<QString(const QString&)>& loadProblem,
                               const std::function<QStringList()>& missingElements);

// The GStreamer elements a player of Qt's GStreamer back end is built from.
QStringList gstreamerPlayerElements();
// Those of `wanted` GStreamer does not have; every one when GStreamer itself
// cannot be loaded or started.
QStringList missingGStreamerElements(const QStringList& wanted = gstreamerPlayerElements());

// Empty when Qt Multimedia's back end `name` loads; otherwise why not.
// Without one, Qt cannot even make a video widget (it aborts the program).
QString mediaBackendLoadProblem(const QString& name);

// Empty when a player may be made; otherwise the student's message. Chooses
// the back end on its first call (setting QT_MEDIA_BACKEND, which Qt reads
// when the first multimedia object is made) and keeps the answer for the
// process; codec trouble shows later, in the player's errors.
QString mediaProblem();

// The student's messages.
inline const QString kNoMediaBackend =
    QStringLiteral("Không phát được video: máy này chưa có bộ phát video (Qt Multimedia).");
QString missingPlugInsMessage(const QStringList& missing);
QString playbackErrorMessage(const QString& reason);

}  // namespace qzv::client::files
