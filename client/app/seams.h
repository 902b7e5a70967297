#pragma once
// What touches the person or the platform goes through these seams, so that
// every window can be driven headless in tests: Dialogs (everything shown or
// asked), Shell (opening files and web addresses), Clock (the computer's
// date and the message-loop timers). Real forms live in client/app/gui and
// seams_system.h; test doubles in seams_doubles.h.

#include <chrono>
#include <functional>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>

namespace qzv::client {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The program's message window: modal, stay-on-top, the text as it is.
  virtual void message(const QString& text) = 0;
  // A standard system message box: caption, information icon, OK.
  virtual void systemMessage(const QString& caption, const QString& text) = 0;
  // The standard error box for an error no operation handled.
  virtual void errorBox(const QString& caption, const QString& text) = 0;
  // A modal input box; nullopt when cancelled.
  virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                          const QString& initial) = 0;
  // Yes/No; true for Yes.
  virtual bool question(const QString& caption, const QString& text) = 0;
  // File choosers; nullopt when cancelled. `filter` in Qt's form
  // ("Ảnh (*.jpg *.png);;Tất cả (*)").
  virtual std::optional<QString> openFile(const QString& caption, const QString& filter,
                                          const QString& directory = {}) = 0;
  virtual std::optional<QString> saveFile(const QString& caption, const QString& filter,
                                          const QString& suggestedName = {}) = 0;

  // The message window with a number prints it in decimal.
  void message(qint64 number) { message(QString::number(number)); }
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a local file (absolute or relative to the working folder) or a web
  // address with the desktop's default application; false when it could not.
  virtual bool open(const QString& fileOrUrl) = 0;
};

class Clock {
 public:
  using TimerId = int;
  virtual ~Clock() = default;

  // The computer's local date and time (the server's clock is asked of the
  // server).
  virtual QDateTime now() const = 0;
  QDate today() const { return now().date(); }
  // 1 = Monday ... 7 = Sunday.
  int weekday() const { return today().dayOfWeek(); }

  // A repeating message-loop timer: `tick` runs on the user-interface thread
  // every `interval` until stopped. Ticks never interrupt running work.
  virtual TimerId startTimer(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
  virtual void stopTimer(TimerId id) = 0;
};

}  // namespace qzv::client
