/*
 * Builds the statement texts for the syllabus, library and loan lookups by joining fixed text with
 * arguments. Text arguments go through quoted() and numbers through QString::number. The one check
 * function compares a typed entry with the shown code plus the fixed suffix.
 */
#include "client/documents/statements.h"

#include "client/app/statements.h"

namespace qzv::client::docs {

using sql::quoted;

QString syllabusVersions(const QString& maHP) {
  return QStringLiteral("Select * From FC_DCCTHP_MaHP(") + quoted(maHP) + QStringLiteral(") where Duyet=1");
}

// Same source as syllabusVersions but filtered on ID only, with no Duyet=1 condition. Any version
// of the course can therefore be fetched by its number, approved or not.
QString syllabusRecord(const QString& maHP, qint64 id) {
  return QStringLiteral("Select * From FC_DCCTHP_MaHP(") + quoted(maHP) + QStringLiteral(") where ID=") +
         QString::number(id);
}

QString syllabusMaterials(qint64 id) {
  return QStringLiteral("Select * From HocPhan_DCCT_TaiLieu where MaHP_ID=") + QString::number(id);
}
QString syllabusStructure(qint64 id) {
  return QStringLiteral("Select * From HocPhan_DCCT_CauTruc where MaHP_ID=") + QString::number(id);
}
QString syllabusPlan(qint64 id) {
  return QStringLiteral("Select * From HocPhan_DCCT_KHPP where MaHP_ID=") + QString::number(id);
}
QString syllabusComponents(qint64 id) {
  return QStringLiteral("Select * From HocPhan_DCCT_BoPhan where MaHP_ID=") + QString::number(id);
}
QString syllabusTextbooks(qint64 id) {
  return QStringLiteral("Select * From HocPhan_DCCT_TaiLieu where LoaiTL=1 and MaHP_ID=") + QString::number(id);
}
QString syllabusReferences(qint64 id) {
  return QStringLiteral("Select * From HocPhan_DCCT_TaiLieu where LoaiTL=2 and MaHP_ID=") + QString::number(id);
}

QString catalogueSearch(const QString& tenTaiLieu, const QString& tenTacGia, const QString& maVach,
                        const QString& nxb) {
  // Each quoted value is prefixed with N, so the server reads it as a Unicode string literal and
  // Vietnamese titles and names keep their letters.
  return QStringLiteral("Select * From FC_TV_TraCuu(N") + quoted(tenTaiLieu) + QStringLiteral(",N") +
         quoted(tenTacGia) + QStringLiteral(",N") + quoted(maVach) + QStringLiteral(",N") + quoted(nxb) +
         QStringLiteral(") ");
}

QString catalogueCopies(const QString& dauID) {
  return QStringLiteral("Select * From FC_TV_TaiLieuCuon(") + quoted(dauID) + QLatin1Char(')');
}

QString loans(bool signedIn, const QString& maSV, int item) {
  const QString day = QStringLiteral("Select * From FC_TV_MuonTra_Ngay('01/01/2001',1)");
  if (!signedIn) return day;
  // The student list passes the student code and 0, where the day list passes a fixed literal and
  // 1. Item 1 then keeps only the rows whose NgayGioTra is null.
  const QString mine = QStringLiteral("Select * From FC_TV_MuonTra_Ngay(") + quoted(maSV) + QStringLiteral(",0)");
  if (item == 0) return mine;
  if (item == 1) return mine + QStringLiteral(" where NgayGioTra is null");
  return day;
}

bool terminalCodeAccepted(const QString& typed, const QString& code) {
  // The emptiness test means that, when no code has been shown, typing the suffix alone does not
  // pass.
  return !code.isEmpty() && typed == code + kTerminalSuffix;
}

}  // namespace qzv::client::docs
