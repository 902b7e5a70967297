/*
 * Closes the main window through the event queue, so it shuts only after the current handler
 * returns.
 */
#include "client/documents/gui/new_version.h"

#include <QMetaObject>
#include <QWidget>

namespace qzv::client {

void startNewVersion(QWidget* mainWindow) {
  if (mainWindow) QMetaObject::invokeMethod(mainWindow, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace qzv::client
