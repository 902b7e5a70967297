#pragma once
// Statements of the regular-term registration tab, built whole as the server
// expects them; text values are quoted with their quotes doubled.

#include <QString>

namespace qzv::client::registration::sql {

// Class sections with a teaching plan for one course of the programme.
QString sections(const QString& maHP, const QString& maSV, int major);
// The server's add check for one section: Error, NoiDung.
QString addCheck(const QString& maSV, const QString& tenLopHP, int major);
// Add and drop; hostName is the machine label of the run.
QString insertSection(const QString& maSV, const QString& tenLopHP, const QString& hostName);
QString deleteSection(const QString& maSV, qint64 keHoachID, const QString& hostName);

// Waiting lists of full sections. The check answers Error, NoiDung and ViTri
// (the place the student would take); joining answers Err, NoiDung, ViTri;
// leaving Err, NoiDung.
QString waitCheck(const QString& maSV, const QString& tenLopHP);
QString joinWait(const QString& maSV, const QString& tenLopHP, const QString& hostName);
QString leaveWait(const QString& maSV, qint64 keHoachID, const QString& hostName);
QString waitingList(const QString& maSV);

}  // namespace qzv::client::registration::sql
