// Research proposals: the student's list (FC_KHThuyetMinh), creation from
// one of the student's registrations, the named-parameter update and the
// deletion.
#include "server/procs/research_work.h"
#include "server/procs/rights.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/store/stored_file.h"

namespace qzv::procs::research {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using T = ValueType;

// The proposals the student leads or takes part in, oldest first (a new
// one is the last row).
catalog::RelationDef proposals() {
  // Each entry is an SQL expression, the name it is selected as and its declared type. relation()
  // joins the entries into the SELECT list in this order, so this is the column order callers see.
  // TT numbers the rows by identity, starting at 1 for the lowest ID.
  static const std::vector<OutColumn> columns = {
      {R"(ROW_NUMBER() OVER (ORDER BY t."ID"))", "TT", T::Integer},
      {R"(t."ID")", "ID", T::Integer},
      {R"(t."ThuyetMinhID")", "ThuyetMinhID", T::Text},
      {R"(t."DangKyID")", "DangKyID", T::Text},
      {R"(tb."NamTB")", "NamTB", T::Integer},
      {R"(t."DanhMucID")", "DanhMucID", T::Text},
      {R"(t."TenDeTai")", "TenDeTai", T::Text},
      {R"(t."ChuNhiem")", "ChuNhiem", T::Text},
      {R"(t."Xong")", "Xong", T::Boolean},
      {R"(t."DonViDuyet")", "DonViDuyet", T::Boolean},
      {R"(t."TruongDuyet")", "TruongDuyet", T::Boolean},
      {R"(t."SoTiet")", "SoTiet", T::Float},
      {R"(CASE WHEN f5."ID" IS NULL THEN FALSE ELSE TRUE END)", "CoFile", T::Boolean},
      {R"(CASE WHEN f6."ID" IS NULL THEN FALSE ELSE TRUE END)", "CoFile2", T::Boolean},
      {R"(CASE WHEN tb."NgayCuoi" < @Now THEN TRUE ELSE FALSE END)", "HetHan1", T::Boolean},
      {R"(CASE WHEN t."KetThuc" < @Today THEN TRUE ELSE FALSE END)", "HetHan3", T::Boolean},
      {R"(t."ThoiGian")", "ThoiGian", T::Text},
      {R"(t."BatDau")", "BatDau", T::DateTime},
      {R"(t."KetThuc")", "KetThuc", T::DateTime},
      {R"(t."KinhPhiTong")", "KinhPhiTong", T::Float},
      {R"(t."KinhPhiNN")", "KinhPhiNN", T::Float},
      {R"(t."KinhPhiKhac")", "KinhPhiKhac", T::Float},
      {R"(t."LoaiHinhID")", "LoaiHinhID", T::Text},
      {R"(lh."LoaiHinh")", "LoaiHinh", T::Text},
      {R"(t."LinhVucID")", "LinhVucID", T::Text},
      {R"(lv."LinhVuc1")", "LinhVuc1", T::Text},
      {R"(lv."TenLinhVuc")", "TenLinhVuc", T::Text},
      {R"(t."MucTieu")", "MucTieu", T::Text},
      {R"(t."NoiDung")", "NoiDung", T::Text},
      {R"(t."SanPhamKhoaHoc")", "SanPhamKhoaHoc", T::Text},
      {R"(t."SanPhamDaoTao")", "SanPhamDaoTao", T::Text},
      {R"(t."MaDV")", "MaDV", T::Text},
      {R"(dv."TenDonVi")", "TenDonVi", T::Text},
      {R"(t."NguoiHD")", "NguoiHD", T::Text},
      {R"(t."GhiChu")", "GhiChu", T::Text},
      // The assessment is the faculty's; the client sends it back bare, so
      // it travels as a number it can always write.
      {"NULL", "DanhGia", T::Float},
      {R"(t."YKienDieuChinh")", "YKienDieuChinh", T::Text},
      {R"(COALESCE(f5."TenFile", t."TenFile"))", "TenFile", T::Text},
      {R"(COALESCE(f6."TenFile", t."TenFile2"))", "TenFile2", T::Text},
      {R"(t."MaSV")", "MaSV", T::Text},
  };
  // The single required MaSV is bound as @MaSV in both halves of the WHERE: rows the student owns,
  // and rows whose code appears in KHThamGia with the student as MaNguoi. Every join is LEFT, so a
  // proposal without a registration, notice, lookup row or stored file still appears, with nulls
  // there and CoFile/CoFile2 false. The file joins match kinds 5 and 6 keyed by the proposal's ID
  // as text.
  return relation("FC_KHThuyetMinh", {ParameterDef::required("MaSV", T::Text)}, columns,
                  R"(FROM "KHThuyetMinh" t
                     LEFT JOIN "KHDangKy" d ON d."DangKyID" = t."DangKyID"
                     LEFT JOIN "KHThongBao" tb ON tb."ThongBaoID" = d."ThongBaoID"
                     LEFT JOIN "KHLoaiHinh" lh ON lh."LoaiHinhID" = t."LoaiHinhID"
                     LEFT JOIN "KHLinhVuc" lv ON lv."LinhVucID" = t."LinhVucID"
                     LEFT JOIN "DonVi" dv ON dv."MaDV" = t."MaDV"
                     LEFT JOIN "StoredFile" f5 ON f5."Nhom" = 'KH' AND f5."Loai" = 5 AND f5."Khoa" = CAST(t."ID" AS TEXT)
                     LEFT JOIN "StoredFile" f6 ON f6."Nhom" = 'KH' AND f6."Loai" = 6 AND f6."Khoa" = CAST(t."ID" AS TEXT)
                     WHERE t."MaSV" = @MaSV
                        OR t."ThuyetMinhID" IN (SELECT g."MaThamGia" FROM "KHThamGia" g WHERE g."MaNguoi" = @MaSV))");
}

// The unit of a student: the faculty of the major of the student's class.
Value unitOf(store::Connection& c, const std::string& maSV) {
  // The joins are inner joins, so a student without a class, or a class whose major row is
  // missing, yields no row.
  ResultSet r = rawQuery(c, R"(SELECT n."MaDV" FROM "SinhVien" s JOIN "Lop" l ON l."MaLop" = s."MaLop"
                               JOIN "Nganh" n ON n."MaNganh" = l."MaNganh" WHERE s."MaSV" = ?)",
                         {Value::text(maSV)});
  // A miss returns SQL null rather than throwing, so create() then inserts the proposal with a
  // null MaDV.
  return r.rows.empty() ? Value::null() : r.rows[0][0];
}

