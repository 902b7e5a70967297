#pragma once
// Statement texts of the syllabus, library and help tabs, built whole as
// the server expects them; values between quotes have their quotes doubled.

#include <QString>

namespace qzv::client::docs {

// Syllabus tab: versions of a course, the materials of one version, and
// the records the printed syllabus is made of.
QString syllabusVersions(const QString& maHP);             // approved versions
QString syllabusRecord(const QString& maHP, qint64 id);   // the version printed
QString syllabusMaterials(qint64 id);
QString syllabusStructure(qint64 id);
QString syllabusPlan(qint64 id);
QString syllabusComponents(qint64 id);
QString syllabusTextbooks(qint64 id);   // LoaiTL 1
QString syllabusReferences(qint64 id);  // LoaiTL 2

// Library tab.
QString catalogueSearch(const QString& tenTaiLieu, const QString& tenTacGia, const QString& maVach,
                        const QString& nxb = {});
QString catalogueCopies(const QString& dauID);
// Loans: before sign-in (or any other item) the day's list; item 0 every
// loan of the student, item 1 those not returned.
QString loans(bool signedIn, const QString& maSV, int item);
inline const QString kTerminalCode = QStringLiteral("Select left(newID(),3) as KQ ");
// The fixed suffix typed after the shown code to switch a computer to the
// library lookup terminal mode.
inline const QString kTerminalSuffix = QStringLiteral("JQX");
bool terminalCodeAccepted(const QString& typed, const QString& code);

// Help: the regulation file's row.
inline const QString kRegulationRow = QStringLiteral("Select * From QuiDinhFile where ID=1 ");

}  // namespace qzv::client::docs
