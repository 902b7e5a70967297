#pragma once
// Fixed texts and small rules of the main window's run.

#include <QDateTime>
#include <QString>

#include "client/data/grpc_data_service.h"

namespace qzv::client {

// Where the client connects: the server's own machine (host name equal,
// case-sensitive) uses the loopback address, every other one the fixed
// address; the port is fixed.
ConnectionSettings serverConnection(const QString& hostName);

// The four-line notice when the server cannot be reached or registered:
// at creation with the telephone line, while showing without it.
QString connectNoticeAtCreate();
QString connectNoticeAtShow();

QString mainWindowCaption(const QString& hostName);

// The expiry box's text for a run limit of `minutes`.
QString expiryText(int minutes);

// A registration window is open when start <= now <= end (both ends
// included); a window with a missing end is closed.
bool windowOpen(const QDateTime& start, const QDateTime& end, const QDateTime& now);

// A text with lines separated by carriage returns (alone or before a line
// feed) in the form Qt's labels break lines at: they would show a lone
// carriage return as a blank.
QString screenLines(const QString& text);

// The local setting that puts the computer into library lookup mode.
inline const QString kLibraryTerminal = QStringLiteral("111");

}  // namespace qzv::client
