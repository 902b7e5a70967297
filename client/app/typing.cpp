/*
 * Decides and carries out what happens to unsaved typing before a window goes. before turns the
 * kind of holding, the reason for leaving and two facts into a step. settle reads those facts from
 * a Holder's callbacks and tries a post. When the post is refused, settle falls back to
 * afterRefusal. It opens a question through Dialogs only when the step ends as Ask.
 */
#include "client/app/typing.h"

#include "client/app/seams.h"
#include "client/app/session.h"

namespace qzv::client::typing {

// RunLimit and Signal end the run with nobody at the keyboard, so those reasons never lead to a
// question.
bool someoneToAsk(Leaving why) { return why != Leaving::RunLimit && why != Leaving::Signal; }

Step before(Held held, Leaving why, bool typed, bool ownerSignedIn) {
  if (!typed) return Step::Nothing;
  // A secret never reaches the post branch: it is discarded, kept or asked about, whoever is
  // signed in.
  if (held == Held::Secret) {
    switch (why) {
      case Leaving::Window:  // its own Cancel or close: the student's choice
        return Step::Discard;
      case Leaving::MainWindow:
        return Step::Ask;
      case Leaving::AnotherStudent:  // dropped once the sign-in succeeds
        return Step::Keep;
      case Leaving::RunLimit:
      case Leaving::Signal:
        return Step::Discard;
    }
  }
  if (ownerSignedIn) return Step::Post;
  // Nobody may post it any more: the student decides if someone is there.
  return someoneToAsk(why) ? Step::Ask : Step::Discard;
}

Step afterRefusal(Leaving why) { return someoneToAsk(why) ? Step::Ask : Step::Discard; }

QString discardQuestion(Why why, const QString& window) {
  const QString name = QStringLiteral("\"") + window + QStringLiteral("\"");
  QString first;
  switch (why) {
    case Why::Refused:
      first = QStringLiteral("Nội dung vừa nhập trong cửa sổ ") + name + QStringLiteral(" chưa được lưu.");
      break;
    case Why::NotSignedIn:
      first = QStringLiteral("Nội dung vừa nhập trong cửa sổ ") + name +
              QStringLiteral(" chưa được lưu: sinh viên đã nhập nội dung này không còn đăng nhập.");
      break;
    case Why::Secret:
      first = QStringLiteral("Cửa sổ ") + name +
              QStringLiteral(" có nội dung đang nhập, chưa gửi (chỉ gửi khi bấm OK).");
      break;
  }
  return first + QLatin1Char('\r') +
         QStringLiteral("Bỏ nội dung này? Chọn \"Không\" để quay lại cửa sổ.");
}

bool signedInAs(Session& S, const QString& maSV) {
  try {
    return !maSV.isEmpty() && !S.ReadOnly && S.hasStudent() && S.MaSV() == maSV;
  } catch (const std::exception&) {
    return false;
  }
}

bool settle(Dialogs& dialogs, Leaving why, const Holder& h) {
  // A missing callback counts as false.
  const bool typed = h.typed && h.typed();
  const bool owner = h.ownerSignedIn && h.ownerSignedIn();
  Step step = before(h.held, why, typed, owner);
  Why asked = h.held == Held::Secret ? Why::Secret : Why::NotSignedIn;
  // Example: a form left through MainWindow, typed and owned, gives Post with tell set to true. A
  // refusal then becomes Ask with Why::Refused, and answering No returns false.
  if (step == Step::Post) {
    if (h.post && h.post(someoneToAsk(why))) return true;
    step = afterRefusal(why);
    asked = Why::Refused;
  }
  switch (step) {
    case Step::Nothing:
    case Step::Keep:
    case Step::Post:
      return true;
    case Step::Discard:
      if (h.discard) h.discard();
      return true;
    case Step::Ask:
      break;
  }
  if (!dialogs.question(kQuestionCaption, discardQuestion(asked, h.window))) return false;
  if (h.discard) h.discard();
  return true;
}

}  // namespace qzv::client::typing
