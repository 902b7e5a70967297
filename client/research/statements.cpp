/*
 * Builds, by string concatenation, the SQL texts the research window sends for its catalogue,
 * field tree, people search and registrations. Values placed between quotes pass through q. Ids
 * appended without quotes go in as written, or as NULL when empty. The registration update is
 * assembled by namedUpdate from a fixed parameter table and the row's current record.
 */
#include "client/research/statements.h"

namespace qzv::client::research::sql {
namespace {

// Doubling each single quote keeps a value inside its SQL string literal: O'Neil becomes O''Neil.
QString q(QString s) { return s.replace(QLatin1Char('\''), QStringLiteral("''")); }

}  // namespace

QString catalogueSections(int loai) {
  // Any loai other than 0 takes the filtered statement.
  return loai == 0 ? QStringLiteral("Select Phan,TenDM From KHDanhMuc group by Phan,TenDM order by Phan")
                   : QStringLiteral(
                         "Select Phan,TenDM From KHDanhMuc group by Phan,TenDM Having Phan='KH00' order by Phan");
}

QString catalogueItems(int loai, const QString& section, bool last) {
  const QString head = QStringLiteral("Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc ");
  // With loai 0 the `last` flag is not used.
  if (loai == 0) return head + QStringLiteral(" where Phan='") + q(section) + QLatin1Char('\'');
  return head +
         (last ? QStringLiteral(" where DanhMucID='KH00000' and Phan='")
               : QStringLiteral(" where DanhMucID='KH00000' and  Phan='")) +
         q(section) + QLatin1Char('\'');
}

QString fieldsOfGroup(const QString& group) {
  // The N prefix makes the group name a Unicode literal, so its Vietnamese marks reach the server.
  return QStringLiteral("Select * From KHLinhVuc ") + QStringLiteral(" where LinhVuc1=N'") + q(group) +
         QLatin1Char('\'');
}

QString peopleSearch(const QString& hoLot, const QString& ten, const QString& ma) {
  QString s = QStringLiteral("Exec SP_TV_TimSV N'") + q(hoLot) + QStringLiteral("',N'") + q(ten) + QLatin1Char('\'');
  // An empty code is sent as NULL rather than as an empty string.
  return s + (ma.isEmpty() ? QStringLiteral(",NULL") : QStringLiteral(",'") + q(ma) + QLatin1Char('\''));
}

QString registrations(const QString& maSV) {
  return QStringLiteral("Select * From FC_KHDangKy('") + q(maSV) + QStringLiteral("')");
}

QString currentRegistration(const QString& maSV, const QString& id) {
  // The id is appended as written, without quotes or doubling. An empty id gives "where ID=NULL".
  return registrations(maSV) + QStringLiteral(" where ID=") + (id.isEmpty() ? QStringLiteral("NULL") : id);
}

QString openRegistrations(const QString& maSV) {
  // isnull turns a NULL DangKyID in the subquery into a blank. A single NULL in a NOT IN list
  // would make the test unknown for every row, so nothing would come back.
  return registrations(maSV) +
         QStringLiteral(" where not DangKyID in (Select isnull(DangKyID,char(32))  From FC_KHThuyetMinh('") +
         q(maSV) + QStringLiteral("'))");
}

QString newRegistration(const QString& thongBaoID, const QString& maSV) {
  return QStringLiteral("Exec  USP_KHDangKy_Insert '") + q(thongBaoID) + QStringLiteral("','") + q(maSV) +
         QStringLiteral("',0");
}

QString withdrawRegistration(const QString& id) {
  return QStringLiteral("Exec USP_KHDangKy_Del ") + (id.isEmpty() ? QStringLiteral("NULL") : id);
}

const std::vector<NamedParameter>& registrationUpdateParameters() {
  using F = ValueForm;
  // Built once, on the first call. namedUpdate joins the entries in the order listed. A parameter
  // text that ends in a quote pairs with the Text form, and one that ends in N pairs with NText,
  // so both end up as '...' or N'...'.
  static const std::vector<NamedParameter> params = {
      {QStringLiteral("@DanhMucID ='"), QStringLiteral("DanhMucID"), F::Text},
      {QStringLiteral("@ThongBaoID ='"), QStringLiteral("ThongBaoID"), F::Text},
      {QStringLiteral("@LinhVucID ='"), QStringLiteral("LinhVucID"), F::Text},
      {QStringLiteral("@TenDeTai =N"), QStringLiteral("TenDeTai"), F::NText},
      {QStringLiteral("@NguoiHD ='"), QStringLiteral("NguoiHD"), F::Text},
      {QStringLiteral("@ThoiGian ='"), QStringLiteral("ThoiGian"), F::Text},
      {QStringLiteral("@LoaiHinhID ="), QStringLiteral("LoaiHinhID"), F::Bare},
      {QStringLiteral("@GhiChu =N"), QStringLiteral("GhiChu"), F::NText},
      {QStringLiteral("@MucTieu =N"), QStringLiteral("MucTieu"), F::NText},
      {QStringLiteral("@NoiDung =N"), QStringLiteral("NoiDung"), F::NText},
      {QStringLiteral("@SanPhamKhoaHoc =N'"), QStringLiteral("SanPhamKhoaHoc"), F::Text},
      {QStringLiteral("@SanPhamDaoTao =N'"), QStringLiteral("SanPhamDaoTao"), F::Text},
      {QStringLiteral("@DanhGia ="), QStringLiteral("DanhGia"), F::Bare},
      {QStringLiteral("@YKienDieuChinh =N"), QStringLiteral("YKienDieuChinh"), F::NText},
      {QStringLiteral("@KinhPhiNN ="), QStringLiteral("KinhPhiNN"), F::Bare},
      {QStringLiteral("@KinhPhiKhac ="), QStringLiteral("KinhPhiKhac"), F::Bare},
      {QStringLiteral("@Xong ="), QStringLiteral("Xong"), F::Bare},
      {QStringLiteral("@BatDau ="), QStringLiteral("BatDau"), F::Date},
      {QStringLiteral("@KetThuc ="), QStringLiteral("KetThuc"), F::Date},
  };
  return params;
}

QString registrationUpdateHead(const QString& id) {
  // The head ends with a comma because namedUpdate appends the first parameter right after it: id
  // "42" gives "Exec USP_KHDangKy_Upd @ID=42,".
  return QStringLiteral("Exec USP_KHDangKy_Upd @ID=") + (id.isEmpty() ? QStringLiteral("NULL") : id) +
         QLatin1Char(',');
}

QString registrationUpdate(RemoteDataset& row) {
  // The head's ID and all the parameter values are read from the same current record of the row.
  return namedUpdate(registrationUpdateHead(row.FieldByName(QStringLiteral("ID")).AsString()),
                     registrationUpdateParameters(), row);
}

}  // namespace qzv::client::research::sql
