/*
 * Implements Dialogs with Qt's modal boxes, input dialog and file choosers, all parented to and
 * centred on parent_, and Shell by handing a URL to QDesktopServices. message goes to the injected
 * message-window callback when one is set and otherwise falls back to an information box.
 * systemMessage and question pass their text through screenLines so carriage-return line breaks
 * show; message and errorBox show the text as given. Every message and question box is raised
 * stay-on-top; the input dialog and file choosers are not.
 */
#include "client/app/gui/widget_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "client/app/session_rules.h"

namespace qzv::client {

WidgetDialogs::WidgetDialogs(QWidget* parent, std::function<void(const QString&)> messageWindow)
    : parent_(parent), messageWindow_(std::move(messageWindow)) {}

void WidgetDialogs::message(const QString& text) {
  // When a callback is set, it alone shows the text and no box appears.
  if (messageWindow_) {
    messageWindow_(text);
    return;
  }
  // The fallback box has no caption argument, so the application's display name is used.
  QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent_);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

// Boxes stay on top: they may be asked for by a stay-on-top window (the
// password windows), which would otherwise hide them.
void WidgetDialogs::systemMessage(const QString& caption, const QString& text) {
  // Lines may be separated by a carriage return alone.
  QMessageBox box(QMessageBox::Information, caption, screenLines(text), QMessageBox::Ok, parent_);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

void WidgetDialogs::errorBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent_);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

std::optional<QString> WidgetDialogs::inputBox(const QString& caption, const QString& prompt,
                                               const QString& initial) {
  bool ok = false;
  // getText reports Cancel through ok. An accepted empty text still comes back as an empty string,
  // not nullopt.
  const QString text = QInputDialog::getText(parent_, caption, prompt, QLineEdit::Normal, initial, &ok);
  if (!ok) return std::nullopt;
  return text;
}

bool WidgetDialogs::question(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, screenLines(text), QMessageBox::Yes | QMessageBox::No, parent_);
  // No is the default button, so pressing Enter without choosing answers false.
  box.setDefaultButton(QMessageBox::No);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetDialogs::openFile(const QString& caption, const QString& filter,
                                               const QString& directory) {
  // Qt returns an empty path on Cancel, and that is the only case mapped to nullopt.
  const QString path = QFileDialog::getOpenFileName(parent_, caption, directory, filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> WidgetDialogs::saveFile(const QString& caption, const QString& filter,
                                               const QString& suggestedName) {
  const QString path = QFileDialog::getSaveFileName(parent_, caption, suggestedName, filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

QUrl shellUrl(const QString& fileOrUrl) {
  const QUrl url(fileOrUrl, QUrl::TolerantMode);
  // "C:" or a bare name would parse as a scheme; only real web schemes count.
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                        scheme == QLatin1String("mailto") || scheme == QLatin1String("file")))
    return url;
  // absoluteFilePath leaves an absolute path as it is; "notes.txt" becomes "<working
  // folder>/notes.txt".
  return QUrl::fromLocalFile(QDir::current().absoluteFilePath(fileOrUrl));
}

// Returns false when the desktop has no application for the URL or cannot launch it.
bool DesktopShell::open(const QString& fileOrUrl) { return QDesktopServices::openUrl(shellUrl(fileOrUrl)); }

}  // namespace qzv::client
