#pragma once
// What happens to what a student typed in a window before the window goes
// away: one rule for every window that holds typing (the research forms,
// the profile editor, the password windows), and one way the main window
// asks them.
//
// A form is posted as the student who typed it while that student's
// session lives; a refused post is shown and, when someone is at the
// keyboard, the student chooses to go back to the window or to discard.
// Passwords and codes are never sent without the student's own OK: they
// are asked about or dropped.

#include <functional>

#include <QString>

namespace qzv::client {

class Dialogs;
class Session;

namespace typing {

// Why the window goes away.
enum class Leaving {
  Window,          // its own close (close box, its close buttons)
  MainWindow,      // the main window's close button, or its close box
  RunLimit,        // the run limit's expiry box ends the run
  Signal,          // the program is asked to end from outside
  AnotherStudent,  // another student's sign-in starts; the window goes once it succeeds
};

// What the window holds.
enum class Held {
  Form,    // a form the student saves
  Secret,  // passwords and codes
};

enum class Step {
  Nothing,  // nothing typed
  Post,     // posted as the student who typed it
  Keep,     // stays as it is for now
  Ask,      // the student chooses: discard, or go back to the window
  Discard,  // dropped
};

// Someone is at the keyboard to answer a question.
bool someoneToAsk(Leaving why);

// Before the window goes away for `why`. `typed`: it holds typing not yet
// saved; `ownerSignedIn`: the student who typed it is the one signed in,
// with a verified password, now.
Step before(Held held, Leaving why, bool typed, bool ownerSignedIn);

// After a post was refused: Ask or Discard.
Step afterRefusal(Leaving why);

// The question asked before discarding (Yes discards, No goes back): the
// typing was refused, its student is no longer signed in, or it is a
// secret that is only sent with OK.
enum class Why { Refused, NotSignedIn, Secret };
QString discardQuestion(Why why, const QString& window);
inline const QString kQuestionCaption = QStringLiteral("Nội dung chưa lưu");

// `maSV` is the student of the record on screen, signed in with a
// verified password.
bool signedInAs(Session& S, const QString& maSV);

// What a window tells the rule about what it holds.
struct Holder {
  Held held = Held::Form;
  QString window;  // its caption, for the question
  std::function<bool()> typed;
  std::function<bool()> ownerSignedIn;
  // Posts as the student who typed it; false when refused. `tell`: a
  // refusal is shown (false: nobody is there, nothing may wait for a
  // click).
  std::function<bool(bool tell)> post;
  // Drops the typing: the window shows what is stored again.
  std::function<void()> discard;
};

// Deals with what `h` holds before its window goes away for `why`. False:
// the student chose to go back to the window (what would make it go away
// must not go on).
bool settle(Dialogs& dialogs, Leaving why, const Holder& h);

// The one way the main window asks a window that holds typing.
class HoldsTyping {
 public:
  virtual ~HoldsTyping() = default;
  // Before the window goes away for `why` (for AnotherStudent: before the
  // sign-in starts; the window stays until it succeeds). False: the
  // student went back to the window, which is shown; the close or the
  // sign-in is called off.
  virtual bool postTypingBeforeLeaving(Leaving why) = 0;
  // The student whose window it is.
  virtual QString typingOwner() const = 0;
  // The window goes without dealing with its typing again (it was dealt
  // with, or dropped).
  virtual void dismiss() = 0;
};

}  // namespace typing
}  // namespace qzv::client
