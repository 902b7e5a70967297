/*
 * Builds the SQL texts of the proposal and project tabs and of their participants lists. Quoted
 * values pass through q, which doubles single quotes. Ids and numbers go through bare, which
 * reuses the Bare form of formValue, so a blank value becomes NULL. The two update statements
 * share namedUpdate with the registration update. Each one prepends a head carrying the row's ID
 * and the student code as @IDCB, then appends its own fixed parameter table, read from the row's
 * current record.
 */
#include "client/research/work_statements.h"

namespace qzv::client::research::sql {
namespace {

QString q(QString s) { return s.replace(QLatin1Char('\''), QStringLiteral("''")); }
// The Bare form ignores the date, so an empty QDate is passed. A value that is blank after
// trimming gives NULL; any other value is kept as written, untrimmed.
QString bare(const QString& s) { return formValue(ValueForm::Bare, s, {}); }

using F = ValueForm;

}  // namespace

QString proposals(const QString& maSV) {
  return QStringLiteral("Select * From FC_KHThuyetMinh('") + q(maSV) + QStringLiteral("')");
}

QString currentProposal(const QString& maSV, const QString& id) {
  // Id "15" gives "... where ID=15", and an empty id gives "... where ID=NULL".
  return proposals(maSV) + QStringLiteral(" where ID=") + bare(id);
}

QString proposalsWithoutProject(const QString& maSV) {
  return proposals(maSV) +
         QStringLiteral(" where not ThuyetMinhID in (Select isnull(ThuyetMinhID,char(32)) From FC_KHDeTaiCS('") +
         q(maSV) + QStringLiteral("',1))");
}

QString proposalsWithoutProjectAfterCreate(const QString& maSV) {
  return proposals(maSV) +
         QStringLiteral(" where not ThuyetMinhID in (Select isnull(ThuyetMinhID,char(32))  from FC_KHDeTaiCS('") +
         q(maSV) + QStringLiteral("',1))");
}

QString openRegistrationsAfterCreate(const QString& maSV) {
  return QStringLiteral("Select * From FC_KHDangKy('") + q(maSV) +
         QStringLiteral("') where not DangKyID in (Select DangKyID  From FC_KHThuyetMinh('") + q(maSV) +
         QStringLiteral("'))");
}

QString newProposal(const QString& dangKyID, const QString& maSV) {
  // The trailing 1 is a fixed third argument of the insert; the registration insert passes 0 in
  // that place.
  return QStringLiteral("Exec  USP_KHThuyetMinh_Insert '") + q(dangKyID) + QStringLiteral("','") + q(maSV) +
         QStringLiteral("',1");
}

QString deleteProposal(const QString& id) { return QStringLiteral("Exec USP_KHThuyetMinh_Del ") + bare(id); }

const std::vector<NamedParameter>& proposalUpdateParameters() {
  // Compared with the registration table, ThongBaoID is absent, and MaDV is sent as N'...' between
  // KinhPhiKhac and Xong. namedUpdate sends the entries in the order listed here.
  static const std::vector<NamedParameter> list = {
      {QStringLiteral("@DanhMucID ='"), QStringLiteral("DanhMucID"), F::Text},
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
      {QStringLiteral("@MaDV =N'"), QStringLiteral("MaDV"), F::Text},
      {QStringLiteral("@Xong ="), QStringLiteral("Xong"), F::Bare},
      {QStringLiteral("@BatDau ="), QStringLiteral("BatDau"), F::Date},
      {QStringLiteral("@KetThuc ="), QStringLiteral("KetThuc"), F::Date},
  };
  return list;
}

// The first parameter is the student of the record, not a field of the row.
QString proposalUpdate(RemoteDataset& row, const QString& maSV) {
  // bare turns an empty ID into NULL. maSV is quoted with its quotes doubled, and the trailing
  // comma lets namedUpdate append the first parameter directly.
  const QString head = QStringLiteral("Exec USP_KHThuyetMinh_Upd @ID=") +
                       bare(row.FieldByName(QStringLiteral("ID")).AsString()) + QStringLiteral(",@IDCB ='") + q(maSV) +
                       QStringLiteral("',");
  return namedUpdate(head, proposalUpdateParameters(), row);
}

QString projects(const QString& maSV) {
  // Makes the same FC_KHDeTaiCS call, with the constant 1, that proposalsWithoutProject uses in
  // its subquery.
  return QStringLiteral("Select * From FC_KHDeTaiCS('") + q(maSV) + QStringLiteral("',1)");
}

QString currentProject(const QString& maSV, const QString& id) {
  return projects(maSV) + QStringLiteral(" where ID=") + bare(id);
}

QString newProject(const QString& thuyetMinhID, const QString& maSV) {
  return QStringLiteral("Exec  USP_KHDeTaiNCKH_Insert '") + q(thuyetMinhID) + QStringLiteral("','") + q(maSV) +
         QStringLiteral("',1");
}

QString deleteProject(const QString& id) { return QStringLiteral("Exec USP_KHDeTaiNCKH_Del ") + bare(id); }

const std::vector<NamedParameter>& projectUpdateParameters() {
  // Twenty-five entries. Besides BatDau and KetThuc, the fields TienDo, GiaHan and NghiemThu are
  // also sent in the Date form: NULL when empty, otherwise a quoted yyyymmdd.
  static const std::vector<NamedParameter> list = {
      {QStringLiteral("@DanhMucID ='"), QStringLiteral("DanhMucID"), F::Text},
      {QStringLiteral("@LinhVucID ='"), QStringLiteral("LinhVucID"), F::Text},
      {QStringLiteral("@TenDeTai =N"), QStringLiteral("TenDeTai"), F::NText},
      {QStringLiteral("@ThoiGian ='"), QStringLiteral("ThoiGian"), F::Text},
      {QStringLiteral("@LoaiHinhID ="), QStringLiteral("LoaiHinhID"), F::Bare},
      {QStringLiteral("@GhiChu =N"), QStringLiteral("GhiChu"), F::NText},
      {QStringLiteral("@MucTieu =N"), QStringLiteral("MucTieu"), F::NText},
      {QStringLiteral("@NoiDung =N"), QStringLiteral("NoiDung"), F::NText},
      {QStringLiteral("@SanPhamKhoaHoc =N'"), QStringLiteral("SanPhamKhoaHoc"), F::Text},
      {QStringLiteral("@SanPhamDaoTao =N'"), QStringLiteral("SanPhamDaoTao"), F::Text},
      {QStringLiteral("@KinhPhiNN ="), QStringLiteral("KinhPhiNN"), F::Bare},
      {QStringLiteral("@KinhPhiKhac ="), QStringLiteral("KinhPhiKhac"), F::Bare},
      {QStringLiteral("@Xong ="), QStringLiteral("Xong"), F::Bare},
      {QStringLiteral("@BatDau ="), QStringLiteral("BatDau"), F::Date},
      {QStringLiteral("@KetThuc ="), QStringLiteral("KetThuc"), F::Date},
      {QStringLiteral("@TienDo ="), QStringLiteral("TienDo"), F::Date},
      {QStringLiteral("@GiaHan ="), QStringLiteral("GiaHan"), F::Date},
      {QStringLiteral("@NghiemThu ="), QStringLiteral("NghiemThu"), F::Date},
      {QStringLiteral("@TomTat =N"), QStringLiteral("TomTat"), F::NText},
      {QStringLiteral("@Summary =N"), QStringLiteral("Summary"), F::NText},
      {QStringLiteral("@EnglishTitle =N"), QStringLiteral("EnglishTitle"), F::NText},
      {QStringLiteral("@MaSo =N'"), QStringLiteral("MaSo"), F::Text},
      {QStringLiteral("@ChuNhiem =N"), QStringLiteral("ChuNhiem"), F::NText},
      {QStringLiteral("@ThamGia =N"), QStringLiteral("ThamGia"), F::NText},
      {QStringLiteral("@MaDV =N'"), QStringLiteral("MaDV"), F::Text},
  };
  return list;
}

QString projectUpdate(RemoteDataset& row, const QString& maSV) {
  const QString head = QStringLiteral("Exec USP_KHDeTaiNCKH_Upd @ID=") +
                       bare(row.FieldByName(QStringLiteral("ID")).AsString()) + QStringLiteral(",@IDCB ='") + q(maSV) +
                       QStringLiteral("',");
  return namedUpdate(head, projectUpdateParameters(), row);
}

QString participants(const QString& key) {
  return QStringLiteral("Select * From FC_KHThamGia('") + q(key) + QStringLiteral("')");
}

QString addParticipant(const QString& key, const QString& person, const QString& maSV) {
  // All three values are quoted, so key and person go in as strings even when they hold digits.
  return QStringLiteral("Exec  USP_KHThamGia_Insert  '") + q(key) + QStringLiteral("','") + q(person) +
         QStringLiteral("','") + q(maSV) + QStringLiteral("'");
}

QString saveParticipant(const QString& id, const QString& stt, const QString& soTiet, const QString& maSV) {
  // Trace: id "12", an empty stt, soTiet "3" and maSV "SV1" give "Exec USP_KHThamGia_Upd 12
  // ,NULL,3,'SV1'".
  return QStringLiteral("Exec USP_KHThamGia_Upd ") + bare(id) + QStringLiteral(" ,") + bare(stt) +
         QLatin1Char(',') + bare(soTiet) + QStringLiteral(",'") + q(maSV) + QStringLiteral("'");
}

// An empty id sends NULL.
QString removeParticipant(const QString& id) { return QStringLiteral("Exec USP_KHThamGia_Del ") + bare(id); }

QString rebuildMembers(const QString& deTaiID) {
  // Takes the project's DeTaiID, quoted and with its quotes doubled.
  return QStringLiteral("Exec  USP_KHDeTai_UpThanhVien  '") + q(deTaiID) + QStringLiteral("'");
}

}  // namespace qzv::client::research::sql
