#pragma once
// Where the client keeps its files on the student's computer: the user's
// XDG folders ($XDG_CACHE_HOME, $XDG_DOWNLOAD_DIR, ...), never the program's
// folder or a shared one. Settings go through QSettings (user scope), which
// already lands in $XDG_CONFIG_HOME.
#include <QString>

namespace qzv::client {

// The client's cache folder (~/.cache/qzv-client), made readable by the
// user only when it is created. Empty when it cannot be made.
QString cacheFolder();
// A file in the cache folder (the student's photo, unpacked documents).
QString cacheFile(const QString& name);
// The folder downloaded files are offered to be saved in (~/Downloads, or
// the home folder when the desktop names none).
QString downloadFolder();

}  // namespace qzv::client
