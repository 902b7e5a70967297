// What happens to typing before its window goes away, for every reason a
// window goes; the question and the order of post, ask and discard; where
// a window opens on a smaller screen.
#include <gtest/gtest.h>

#include "client/app/seams_doubles.h"
#include "client/app/typing.h"
#include "client/app/window_fit.h"
#include "qt_print.h"

using namespace qzv::client;
using namespace qzv::client::typing;

namespace {

// before maps what a window holds, why it goes, whether anything was typed and whether its owner
// is still signed in to one step, covering the five reasons listed for forms.
TEST(Typing, TheStepForEveryReasonAWindowGoes) {
  using L = Leaving;
  using H = Held;
  using S = Step;
  // One row: the holder kind, the reason, the two flags and the expected step.
  struct Case {
    H held;
    L why;
    bool typed, ownerSignedIn;
    S step;
  } cases[] = {
      // A form: posted as its student wherever the window goes.
      {H::Form, L::Window, true, true, S::Post},
      {H::Form, L::MainWindow, true, true, S::Post},
      {H::Form, L::AnotherStudent, true, true, S::Post},
      {H::Form, L::RunLimit, true, true, S::Post},
      {H::Form, L::Signal, true, true, S::Post},
      // Its student no longer signed in: asked if someone is there, else dropped.
      {H::Form, L::Window, true, false, S::Ask},
      {H::Form, L::MainWindow, true, false, S::Ask},
      {H::Form, L::AnotherStudent, true, false, S::Ask},
      {H::Form, L::RunLimit, true, false, S::Discard},
      {H::Form, L::Signal, true, false, S::Discard},
      // Secrets are never sent: the student's own Cancel drops them, the
      // main window's close asks, another student's sign-in keeps them
      // until it succeeds, the end of the program drops them.
      {H::Secret, L::Window, true, true, S::Discard},
      {H::Secret, L::MainWindow, true, true, S::Ask},
      {H::Secret, L::AnotherStudent, true, true, S::Keep},
      {H::Secret, L::RunLimit, true, true, S::Discard},
      {H::Secret, L::Signal, true, false, S::Discard},
      // Nothing typed: nothing to do.
      {H::Form, L::MainWindow, false, true, S::Nothing},
      {H::Form, L::Signal, false, false, S::Nothing},
      {H::Secret, L::MainWindow, false, true, S::Nothing},
  };
  // The casts print the enum values as numbers, so a failure names its row.
  for (const Case& c : cases)
    EXPECT_EQ(before(c.held, c.why, c.typed, c.ownerSignedIn), c.step)
        << static_cast<int>(c.held) << " " << static_cast<int>(c.why) << " " << c.typed << c.ownerSignedIn;
  // afterRefusal gives the step when a post is refused: the three reasons with a student at the
  // window ask, while the run limit and a signal discard without asking.
  for (L why : {L::Window, L::MainWindow, L::AnotherStudent}) EXPECT_EQ(afterRefusal(why), S::Ask);
  for (L why : {L::RunLimit, L::Signal}) EXPECT_EQ(afterRefusal(why), S::Discard);
}

// A holder that records what the rule did with it.
struct Recorder {
  // The callbacks read these flags at each call, so a case can set them after building the holder.
  // done logs each post and discard in order.
  bool typed = true, signedIn = true, postOk = true;
  QStringList done;
  // The callbacks capture this, so the Recorder must outlive the Holder it returns.
  Holder holder(Held held = Held::Form) {
    Holder h;
    h.held = held;
    h.window = QStringLiteral("Nghiên cứu");
    h.typed = [this] { return typed; };
    h.ownerSignedIn = [this] { return signedIn; };
    // As the cases show, tell is true for Window, MainWindow and AnotherStudent and false at the
    // run limit or on a signal. The return value tells settle whether the post was accepted.
    h.post = [this](bool tell) {
      done << (tell ? QStringLiteral("post, telling") : QStringLiteral("post, silent"));
      return postOk;
    };
    h.discard = [this] { done << QStringLiteral("discard"); };
    return h;
  }
};

// settle returns whether the window may go. If the owner is signed in it posts first, and on
// refusal afterRefusal chooses between asking and discarding at once; with a question, No keeps
// the window and Yes discards. A signed-out owner leads to a question before anything is sent.
TEST(Typing, SettlePostsAsksAndDiscardsInOrder) {
  const QString refused = QStringLiteral(
      "Nội dung vừa nhập trong cửa sổ \"Nghiên cứu\" chưa được lưu.\rBỏ nội dung này? Chọn \"Không\" để quay lại "
      "cửa sổ.");
  struct Case {
    const char* what;
    Leaving why;
    bool signedIn, postOk;
    std::optional<bool> answer;  // Yes: discard
    bool go;
    QStringList done;
    QString asked;
  } cases[] = {
      {"posted", Leaving::MainWindow, true, true, {}, true, {"post, telling"}, {}},
      {"refused, the student goes back", Leaving::Window, true, false, false, false, {"post, telling"}, refused},
      {"refused, the student discards", Leaving::AnotherStudent, true, false, true, true, {"post, telling", "discard"},
       refused},
      {"refused at the run limit: dropped unasked", Leaving::RunLimit, true, false, {}, true,
       {"post, silent", "discard"}, {}},
      {"posted on a signal, nothing shown", Leaving::Signal, true, true, {}, true, {"post, silent"}, {}},
      {"signed out: asked before anything is sent", Leaving::MainWindow, false, true, true, true, {"discard"},
       QStringLiteral("Nội dung vừa nhập trong cửa sổ \"Nghiên cứu\" chưa được lưu: sinh viên đã nhập nội dung này "
                      "không còn đăng nhập.\rBỏ nội dung này? Chọn \"Không\" để quay lại cửa sổ.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialogs dialogs;
    // Only cases that expect a question script an answer. An unexpected question would throw, and
    // allAnswersUsed shows that an expected one was asked.
    if (c.answer) dialogs.answerQuestion(*c.answer);
    Recorder r;
    r.signedIn = c.signedIn;
    r.postOk = c.postOk;
    EXPECT_EQ(settle(dialogs, c.why, r.holder()), c.go);
    EXPECT_EQ(r.done, c.done);
    // At most one question per case, and its text names the holder's window.
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Question), c.asked.isEmpty() ? QStringList() : QStringList{c.asked});
    EXPECT_TRUE(dialogs.allAnswersUsed());
  }
}

// At the main window the student is asked, and No keeps the window with nothing done. Another
// student's sign-in keeps the secret and lets the window go, and a signal discards it, so done
// ends with that single discard.
TEST(Typing, SecretsAreAskedAboutOrDroppedNeverPosted) {
  ScriptedDialogs dialogs;
  Recorder r;
  dialogs.answerQuestion(false);
  EXPECT_FALSE(settle(dialogs, Leaving::MainWindow, r.holder(Held::Secret)));
  EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Question),
            QStringList{QStringLiteral("Cửa sổ \"Nghiên cứu\" có nội dung đang nhập, chưa gửi (chỉ gửi khi bấm OK).\r"
                                       "Bỏ nội dung này? Chọn \"Không\" để quay lại cửa sổ.")});
  EXPECT_TRUE(settle(dialogs, Leaving::AnotherStudent, r.holder(Held::Secret)));
  EXPECT_TRUE(settle(dialogs, Leaving::Signal, r.holder(Held::Secret)));
  EXPECT_EQ(r.done, QStringList{"discard"});
}

