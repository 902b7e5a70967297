#pragma once
// The new-version procedure: fetches the current program and replaces this
// one. For now it only ends the client (the download comes with the help
// and documents tab).

class QWidget;

namespace qzv::client {

// Closes `mainWindow` once the running event handler has returned, so the
// client ends through its normal close.
void startNewVersion(QWidget* mainWindow);

}  // namespace qzv::client