// Creates a proposal from the registration DangKyID. It checks ownership, the notice deadline and
// that no proposal exists yet, copies the registration's form into a new row, assigns the final
// code and enrols the student as participant 1, all inside one writeOrRefuse call.
ResultSet create(ExecContext& ctx, const Args& a) {
  const std::string dangKyID = a.text("DangKyID"), maSV = a.text("MaSV");
  // This runs before the write is opened, so a refusal from it is raised outside writeOrRefuse's
  // Refusal handler.
  requireOwnStudent(ctx, maSV, "USP_KHThuyetMinh_Insert");
  // One timestamp serves the deadline check, NgayInsert and the year in the code, so all three
  // agree.
  const DateTime now = ctx.now();
  // Set inside the lambda and read after it for the reply message.
  std::string code;
  try {
    writeOrRefuse(ctx, "USP_KHThuyetMinh_Insert", [&](store::Connection& c) {
      ResultSet r = rawQuery(c, R"(SELECT d."MaSV", tb."NgayCuoi" FROM "KHDangKy" d
                                   LEFT JOIN "KHThongBao" tb ON tb."ThongBaoID" = d."ThongBaoID"
                                   WHERE d."DangKyID" = ?)",
                             {Value::text(dangKyID)});
      // A missing registration and one belonging to another student get one and the same refusal.
      if (r.rows.empty() || toText(r.rows[0][0]) != maSV)
        throw Refusal{"Không tìm thấy đăng ký đề tài " + dangKyID + " của sinh viên " + maSV + ".",
                      "registration " + dangKyID + " is not " + maSV + "'s"};
      // When the stored deadline does not yield a DateTime, for instance because there is no
      // notice row, no deadline is enforced.
      Value deadline = sql::fromStore(r.rows[0][1], T::DateTime);
      // The comparison is strict: a deadline equal to now still allows creation.
      if (deadline.type() == T::DateTime && deadline.asDateTime() < now)
        throw Refusal{"Thông báo của đăng ký " + dangKyID + " đã hết hạn, không tạo được thuyết minh.",
                      "registration " + dangKyID + ": notice expired"};
      // At most one proposal per registration, so a second create for the same DangKyID is refused
      // here.
      if (toInt(rawQuery(c, R"(SELECT COUNT(*) FROM "KHThuyetMinh" WHERE "DangKyID" = ?)", {Value::text(dangKyID)})
                    .rows.at(0)
                    .at(0)) > 0)
        throw Refusal{"Đăng ký " + dangKyID + " đã có thuyết minh.", "registration " + dangKyID + " has a proposal"};
      // The proposal starts as a copy of the registration's form.
      execute(c,
              R"(INSERT INTO "KHThuyetMinh" ("ThuyetMinhID", "DangKyID", "MaSV", "DanhMucID", "TenDeTai", "ChuNhiem",
                   "NgayInsert", "Xong", "DonViDuyet", "TruongDuyet", "ThoiGian", "BatDau", "KetThuc", "KinhPhiTong",
                   "KinhPhiNN", "KinhPhiKhac", "LoaiHinhID", "LinhVucID", "MucTieu", "NoiDung", "SanPhamKhoaHoc",
                   "SanPhamDaoTao", "MaDV", "NguoiHD")
                 SELECT ?, d."DangKyID", d."MaSV", d."DanhMucID", d."TenDeTai", ?, ?, ?, ?, ?, d."ThoiGian", d."BatDau",
                   d."KetThuc", d."KinhPhiTong", d."KinhPhiNN", d."KinhPhiKhac", d."LoaiHinhID", d."LinhVucID",
                   d."MucTieu", d."NoiDung", d."SanPhamKhoaHoc", d."SanPhamDaoTao", ?, d."NguoiHD"
                 FROM "KHDangKy" d WHERE d."DangKyID" = ?)",
              {Value::text("TM?" + dangKyID), Value::text(personName(c, maSV)), Value::dateTime(now),
               Value::boolean(false), Value::boolean(false), Value::boolean(false), unitOf(c, maSV),
               Value::text(dangKyID)});
      // The new row is found again by DangKyID, which the count check above leaves unique, to
      // learn its identity. .at(0) throws if the insert produced no row.
      int64_t id = toInt(rawQuery(c, R"(SELECT "ID" FROM "KHThuyetMinh" WHERE "DangKyID" = ?)",
                                  {Value::text(dangKyID)})
                             .rows.at(0)
                             .at(0));
      // "TM", a four-digit year and four digits of the ID make 10 characters for years up to 9999,
      // well inside the buffer.
      char buf[32];
      // Example: year 2026 with ID 12345 gives 12345 % 10000 = 2345 and code TM20262345, and ID 7
      // gives TM20260007.
      std::snprintf(buf, sizeof buf, "TM%04d%04lld", now.year, static_cast<long long>(id % 10000));
      code = buf;
      // The identity keeps codes apart past 9999 proposals a year.
      if (toInt(rawQuery(c, R"(SELECT COUNT(*) FROM "KHThuyetMinh" WHERE "ThuyetMinhID" = ?)", {Value::text(code)})
                    .rows.at(0)
                    .at(0)) > 0)
        code += "-" + std::to_string(id);
      // Replaces the provisional "TM?" plus DangKyID written by the insert. The code must be final
      // before KHThamGia rows are keyed by it.
      execute(c, R"(UPDATE "KHThuyetMinh" SET "ThuyetMinhID" = ? WHERE "ID" = ?)",
              {Value::text(code), Value::integer(id)});
      // The creating student is recorded as a student participant with number 1, keyed by the new
      // code.
      execute(c, R"(INSERT INTO "KHThamGia" ("MaThamGia", "MaNguoi", "LaSinhVien", "STT") VALUES (?, ?, ?, 1))",
              {Value::text(code), Value::text(maSV), Value::boolean(true)});
    });
  } catch (const store::StoreError& e) {
    // Two creations from one registration at once: the second finds the first.
    if (e.kind() != store::StoreError::Kind::Constraint) throw;
    // A non-constraint store error was rethrown above, so only a constraint failure reaches here.
    // It is logged like an in-lambda refusal.
    ctx.refuse("USP_KHThuyetMinh_Insert", "registration " + dangKyID + " has a proposal (concurrent)");
    // The client gets the same text as the in-lambda "has a proposal" refusal, so both paths look
    // alike.
    throw sql::SqlError(sql::ErrorKind::ProcedureFailed, "Đăng ký " + dangKyID + " đã có thuyết minh.");
  }
  // On success the reply is one row with Err 0 and a message naming the new code.
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("Đã tạo thuyết minh " + code + ".")}});
}