// fittedGeometry shrinks the preferred size until size plus frame fits, then centres the framed
// window in the available area. For example, 1200×800 in 1366×728 gets height 728−32−4=692,
// x=(1366−1208)/2+4=83 and y=32.
TEST(WindowFit, AWindowOpensInsideTheFreeAreaOfTheScreen) {
  const QMargins frame(4, 32, 4, 4);
  struct Case {
    const char* what;
    QSize preferred;
    QRect available;
    QRect expected;
  } cases[] = {
      {"too tall for 1366×768 with a panel", {1200, 800}, {0, 0, 1366, 728}, {83, 32, 1200, 692}},
      {"fits 1920×1080 as it is", {1200, 800}, {0, 0, 1920, 1040}, {360, 134, 1200, 800}},
      {"too wide and too tall", {2000, 900}, {0, 0, 1366, 704}, {4, 32, 1358, 668}},
      {"a panel on the left", {1065, 740}, {64, 0, 1302, 768}, {182, 32, 1065, 732}},
      {"a second screen to the right", {400, 300}, {1366, 0, 1920, 1080}, {2126, 404, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect r = fittedGeometry(c.preferred, c.available, frame);
    EXPECT_EQ(r, c.expected);
    // Whatever the size, the framed window must lie wholly inside the available area.
    EXPECT_TRUE(c.available.contains(r.marginsAdded(frame)));
  }
}

}  // namespace
