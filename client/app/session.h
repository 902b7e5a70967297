#pragma once
// The state one run of the main window shares with all its tabs: the
// connection and the seams, the run's identifiers and limits, and the
// datasets start-up and sign-in open. Tabs read and reopen these datasets in
// place; a tab that grows its own grid binds to the dataset here.

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

#include "client/app/seams.h"
#include "client/data/data_service.h"
#include "client/data/remote_dataset.h"
#include "client/identity/identity.h"
#include "client/identity/settings.h"

namespace qzv::client {

// A flag of the session that tabs follow: read as a bool, and every
// assignment is announced, so that what a tab offered under the previous
// state (a button enabled at its last row change) ends with it.
class SessionFlag : public QObject {
  Q_OBJECT
 public:
  explicit SessionFlag(bool value) : value_(value) {}
  SessionFlag& operator=(bool value) {
    value_ = value;
    emit assigned(value);
    return *this;
  }
  operator bool() const { return value_; }

 signals:
  // Also when the value stays the same: a new sign-in attempt sets it again.
  void assigned(bool value);

 private:
  bool value_;
};

class Session {
 public:
  Session(DataService& data, Dialogs& dialogs, Clock& clock, Identity& identity, Settings& settings);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  DataService& data;
  Dialogs& dialogs;
  Clock& clock;
  Identity& identity;
  Settings& settings;
  // Opens web addresses in the desktop's browser; set by the program (tests
  // set a recording one), none: nothing opens.
  Shell* shell = nullptr;

  // Run.
  int64_t IDConnect = 0;       // answer of Connect; 0 = not registered
  int64_t IDConnect_SVDK = 0;  // the signed-in student's session row; 0 = none
  QString IDLogOn = QStringLiteral("0");
  QString ID;  // answer of the database check
  int HocKy = 0;
  int NamHoc = 0;
  int ThoiGianToiDa = 0;   // run limit in session ticks (minutes)
  int ThoiGianKetNoi = 0;  // ticks so far
  QString AppVersion;
  QString NewVersionSHA256;  // of the new version's program file, from the version check
  QString HostName;  // machine label sent with every change

  // Sign-in.
  // Set at every sign-in attempt, cleared by a verified password, set again
  // by a password change.
  SessionFlag ReadOnly{true};
  QString Pass;  // stored hash of the signed-in student's password
  bool ThoiGian = false;   // regular registration window open at sign-in
  bool ThoiGian2 = false;  // re-examination window open at sign-in
  bool ThoiGianDKHe = false;  // summer window open at the last load of the summer lists

  // Browsed term and the re-examination term (set on every term change).
  QString HocKys, NamHocs, ThiHK, ThiNH;

  // Start-up.
  RemoteDataset THeThong, THocKy, TGetDateSrv, TThongBao, TThongBao2;
  // One-off statements, and the password-hash queries.
  RemoteDataset Q, MD5;
  // The student record.
  RemoteDataset TLLSV;
  // Lists sign-in opens for the registration, records and syllabus tabs.
  RemoteDataset TNganh, TChuongTrinh, TKQDK, THocPhan, TKetQua, TDKThiLai;

  // Close, set the text, open.
  static void reopen(RemoteDataset& ds, const QString& text);
  // Runs one statement in Q and leaves its first row current.
  RemoteDataset& run(const QString& text);
  // Closes every list of the student (not the record itself).
  void closeStudentLists();
  // The student record is open and holds a row.
  bool hasStudent() const;
  // MaSV of the student record (the code every student statement uses).
  QString MaSV();
};

}  // namespace qzv::client
