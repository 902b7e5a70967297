#pragma once
// The confirmation exchange every registration change (and the research
// window) goes through: the server makes a short code, the student types it
// back exactly, and only then is the change sent. One question, one code;
// nothing is kept between questions.

#include <QString>

#include "client/app/seams.h"
#include "client/data/remote_dataset.h"

namespace qzv::client::registration {

struct Confirmation {
  QString caption;
  QString prompt;      // the code is shown right after it
  QString initial;     // what the text field starts with (and what Cancel gives)
  QString mismatch;    // empty: a wrong code changes nothing and says nothing
  int codeLength = 5;  // 5 in the main window, 3 in the research window
  // Cancel turns an offer down and says nothing; without it Cancel is a
  // mismatch like any other (the changes the student asked for).
  bool quietCancel = false;
};

// "Select left(newID(),<n>) as KQ " (the trailing blank is part of it).
QString codeStatement(int length);
// "Select left(newID(),<n>): ", the step a failed fetch is reported as.
QString codeFailurePrefix(int length);

// Fetches a code through the scratch query `q`, asks for it back and
// compares exactly (case and blanks count). A mismatch, Cancel included
// unless quietCancel, shows the mismatch message (if there is one) and
// answers false. A failed
// fetch raises DataError prefixed with codeFailurePrefix.
bool confirm(RemoteDataset& q, Dialogs& dialogs, const Confirmation& texts);

// The exchanges of the main window and their texts.
extern const Confirmation kAddPassedCourse;  // a course already passed, taken again
extern const Confirmation kAdd;
extern const Confirmation kDrop;
extern const Confirmation kSummerAdd;
extern const Confirmation kSummerCancel;
extern const Confirmation kReExamRegister;
extern const Confirmation kReExamCancel;
extern const Confirmation kEnglishTestRegister;
extern const Confirmation kEnglishTestCancel;
// The offer to wait for a full section: the place the student would take and
// what happens when a seat frees. Cancel declines it quietly.
Confirmation waitConfirmation(const QString& tenLopHP, qint64 place);
extern const Confirmation kLeaveWait;

}  // namespace qzv::client::registration
