#pragma once
// The real seams on the desktop: Qt's standard boxes and file choosers, and
// the desktop's default applications.

#include <functional>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "client/app/seams.h"

namespace qzv::client {

class WidgetDialogs : public Dialogs {
 public:
  // `parent` owns the boxes (they centre on it); `messageWindow` shows the
  // program's own message window; without it a plain information box stands
  // in, captioned with the application's name.
  explicit WidgetDialogs(QWidget* parent = nullptr, std::function<void(const QString&)> messageWindow = {});

  void setParent(QWidget* parent) { parent_ = parent; }
  void setMessageWindow(std::function<void(const QString&)> fn) { messageWindow_ = std::move(fn); }

  void message(const QString& text) override;
  using Dialogs::message;
  void systemMessage(const QString& caption, const QString& text) override;
  void errorBox(const QString& caption, const QString& text) override;
  std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial) override;
  bool question(const QString& caption, const QString& text) override;
  std::optional<QString> openFile(const QString& caption, const QString& filter,
                                  const QString& directory = {}) override;
  std::optional<QString> saveFile(const QString& caption, const QString& filter,
                                  const QString& suggestedName = {}) override;

 private:
  QPointer<QWidget> parent_;
  std::function<void(const QString&)> messageWindow_;
};

class DesktopShell : public Shell {
 public:
  bool open(const QString& fileOrUrl) override;
};

// How DesktopShell reads what it is given: a web address stays one; anything
// else is a file, relative to the working folder.
QUrl shellUrl(const QString& fileOrUrl);

}  // namespace qzv::client