// Values of the update the student may write. The supervisor, the
// assessment and the requested corrections are the faculty's and are not
// taken from here.
ResultSet update(ExecContext& ctx, const Args& a) {
  // The student is taken from IDCB, not MaSV, and checked before the write is opened.
  requireOwnStudent(ctx, a.text("IDCB"), "USP_KHThuyetMinh_Upd");
  const DateTime day = today(ctx);
  writeOrRefuse(ctx, "USP_KHThuyetMinh_Upd", [&](store::Connection& c) {
    // The proposal is looked up by its numeric ID, not by its code.
    auto w = proposalById(c, a.integer("ID"), day);
    if (!w) throw Refusal{kNoProposal, "proposal id " + std::to_string(a.integer("ID")) + " unknown"};
    // Any participant may edit (leaderOnly false). mustBeOpen is false so the approved and done
    // states are handled by hand below instead of through lockText.
    requireChange(c, ctx, *w, false, false);
    // This is tested before the done branch, so on an approved proposal even taking Xong back is
    // refused.
    if (w->approved()) throw Refusal{kProposalApproved, "proposal " + w->code + " is approved"};
    const bool xong = a.boolean("Xong");
    if (w->xong) {
      // Done: only taking the mark back is allowed, the details stay.
      if (a.isNull("Xong") || xong) throw Refusal{kProposalDone, "proposal " + w->code + " is done"};
      execute(c, R"(UPDATE "KHThuyetMinh" SET "Xong" = ? WHERE "ID" = ?)",
              {Value::boolean(false), Value::integer(w->id)});
      // This leaves only the lambda; the reply row is built after the write.
      return;
    }
    // The limits are in characters. For example, a 501-character TenDeTai is refused before any
    // code lookup.
    for (auto [field, max] : std::vector<std::pair<const char*, size_t>>{{"TenDeTai", 500},
                                                                        {"ThoiGian", 100},
                                                                        {"GhiChu", 2000},
                                                                        {"MucTieu", 4000},
                                                                        {"NoiDung", 4000},
                                                                        {"SanPhamKhoaHoc", 500},
                                                                        {"SanPhamDaoTao", 500}})
      requireLength(field, a.text(field), max);
    // Any refusal here throws before the UPDATE, so nothing is written.
    const CheckedWorkValues v = checkWorkValues(c, a);
    // Only DanhMucID keeps its stored value when given null (COALESCE). Every other listed column
    // is overwritten, so an omitted parameter clears it. KinhPhiTong comes from checkWorkValues
    // and is recomputed from the two parts sent.
    execute(c,
            R"(UPDATE "KHThuyetMinh" SET "DanhMucID" = COALESCE(?, "DanhMucID"), "LinhVucID" = ?, "TenDeTai" = ?,
                 "ThoiGian" = ?, "LoaiHinhID" = ?, "GhiChu" = ?, "MucTieu" = ?, "NoiDung" = ?,
                 "SanPhamKhoaHoc" = ?, "SanPhamDaoTao" = ?, "KinhPhiNN" = ?, "KinhPhiKhac" = ?, "KinhPhiTong" = ?,
                 "MaDV" = ?, "Xong" = ?, "BatDau" = ?, "KetThuc" = ?
               WHERE "ID" = ?)",
            {v.danhMuc, v.linhVuc, a["TenDeTai"], a["ThoiGian"], v.loaiHinh, a["GhiChu"],
             a["MucTieu"], a["NoiDung"], a["SanPhamKhoaHoc"], a["SanPhamDaoTao"], a["KinhPhiNN"], a["KinhPhiKhac"],
             v.kinhPhiTong, v.maDV, Value::boolean(xong), a["BatDau"], a["KetThuc"], Value::integer(w->id)});
  });
  // The reply is one row with Err 0 and an empty message.
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

