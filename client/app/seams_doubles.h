#pragma once
// Test doubles of the seams: dialogs with scripted answers that record
// everything shown, a shell that records what it was asked to open, and a
// clock that the test sets and advances by hand.

#include <deque>
#include <map>
#include <stdexcept>
#include <vector>

#include <QStringList>

#include "client/app/seams.h"

namespace qzv::client {

// Raised when a window asks something no answer was scripted for: a test
// that meets it has found an unexpected question.
class UnscriptedDialog : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ScriptedDialogs : public Dialogs {
 public:
  enum class Kind { Message, SystemMessage, ErrorBox, InputBox, Question, OpenFile, SaveFile };
  struct Shown {
    Kind kind;
    QString caption;
    QString text;     // message, prompt or question; the filter for file choosers
    QString initial;  // input box's initial text; the chooser's folder or name
  };

  // Next answers, used in order, one queue per kind of question.
  void answerInput(std::optional<QString> text) { inputs_.push_back(std::move(text)); }
  void answerQuestion(bool yes) { questions_.push_back(yes); }
  void answerOpenFile(std::optional<QString> path) { openFiles_.push_back(std::move(path)); }
  void answerSaveFile(std::optional<QString> path) { saveFiles_.push_back(std::move(path)); }
  // Runs while a message is shown (modal windows block; tests may act then).
  void onMessage(std::function<void(const QString&)> fn) { onMessage_ = std::move(fn); }

  const std::vector<Shown>& shown() const { return shown_; }
  // Texts of one kind, in order.
  QStringList texts(Kind kind) const;
  QStringList messages() const { return texts(Kind::Message); }
  // All answers scripted were used.
  bool allAnswersUsed() const;
  void clear();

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
  std::vector<Shown> shown_;
  std::deque<std::optional<QString>> inputs_;
  std::deque<bool> questions_;
  std::deque<std::optional<QString>> openFiles_;
  std::deque<std::optional<QString>> saveFiles_;
  std::function<void(const QString&)> onMessage_;
};

class RecordingShell : public Shell {
 public:
  bool open(const QString& fileOrUrl) override {
    opened_ << fileOrUrl;
    return result_;
  }
  const QStringList& opened() const { return opened_; }
  void setResult(bool ok) { result_ = ok; }

 private:
  QStringList opened_;
  bool result_ = true;
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(QDateTime now = QDateTime(QDate(2023, 7, 15), QTime(8, 0))) : now_(std::move(now)) {}

  QDateTime now() const override { return now_; }
  void setNow(const QDateTime& t) { now_ = t; }

  TimerId startTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
  void stopTimer(TimerId id) override;

  // Moves the time forward, running every tick that falls due on the way,
  // in time order (a timer due several times ticks several times).
  void advance(std::chrono::milliseconds by);
  // Runs one timer's tick now, as if its interval had passed.
  void fire(TimerId id);
  bool isRunning(TimerId id) const { return timers_.count(id) > 0; }
  int runningTimers() const { return static_cast<int>(timers_.size()); }
  std::chrono::milliseconds interval(TimerId id) const;

 private:
  struct Timer {
    std::chrono::milliseconds interval;
    std::function<void()> tick;
    QDateTime due;
  };
  QDateTime now_;
  std::map<TimerId, Timer> timers_;
  TimerId next_ = 1;
};

}  // namespace qzv::client
