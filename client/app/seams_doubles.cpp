/*
 * ScriptedDialogs records every call in shown_ and answers from one FIFO queue per kind of
 * question, throwing UnscriptedDialog when that queue is empty. Messages, system messages and
 * error boxes take no answer, and only message runs the onMessage hook. FakeClock keeps its timers
 * in a map ordered by id, each with a due time. No tick runs by itself: only fire and advance run
 * them.
 */
#include "client/app/seams_doubles.h"

#include <algorithm>

namespace qzv::client {

namespace {
template <typename T>
T take(std::deque<T>& q, const char* what, const QString& text) {
  // The exception names the kind and the prompt, caption or text, so a failing test shows which
  // question was not scripted.
  if (q.empty())
    throw UnscriptedDialog(std::string("ScriptedDialogs: no answer scripted for ") + what + " '" +
                           text.toStdString() + "'");
  T v = std::move(q.front());
  q.pop_front();
  return v;
}
}  // namespace

// The result keeps show order; it is empty when no call of that kind was made.
QStringList ScriptedDialogs::texts(Kind kind) const {
  QStringList out;
  for (const auto& s : shown_)
    if (s.kind == kind) out << s.text;
  return out;
}

bool ScriptedDialogs::allAnswersUsed() const {
  // Checks only the answer queues; what was shown does not count.
  return inputs_.empty() && questions_.empty() && openFiles_.empty() && saveFiles_.empty();
}

void ScriptedDialogs::clear() {
  // Scripted answers are dropped too; the onMessage hook stays set.
  shown_.clear();
  inputs_.clear();
  questions_.clear();
  openFiles_.clear();
  saveFiles_.clear();
}

void ScriptedDialogs::message(const QString& text) {
  shown_.push_back({Kind::Message, {}, text, {}});
  if (onMessage_) onMessage_(text);
}

void ScriptedDialogs::systemMessage(const QString& caption, const QString& text) {
  shown_.push_back({Kind::SystemMessage, caption, text, {}});
}

void ScriptedDialogs::errorBox(const QString& caption, const QString& text) {
  shown_.push_back({Kind::ErrorBox, caption, text, {}});
}

std::optional<QString> ScriptedDialogs::inputBox(const QString& caption, const QString& prompt,
                                                 const QString& initial) {
  // The call is recorded before the answer is taken, so shown() lists even the question that
  // threw.
  shown_.push_back({Kind::InputBox, caption, prompt, initial});
  return take(inputs_, "input box", prompt);
}

bool ScriptedDialogs::question(const QString& caption, const QString& text) {
  shown_.push_back({Kind::Question, caption, text, {}});
  return take(questions_, "question", text);
}

std::optional<QString> ScriptedDialogs::openFile(const QString& caption, const QString& filter,
                                                 const QString& directory) {
  shown_.push_back({Kind::OpenFile, caption, filter, directory});
  return take(openFiles_, "open-file dialog", caption);
}

std::optional<QString> ScriptedDialogs::saveFile(const QString& caption, const QString& filter,
                                                 const QString& suggestedName) {
  shown_.push_back({Kind::SaveFile, caption, filter, suggestedName});
  return take(saveFiles_, "save-file dialog", caption);
}

Clock::TimerId FakeClock::startTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
  // Ids start at 1 and only grow, so a stopped id is never handed out again.
  const TimerId id = next_++;
  // The first tick falls due one interval after the clock's current time.
  timers_[id] = Timer{interval, std::move(tick), now_.addMSecs(interval.count())};
  return id;
}

void FakeClock::stopTimer(TimerId id) { timers_.erase(id); }

std::chrono::milliseconds FakeClock::interval(TimerId id) const {
  auto it = timers_.find(id);
  // An unknown id reports 0, the same as a timer started with a zero interval.
  return it == timers_.end() ? std::chrono::milliseconds(0) : it->second.interval;
}

void FakeClock::fire(TimerId id) {
  auto it = timers_.find(id);
  // Neither the clock nor the timer's due time moves, so a later advance still ticks it at its
  // scheduled time.
  if (it == timers_.end()) return;
  auto tick = it->second.tick;  // the tick may stop or restart its own timer
  tick();
}

void FakeClock::advance(std::chrono::milliseconds by) {
  // Example: a 1000 ms timer started at 08:00:00, then advance(2500): it ticks at 08:00:01 and
  // 08:00:02, and the clock ends at 08:00:02.5 with the next tick due at 08:00:03.
  const QDateTime end = now_.addMSecs(by.count());
  for (;;) {
    // The earliest due timer within the span; ties in start order.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    if (next == timers_.end()) break;
    // The clock stands at the due time while the tick runs, so now() inside the tick reads that
    // time.
    now_ = next->second.due;
    // A zero interval would never let time pass.
    next->second.due = now_.addMSecs(std::max<qint64>(1, next->second.interval.count()));
    // A copy, because the tick may stop its own timer and erase the map entry that holds the
    // function.
    auto tick = next->second.tick;
    tick();
  }
  // Reached even when no timer fell due, so the clock always lands exactly at the end of the span.
  now_ = end;
}

}  // namespace qzv::client