// Deletes a proposal together with its participants and stored files. It is refused when a project
// refers to the proposal.
ResultSet remove(ExecContext& ctx, const Args& a) {
  const DateTime day = today(ctx);
  writeOrRefuse(ctx, "USP_KHThuyetMinh_Del", [&](store::Connection& c) {
    auto w = proposalById(c, a.integer("ID"), day);
    if (!w) throw Refusal{kNoProposal, "proposal id " + std::to_string(a.integer("ID")) + " unknown"};
    // Only the owner may delete, even where other participants may edit.
    requireChange(c, ctx, *w, true);
    // A project in KHDeTaiCS keyed by this proposal's code blocks the deletion.
    if (toInt(rawQuery(c, R"(SELECT COUNT(*) FROM "KHDeTaiCS" WHERE "ThuyetMinhID" = ?)", {Value::text(w->code)})
                  .rows.at(0)
                  .at(0)) > 0)
      throw Refusal{"Thuyết minh " + w->code + " đã có đề tài, không xóa được.", "proposal " + w->code + " has a project"};
    // Dependent rows go first: participants keyed by the code, then the files of kinds 5 and 6
    // keyed by the ID as text, then the proposal row.
    execute(c, R"(DELETE FROM "KHThamGia" WHERE "MaThamGia" = ?)", {Value::text(w->code)});
    execute(c, R"(DELETE FROM "StoredFile" WHERE "Nhom" = ? AND "Loai" IN (5, 6) AND "Khoa" = ?)",
            {Value::text(store::stored_file::kResearch), Value::text(std::to_string(w->id))});
    execute(c, R"(DELETE FROM "KHThuyetMinh" WHERE "ID" = ?)", {Value::integer(w->id)});
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

}  // namespace

void registerProposalObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(proposals());
  catalog.addProcedure({"USP_KHThuyetMinh_Insert",
                        {ParameterDef::required("DangKyID", T::Text), ParameterDef::required("MaSV", T::Text),
                         ParameterDef::optional("Loai", T::Integer)},
                        create});
  // ID and IDCB are required, and the rest are optional, so a call may send any subset of the
  // fields.
  std::vector<ParameterDef> upd = {ParameterDef::required("ID", T::Integer), ParameterDef::required("IDCB", T::Text)};
  for (const char* text : {"DanhMucID", "LinhVucID", "TenDeTai", "NguoiHD", "ThoiGian", "LoaiHinhID", "GhiChu",
                           "MucTieu", "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao", "YKienDieuChinh", "MaDV"})
    upd.push_back(ParameterDef::optional(text, T::Text));
  for (const char* number : {"DanhGia", "KinhPhiNN", "KinhPhiKhac"}) upd.push_back(ParameterDef::optional(number, T::Float));
  upd.push_back(ParameterDef::optional("Xong", T::Boolean));
  upd.push_back(ParameterDef::optional("BatDau", T::DateTime));
  upd.push_back(ParameterDef::optional("KetThuc", T::DateTime));
  catalog::ProcedureDef updDef{"USP_KHThuyetMinh_Upd", upd, update};
  updDef.malformedCall =
      "Giá trị không hợp lệ trong nội dung thuyết minh: số tiền, loại hình, đánh giá phải là số, Xong phải là True "
      "hoặc False. Dữ liệu không được lưu.";
  catalog.addProcedure(updDef);
  catalog.addProcedure({"USP_KHThuyetMinh_Del", {ParameterDef::required("ID", T::Integer)}, remove});

  using catalog::Access;
  // Each example is registered as a query shape with the access it needs. The table-function
  // queries require OwnStudent.
  for (const char* example :
       {"Select * From FC_KHThuyetMinh('SV0001')", "Select * From FC_KHThuyetMinh('SV0001') where ID=5",
        "Select * From FC_KHThuyetMinh('SV0001') where not ThuyetMinhID in (Select isnull(ThuyetMinhID,char(32)) From "
        "FC_KHDeTaiCS('SV0001',1))",
        "Select * From FC_KHDangKy('SV0001') where not DangKyID in (Select isnull(DangKyID,char(32))  From "
        "FC_KHThuyetMinh('SV0001'))",
        "Select * From FC_KHDangKy('SV0001') where not DangKyID in (Select DangKyID  From FC_KHThuyetMinh('SV0001'))"})
    catalog.addShape({example, Access::OwnStudent});
  // The procedures check their own rights.
  for (const char* example :
       {"Exec  USP_KHThuyetMinh_Insert 'DK20260001','SV0001',1", "Exec USP_KHThuyetMinh_Del 5",
        "Exec USP_KHThuyetMinh_Upd @ID=5,@IDCB ='SV0001',@DanhMucID ='KH00000',@LinhVucID ='102',@TenDeTai =N'x',"
        "@NguoiHD ='GV1',@ThoiGian ='9',@LoaiHinhID =2,@GhiChu =N'x',@MucTieu =N'x',@NoiDung =N'x',"
        "@SanPhamKhoaHoc =N'x',@SanPhamDaoTao =N'x',@DanhGia =1,@YKienDieuChinh =N'x',@KinhPhiNN =1,"
        "@KinhPhiKhac =1,@MaDV =N'CNTT',@Xong =True,@BatDau ='20260301',@KetThuc ='20261130'"})
    catalog.addShape({example, Access::Anyone});
}

}  // namespace qzv::procs::research
