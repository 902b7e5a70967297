/*
 * Builds the session's datasets on the shared DataService, each under its own name, and gives tabs
 * helpers to reopen a dataset with new command text. All datasets except TLLSV are made read-only.
 * run reuses the single Q dataset, so each call closes whatever the previous statement left there.
 */
#include "client/app/session.h"

namespace qzv::client {

Session::Session(DataService& data_, Dialogs& dialogs_, Clock& clock_, Identity& identity_, Settings& settings_)
    : data(data_),
      dialogs(dialogs_),
      clock(clock_),
      identity(identity_),
      settings(settings_),
      THeThong(&data_, QStringLiteral("THeThong")),
      THocKy(&data_, QStringLiteral("THocKy")),
      TGetDateSrv(&data_, QStringLiteral("TGetDateSrv")),
      TThongBao(&data_, QStringLiteral("TThongBao")),
      TThongBao2(&data_, QStringLiteral("TThongBao2")),
      Q(&data_, QStringLiteral("Q")),
      MD5(&data_, QStringLiteral("MD5")),
      TLLSV(&data_, QStringLiteral("TLLSV")),
      TNganh(&data_, QStringLiteral("TNganh")),
      TChuongTrinh(&data_, QStringLiteral("TChuongTrinh")),
      TKQDK(&data_, QStringLiteral("TKQDK")),
      THocPhan(&data_, QStringLiteral("THocPhan")),
      TKetQua(&data_, QStringLiteral("TKetQua")),
      TDKThiLai(&data_, QStringLiteral("TDKThiLai")) {
  // TLLSV is left out of this list and stays writable.
  for (RemoteDataset* ds : {&THeThong, &THocKy, &TGetDateSrv, &TThongBao, &TThongBao2, &Q, &MD5, &TNganh,
                            &TChuongTrinh, &TKQDK, &THocPhan, &TKetQua, &TDKThiLai})
    ds->setReadOnly(true);
  // The term navigator walks the terms in time order.
  THocKy.setIndexFieldNames(QStringLiteral("NamHoc;HocKy"));
}

void Session::reopen(RemoteDataset& ds, const QString& text) {
  // Closing first lets Open run the new command text instead of keeping the old result.
  ds.Close();
  ds.setCommandText(text);
  ds.Open();
}

RemoteDataset& Session::run(const QString& text) {
  // The returned reference is Q itself. The next run replaces its rows, so read the result before
  // running another statement.
  reopen(Q, text);
  return Q;
}

void Session::closeStudentLists() {
  // The student record TLLSV and the start-up datasets stay open.
  for (RemoteDataset* ds : {&TChuongTrinh, &THocPhan, &TNganh, &TKQDK, &TKetQua, &TDKThiLai}) ds->Close();
}

// Checking Active first means a closed record counts as no student.
bool Session::hasStudent() const { return TLLSV.Active() && !TLLSV.IsEmpty(); }

// Reads the current row of TLLSV, so it is meaningful only while hasStudent is true.
QString Session::MaSV() { return TLLSV.FieldByName(QStringLiteral("MaSV")).AsString(); }

}  // namespace qzv::client
