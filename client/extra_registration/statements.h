#pragma once
// Statements of the summer, re-examination and English test tabs, built
// whole as the server expects them; text values are quoted with their
// quotes doubled, numbers and identifiers go bare.

#include <QString>

namespace qzv::client::extra::sql {

// Summer term.
QString summerCourses(const QString& maSV, int major);
QString summerRegistrations(const QString& maSV, qint64 namHocHe);
QString summerCancelled(const QString& maSV);
QString summerCheck(const QString& maSV, const QString& maHP);
QString summerAdd(const QString& maSV, const QString& maHP, int buoi, const QString& hostName);
QString summerCancel(qint64 id);

// Re-examinations (the list is app's reExaminations).
QString retakeRegister(qint64 bangDiemID, const QString& hostName);
QString retakeCancel(qint64 bangDiemID);

// English entry test.
inline const QString kEnglishPlans = QStringLiteral("Select * From FC_KeHoachNLTA ()");
inline const QString kEnglishConversion = QStringLiteral("Select * From QuiDoiNLTA");
QString englishRegistration(const QString& maSV, qint64 keHoachID);  // of one plan, with its slot
QString englishRegistrations(const QString& maSV);                   // of every plan
QString englishResults(const QString& maSV);
QString englishCheck(const QString& maSV, qint64 keHoachID);
QString englishRegister(const QString& maSV, qint64 keHoachID);
QString englishCancel(const QString& maSV, qint64 keHoachID);

}  // namespace qzv::client::extra::sql
