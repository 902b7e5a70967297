#pragma once
// Statement texts of start-up and of the lists every tab shares, built whole
// as the server expects them. Values placed between quotes have their quotes
// doubled, so the server receives exactly the text.

#include <QString>

namespace qzv::client::sql {

// '<value>' with every quote inside doubled.
QString quoted(const QString& value);

inline const QString kHeThong = QStringLiteral("select * from FC_HeThong()");
inline const QString kHocKyNamHoc = QStringLiteral("Select * From HocKy_Namhoc");
inline const QString kGetDateSrv = QStringLiteral("select * from GetDateSrv  ");
inline const QString kThongBao = QStringLiteral("Select * from ThongBao where ID=0 ");
inline const QString kThongBao2 = QStringLiteral("Select * from ThongBao where ID=1 ");
inline const QString kConnectCSDL = QStringLiteral("Exec SP_SVDK_Connect_CSDL ");

QString newVersionCheck(const QString& appVersion);
QString connectLogOut(qint64 idConnectSvdk);

// Lists of the student opened at sign-in and reopened by their tabs.
QString majors(const QString& maSV);
QString programme(const QString& maSV);              // without a major
QString programme(const QString& maSV, int major);   // major = index in Nganh
QString registeredList(const QString& maSV);
QString results(const QString& maSV, const QString& hocKys, const QString& namHocs);
QString reExaminations(const QString& maSV, const QString& thiHK, const QString& thiNH);

}  // namespace qzv::client::sql
