#include "client/account/gui/sign_in.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/account/gui/TFSVPass.h"
#include "client/account/gui/turn_wait_panel.h"
#include "client/account/sign_in_rules.h"
#include "client/app/gui/TFDangKy.h"
#include "client/app/session_rules.h"
#include "client/app/statements.h"
#include "client/data/data_error.h"

namespace qzv::client {
namespace {

QDateTime dateField(RemoteDataset& ds, const QString& name) {
  return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(name).AsDateTime() : QDateTime();
}

}  // namespace

bool SignIn::waitingFor(const QString& code, const QString& date, const QString& password) const {
  return w_.PChoLuot->waiting() && code == waitCode_ && date == waitDate_ && password == waitPassword_;
}

bool SignIn::run() {
  Session& S = w_.S;
  w_.BNCKH->setEnabled(false);

  // The previous logon and session row end before anything else.
  if (S.IDLogOn.toLongLong() > 0) {
    step(QStringLiteral("SP_SVDK_LogOff: "), [&] { return &S.run(signin::logOff(S.IDLogOn.toLongLong())); });
    S.IDLogOn = QStringLiteral("0");
  }
  if (S.IDConnect_SVDK > 0) {
    step(QStringLiteral("SP_SnapClient_Connect_SVDK_LogOut: "),
         [&] { return &S.run(sql::connectLogOut(S.IDConnect_SVDK)); });
    S.IDConnect_SVDK = 0;
  }

  // One student's lists never stay on screen for the next, whatever this
  // attempt comes to.
  S.closeStudentLists();
  const QString code = w_.EMaSV->text().trimmed();
  // Signed out from here on: the tabs that follow the record as it opens
  // must see it read-only.
  S.ReadOnly = true;
  w_.DoiMatKhau->setEnabled(false);
  Session::reopen(S.TLLSV, signin::studentRecord(code));
  w_.enableChanges();
  w_.PDK->setEnabled(false);
  w_.setTabShown(w_.TabNLTA, !S.TLLSV.IsEmpty() && S.TLLSV.FieldByName(QStringLiteral("NLTA")).AsInteger() > 0);

  if (S.TLLSV.IsEmpty()) {
    S.dialogs.message(signin::unknownCode(code));
    w_.EMaSV->clear();
    w_.ENgaySinh->clear();
    w_.EPass->clear();
    commonEnd();
    return true;
  }

  const QString stored = S.TLLSV.FieldByName(QStringLiteral("NgaySinh")).AsString();
  if (!signin::dateOfBirthMatches(w_.ENgaySinh->text(), stored)) {
    S.dialogs.message(signin::kWrongDate);
    S.TLLSV.Close();
    w_.EMaSV->clear();
    w_.ENgaySinh->clear();
    w_.EPass->clear();
    S.closeStudentLists();
    w_.BResetPass->setVisible(false);
    w_.DoiMatKhau->setEnabled(false);
    commonEnd();
    return true;
  }

  const QString typed = w_.EPass->text();
  const QString password = typed.trimmed();
  // Without a password the records are only viewed.
  if (password.isEmpty()) {
    commonEnd();
    return true;
  }

  const QString maSV = S.MaSV();
  Session::reopen(S.TChuongTrinh, sql::programme(maSV));

  if (S.TLLSV.FieldByName(QStringLiteral("Pass")).IsNull())
    S.Pass = S.run(signin::passNull(maSV)).FieldByName(QStringLiteral("PassNull")).AsString();
  else
    S.Pass = S.TLLSV.FieldByName(QStringLiteral("Pass")).AsString();

  // The check waits its turn in the server's queue, the window live.
  const QString hashes = signin::passwordHashes(password, maSV);
  waitCode_ = w_.EMaSV->text();
  waitDate_ = w_.ENgaySinh->text();
  waitPassword_ = typed;
  ResultSet rows;
  switch (w_.PChoLuot->wait(S.data, hashes, S.MD5.name(), rows)) {
    case TurnWaitPanel::End::Ended:
      return false;
    case TurnWaitPanel::End::Cancelled:
      // As a sign-in without a password: the record is only viewed, the
      // typing stays for the next press.
      commonEnd();
      return true;
    case TurnWaitPanel::End::Answered:
      break;
  }
  S.MD5.Close();
  S.MD5.setCommandText(hashes);
  S.MD5.Open(std::move(rows));
  if (S.Pass != S.MD5.FieldByName(QStringLiteral("Pass")).AsString()) {
    w_.LMatKhau->setText(signin::kWrongPasswordLabel);
    S.dialogs.message(signin::kWrongPassword);
    w_.LThem->setText(signin::kWrongPassword);
    w_.LoiThem->setTitle(signin::kWrongPasswordReason);
    S.ReadOnly = true;
    w_.BResetPass->setEnabled(true);
    w_.BResetPass->setVisible(true);
    commonEnd();
    return true;
  }
  if (S.Pass == S.MD5.FieldByName(QStringLiteral("PassMaSV")).AsString()) {
    // Still the initial password (the student code): change it first.
    S.dialogs.message(signin::kMustChange);
    w_.LMatKhau->setText(signin::kMustChangeLabel);
    w_.LThem->setText(signin::kMustChange);
    w_.LoiThem->setTitle(signin::kMustChangeReason);
    S.ReadOnly = true;
    openPasswordChange(w_);
    commonEnd();
    return true;
  }

  // Verified.
  S.ReadOnly = false;
  w_.DoiMatKhau->setEnabled(true);

  const QString kq = S.run(signin::checkPass(maSV, typed)).FieldByName(QStringLiteral("KQ")).AsString();
  if (!signin::strongEnough(kq)) {
    S.dialogs.message(signin::weakPasswordNotice(kq));
    w_.LMatKhau->setText(kq);
    w_.LThem->setText(signin::kShouldChange);
    w_.LoiThem->setTitle(kq);
    openPasswordChange(w_);
  }

  // Registration windows by the server's clock, fixed until the next
  // verified sign-in.
  const QDateTime now = dateField(S.TGetDateSrv, QStringLiteral("GetDateSrv"));
  S.ThoiGian = windowOpen(dateField(S.THeThong, QStringLiteral("BatDauDangKy")),
                          dateField(S.THeThong, QStringLiteral("KetThucDangKy")), now);
  S.ThoiGian2 = windowOpen(dateField(S.THeThong, QStringLiteral("BatDauDKThiLai")),
                           dateField(S.THeThong, QStringLiteral("KetThucDKThiLai")), now);
  w_.enableChanges();
  w_.PDK->setEnabled(true);

  S.IDConnect_SVDK = step(QStringLiteral("Exec SP_SnapClient_Connect_SVDK_Insert: "), [&] {
    return S.run(signin::sessionRowInsert(S.IDConnect, maSV)).FieldByName(QStringLiteral("ID")).AsInteger();
  });
  S.IDLogOn = step(QStringLiteral("Exec SP_SVDK_LogOn: "), [&] {
    return S.run(signin::logOn(maSV)).FieldByName(QStringLiteral("ID")).AsString();
  });

  // The server answers the whole record and the programme only to a
  // verified, logged-on session: open them again now.
  Session::reopen(S.TLLSV, signin::studentRecord(code));
  w_.setTabShown(w_.TabNLTA, !S.TLLSV.IsEmpty() && S.TLLSV.FieldByName(QStringLiteral("NLTA")).AsInteger() > 0);
  Session::reopen(S.TChuongTrinh, sql::programme(maSV));

  w_.LMatKhau->setText(signin::kPasswordLabel);
  w_.LoiThem->setTitle(signin::kAddReasonCaption);
  Session::reopen(S.THocPhan, sql::programme(maSV));
  w_.BNCKH->setEnabled(true);
  w_.enableChanges();
  commonEnd();
  return true;
}

void SignIn::commonEnd() {
  Session& S = w_.S;
  w_.DoiMatKhau->setEnabled(!S.ReadOnly);
  if (S.hasStudent()) {
    const QString maSV = S.MaSV();
    Session::reopen(S.TNganh, sql::majors(maSV));
    w_.fillMajors();
    Session::reopen(S.TKQDK, sql::registeredList(maSV));
    if (S.THocKy.Active()) {
      Session::reopen(S.TKetQua, sql::results(maSV, S.HocKys, S.NamHocs));
      Session::reopen(S.TDKThiLai, sql::reExaminations(maSV, S.ThiHK, S.ThiNH));
      w_.XetTotNghiep->setEnabled(true);
    }
  }
  w_.LoadHocHe->setEnabled(!S.ReadOnly);
  w_.setTabShown(w_.TabThongTinSinhVien, !S.ReadOnly);
}

}  // namespace qzv::client
