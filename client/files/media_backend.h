#pragma once
// Which Qt Multimedia back end plays the guidance videos, and whether it
// can. Qt picks its back end once per process, when the first multimedia
// object is made, and its GStreamer back end crashes while making a player
// when GStreamer's own plug-ins are missing: so the choice is made before
// any multimedia object exists and checked before a player is made.

#include <QString>
#include <QStringList>

namespace qzv::client::files {

// The back end asked for unless the operator set QT_MEDIA_BACKEND: FFmpeg
// ships with Qt Multimedia and needs no plug-ins of the desktop.
inline constexpr char kPreferredMediaBackend[] = "ffmpeg";

// Sets QT_MEDIA_BACKEND when unset or empty. Call before the first multimedia object.
void preferMediaBackend();

// The GStreamer elements a player of Qt's GStreamer back end is built from.
QStringList gstreamerPlayerElements();
// Those of `wanted` GStreamer does not have; every one when GStreamer itself
// cannot be loaded or started.
QStringList missingGStreamerElements(const QStringList& wanted = gstreamerPlayerElements());

// Empty when Qt Multimedia's back end `name` loads; otherwise why not.
// Without one, Qt cannot even make a video widget (it aborts the program).
QString mediaBackendLoadProblem(const QString& name);

// Empty when a player may be made; otherwise the student's message. The
// chosen back end must load, and GStreamer's must have its elements (codec
// trouble shows later, in the player's errors). Kept for the process.
QString mediaProblem();

// The student's messages.
inline const QString kNoMediaBackend =
    QStringLiteral("Không phát được video: máy này chưa có bộ phát video (Qt Multimedia).");
QString missingPlugInsMessage(const QStringList& missing);
QString playbackErrorMessage(const QString& reason);

}  // namespace qzv::client::files
