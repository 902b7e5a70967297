// Institution-level projects: the student's list (FC_KHDeTaiCS), creation
// from an approved proposal, the named-parameter update, the deletion and
// the member text rebuilt from the participants.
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

// Loai 1: the projects the student leads or takes part in (the only list
// the student client asks for); any other kind answers no rows.
catalog::RelationDef projects() {
  // CoFile is true when a stored file is keyed to the project's ID. HetHan3 compares the extension
  // date, or the end date without one, against @Today. TenFile prefers the stored file's name over
  // the column.
  static const std::vector<OutColumn> columns = {
      {R"(ROW_NUMBER() OVER (ORDER BY p."ID"))", "TT", T::Integer},
      {R"(p."ID")", "ID", T::Integer},
      {R"(p."DeTaiID")", "DeTaiID", T::Text},
      {R"(p."ThuyetMinhID")", "ThuyetMinhID", T::Text},
      {R"(tb."NamTB")", "NamTB", T::Integer},
      {R"(p."DanhMucID")", "DanhMucID", T::Text},
      {R"(p."TenDeTai")", "TenDeTai", T::Text},
      {R"(p."EnglishTitle")", "EnglishTitle", T::Text},
      {R"(p."MaSo")", "MaSo", T::Text},
      {R"(p."ChuNhiem")", "ChuNhiem", T::Text},
      {R"(p."Xong")", "Xong", T::Boolean},
      {R"(p."DonViDuyet")", "DonViDuyet", T::Boolean},
      {R"(p."TruongDuyet")", "TruongDuyet", T::Boolean},
      {R"(CASE WHEN f7."ID" IS NULL THEN FALSE ELSE TRUE END)", "CoFile", T::Boolean},
      {R"(CASE WHEN COALESCE(p."GiaHan", p."KetThuc") < @Today THEN TRUE ELSE FALSE END)", "HetHan3", T::Boolean},
      {R"(p."SoTiet")", "SoTiet", T::Float},
      {R"(p."NamTinhGio")", "NamTinhGio", T::Integer},
      {R"(p."ThoiGian")", "ThoiGian", T::Text},
      {R"(p."BatDau")", "BatDau", T::DateTime},
      {R"(p."KetThuc")", "KetThuc", T::DateTime},
      {R"(p."TienDo")", "TienDo", T::DateTime},
      {R"(p."GiaHan")", "GiaHan", T::DateTime},
      {R"(p."NghiemThu")", "NghiemThu", T::DateTime},
      {R"(p."KinhPhiTong")", "KinhPhiTong", T::Float},
      {R"(p."KinhPhiNN")", "KinhPhiNN", T::Float},
      {R"(p."KinhPhiKhac")", "KinhPhiKhac", T::Float},
      {R"(p."LoaiHinhID")", "LoaiHinhID", T::Text},
      {R"(lh."LoaiHinh")", "LoaiHinh", T::Text},
      {R"(p."LinhVucID")", "LinhVucID", T::Text},
      {R"(lv."LinhVuc1")", "LinhVuc1", T::Text},
      {R"(lv."TenLinhVuc")", "TenLinhVuc", T::Text},
      {R"(p."MucTieu")", "MucTieu", T::Text},
      {R"(p."NoiDung")", "NoiDung", T::Text},
      {R"(p."SanPhamKhoaHoc")", "SanPhamKhoaHoc", T::Text},
      {R"(p."SanPhamDaoTao")", "SanPhamDaoTao", T::Text},
      {R"(p."TomTat")", "TomTat", T::Text},
      {R"(p."Summary")", "Summary", T::Text},
      {R"(p."ThamGia")", "ThamGia", T::Text},
      {R"(p."MaDV")", "MaDV", T::Text},
      {R"(dv."TenDonVi")", "TenDonVi", T::Text},
      // The budget file stays on the proposal: its row key, 0 without one.
      {R"(CASE WHEN f6."ID" IS NULL THEN 0 ELSE t."ID" END)", "XLs", T::Integer},
      {R"(f6."TenFile")", "FileXLS", T::Text},
      {R"(p."GhiChu")", "GhiChu", T::Text},
      {R"(COALESCE(f7."TenFile", p."TenFile"))", "TenFile", T::Text},
      {R"(p."MaSV")", "MaSV", T::Text},
  };
  // Any Loai other than 1 makes the WHERE false, giving no rows. With Loai 1 the student sees
  // projects whose MaSV is theirs or whose DeTaiID lists them in KHThamGia. Stored files are
  // matched by the row ID rendered as text.
  return relation("FC_KHDeTaiCS", {ParameterDef::required("MaSV", T::Text), ParameterDef::required("Loai", T::Integer)},
                  columns,
                  R"(FROM "KHDeTaiCS" p
                     LEFT JOIN "KHThuyetMinh" t ON t."ThuyetMinhID" = p."ThuyetMinhID"
                     LEFT JOIN "KHDangKy" d ON d."DangKyID" = t."DangKyID"
                     LEFT JOIN "KHThongBao" tb ON tb."ThongBaoID" = d."ThongBaoID"
                     LEFT JOIN "KHLoaiHinh" lh ON lh."LoaiHinhID" = p."LoaiHinhID"
                     LEFT JOIN "KHLinhVuc" lv ON lv."LinhVucID" = p."LinhVucID"
                     LEFT JOIN "DonVi" dv ON dv."MaDV" = p."MaDV"
                     LEFT JOIN "StoredFile" f6 ON f6."Nhom" = 'KH' AND f6."Loai" = 6 AND f6."Khoa" = CAST(t."ID" AS TEXT)
                     LEFT JOIN "StoredFile" f7 ON f7."Nhom" = 'KH' AND f7."Loai" = 7 AND f7."Khoa" = CAST(p."ID" AS TEXT)
                     WHERE @Loai = 1 AND (p."MaSV" = @MaSV
                        OR p."DeTaiID" IN (SELECT g."MaThamGia" FROM "KHThamGia" g WHERE g."MaNguoi" = @MaSV)))");
}

// Runs a one-parameter COUNT query and reads the first cell of the first row.
int64_t countOf(store::Connection& c, const char* sql, const std::string& key) {
  return toInt(rawQuery(c, sql, {Value::text(key)}).rows.at(0).at(0));
}

// Turns an approved, still-running proposal led by the caller into a project. The project row is
// copied from the proposal under a temporary code, then the final code is derived from the new row
// ID, and the participants are copied under that code.
ResultSet create(ExecContext& ctx, const Args& a) {
  const std::string thuyetMinhID = a.text("ThuyetMinhID"), maSV = a.text("MaSV");
  requireOwnStudent(ctx, maSV, "USP_KHDeTaiNCKH_Insert");
  const DateTime now = ctx.now(), day = today(ctx);
  std::string code;
  try {
    writeOrRefuse(ctx, "USP_KHDeTaiNCKH_Insert", [&](store::Connection& c) {
      ResultSet r = rawQuery(c, R"(SELECT "ID", "KetThuc" FROM "KHThuyetMinh" WHERE "ThuyetMinhID" = ?)",
                             {Value::text(thuyetMinhID)});
      // The proposal is reloaded through proposalById by numeric ID, giving a Work with owner and
      // approval state.
      auto w = r.rows.empty() ? std::nullopt : proposalById(c, toInt(r.rows[0][0]), day);
      if (!w || w->owner != maSV)
        throw Refusal{"Không tìm thấy thuyết minh " + thuyetMinhID + " do sinh viên " + maSV + " làm chủ nhiệm.",
                      "proposal " + thuyetMinhID + " is not led by " + maSV};
      if (!w->approved())
        throw Refusal{"Thuyết minh " + thuyetMinhID + " chưa được Khoa hoặc Trường duyệt, chưa tạo được đề tài.",
                      "proposal " + thuyetMinhID + " not approved"};
      // A NULL or unreadable end date does not come back as a DateTime, so the date check is
      // skipped.
      Value end = sql::fromStore(r.rows[0][1], T::DateTime);
      // Strictly before today: a proposal ending today can still become a project.
      if (end.type() == T::DateTime && end.asDateTime() < day)
        throw Refusal{"Thuyết minh " + thuyetMinhID + " đã hết thời gian thực hiện, không tạo được đề tài.",
                      "proposal " + thuyetMinhID + " past its end"};
      // At most one project per proposal. This also makes the later lookup by ThuyetMinhID return
      // the new row alone.
      if (countOf(c, R"(SELECT COUNT(*) FROM "KHDeTaiCS" WHERE "ThuyetMinhID" = ?)", thuyetMinhID) > 0)
        throw Refusal{"Thuyết minh " + thuyetMinhID + " đã có đề tài.", "proposal " + thuyetMinhID + " has a project"};
      // DeTaiID starts as "DT?" plus the proposal code until the row ID is known. Xong, DonViDuyet
      // and TruongDuyet all start false, and every content field is copied from the proposal.
      execute(c,
              R"(INSERT INTO "KHDeTaiCS" ("DeTaiID", "ThuyetMinhID", "MaSV", "DanhMucID", "TenDeTai", "ChuNhiem",
                   "NgayInsert", "Xong", "DonViDuyet", "TruongDuyet", "SoTiet", "ThoiGian", "BatDau", "KetThuc",
                   "KinhPhiTong", "KinhPhiNN", "KinhPhiKhac", "LoaiHinhID", "LinhVucID", "MucTieu", "NoiDung",
                   "SanPhamKhoaHoc", "SanPhamDaoTao", "MaDV")
                 SELECT ?, t."ThuyetMinhID", t."MaSV", t."DanhMucID", t."TenDeTai", t."ChuNhiem", ?, ?, ?, ?, t."SoTiet",
                   t."ThoiGian", t."BatDau", t."KetThuc", t."KinhPhiTong", t."KinhPhiNN", t."KinhPhiKhac",
                   t."LoaiHinhID", t."LinhVucID", t."MucTieu", t."NoiDung", t."SanPhamKhoaHoc", t."SanPhamDaoTao",
                   t."MaDV"
                 FROM "KHThuyetMinh" t WHERE t."ThuyetMinhID" = ?)",
              {Value::text("DT?" + thuyetMinhID), Value::dateTime(now), Value::boolean(false), Value::boolean(false),
               Value::boolean(false), Value::text(thuyetMinhID)});
      int64_t id = toInt(rawQuery(c, R"(SELECT "ID" FROM "KHDeTaiCS" WHERE "ThuyetMinhID" = ?)",
                                  {Value::text(thuyetMinhID)})
                             .rows.at(0)
                             .at(0));
      char buf[32];
      // Four-digit year, then the ID modulo 10000 padded to four digits. In 2026, ID 5 gives
      // DT20260005 and ID 12345 gives DT20262345.
      std::snprintf(buf, sizeof buf, "DT%04d%04lld", now.year, static_cast<long long>(id % 10000));
      code = buf;
      // Modulo can repeat: IDs 5 and 10005 both give …0005 in one year. The second then becomes
      // DT20260005-10005.
      if (countOf(c, R"(SELECT COUNT(*) FROM "KHDeTaiCS" WHERE "DeTaiID" = ?)", code) > 0)
        code += "-" + std::to_string(id);
      execute(c, R"(UPDATE "KHDeTaiCS" SET "DeTaiID" = ? WHERE "ID" = ?)", {Value::text(code), Value::integer(id)});
      // The people of the proposal carry on into the project.
      execute(c,
              R"(INSERT INTO "KHThamGia" ("MaThamGia", "MaNguoi", "LaSinhVien", "STT", "SoTiet")
                 SELECT ?, g."MaNguoi", g."LaSinhVien", g."STT", g."SoTiet" FROM "KHThamGia" g WHERE g."MaThamGia" = ?)",
              {Value::text(code), Value::text(thuyetMinhID)});
    });
  } catch (const store::StoreError& e) {
    // A constraint violation is read as another call creating a project for the same proposal at
    // once; other store errors propagate.
    if (e.kind() != store::StoreError::Kind::Constraint) throw;
    ctx.refuse("USP_KHDeTaiNCKH_Insert", "proposal " + thuyetMinhID + " has a project (concurrent)");
    throw sql::SqlError(sql::ErrorKind::ProcedureFailed, "Thuyết minh " + thuyetMinhID + " đã có đề tài.");
  }
  // The verdict's NoiDung carries the new code for the client to show.
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("Đã tạo đề tài " + code + ".")}});
}

ResultSet update(ExecContext& ctx, const Args& a) {
  // Here the own-student check is made against IDCB, which holds the student code in this call.
  requireOwnStudent(ctx, a.text("IDCB"), "USP_KHDeTaiNCKH_Upd");
  const DateTime day = today(ctx);
  writeOrRefuse(ctx, "USP_KHDeTaiNCKH_Upd", [&](store::Connection& c) {
    auto w = projectById(c, a.integer("ID"), day);
    if (!w) throw Refusal{kNoProject, "project id " + std::to_string(a.integer("ID")) + " unknown"};
    // An approved or expired project is refused with its own lock text.
    requireChange(c, ctx, *w, false, false);
    if (w->approved() || w->expired) throw Refusal{w->lockText(), "project " + w->code + " is locked"};
    const bool xong = a.boolean("Xong");
    // A finished project accepts only Xong explicitly false. That reopens it and changes nothing
    // else, and a null or true Xong is refused.
    if (w->xong) {
      if (a.isNull("Xong") || xong) throw Refusal{kProjectDone, "project " + w->code + " is done"};
      execute(c, R"(UPDATE "KHDeTaiCS" SET "Xong" = ? WHERE "ID" = ?)", {Value::boolean(false), Value::integer(w->id)});
      return;
    }
    // Each text argument is checked against its maximum length before anything is written, e.g.
    // TenDeTai up to 500 and MucTieu up to 4000.
    for (auto [field, max] : std::vector<std::pair<const char*, size_t>>{{"TenDeTai", 500},
                                                                        {"EnglishTitle", 500},
                                                                        {"MaSo", 50},
                                                                        {"ChuNhiem", 200},
                                                                        {"ThamGia", 2000},
                                                                        {"ThoiGian", 100},
                                                                        {"GhiChu", 2000},
                                                                        {"MucTieu", 4000},
                                                                        {"NoiDung", 4000},
                                                                        {"SanPhamKhoaHoc", 500},
                                                                        {"SanPhamDaoTao", 500},
                                                                        {"TomTat", 2000},
                                                                        {"Summary", 2000}})
      requireLength(field, a.text(field), max);
    // DanhMucID, LinhVucID, LoaiHinhID, MaDV and the total budget are written from
    // checkWorkValues' result rather than the raw arguments. DanhMucID is written through
    // COALESCE, so a null keeps the stored one.
    const CheckedWorkValues v = checkWorkValues(c, a);
    // TienDo is checked here, while BatDau and KetThuc are written as sent.
    requirePlausibleDate("TienDo", a["TienDo"]);
    // The extension, the acceptance date and the official code are the
    // staff's: sent back with the row, never taken from it.
    execute(c,
            R"(UPDATE "KHDeTaiCS" SET "DanhMucID" = COALESCE(?, "DanhMucID"), "LinhVucID" = ?, "TenDeTai" = ?,
                 "ThoiGian" = ?, "LoaiHinhID" = ?, "GhiChu" = ?, "MucTieu" = ?, "NoiDung" = ?, "SanPhamKhoaHoc" = ?,
                 "SanPhamDaoTao" = ?, "KinhPhiNN" = ?, "KinhPhiKhac" = ?, "KinhPhiTong" = ?, "Xong" = ?,
                 "BatDau" = ?, "KetThuc" = ?, "TienDo" = ?, "TomTat" = ?, "Summary" = ?, "EnglishTitle" = ?,
                 "ChuNhiem" = ?, "ThamGia" = ?, "MaDV" = ?
               WHERE "ID" = ?)",
            {v.danhMuc, v.linhVuc, a["TenDeTai"], a["ThoiGian"], v.loaiHinh, a["GhiChu"], a["MucTieu"],
             a["NoiDung"], a["SanPhamKhoaHoc"], a["SanPhamDaoTao"], a["KinhPhiNN"], a["KinhPhiKhac"], v.kinhPhiTong,
             Value::boolean(xong), a["BatDau"], a["KetThuc"], a["TienDo"], a["TomTat"], a["Summary"],
             a["EnglishTitle"], a["ChuNhiem"], a["ThamGia"], v.maDV, Value::integer(w->id)});
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

// Children go first: the project's participants, then the files keyed to its ID as text, then the
// row itself. All of this runs in one write, and requireChange is passed true as in adding
// participants.
ResultSet remove(ExecContext& ctx, const Args& a) {
  const DateTime day = today(ctx);
  writeOrRefuse(ctx, "USP_KHDeTaiNCKH_Del", [&](store::Connection& c) {
    auto w = projectById(c, a.integer("ID"), day);
    if (!w) throw Refusal{kNoProject, "project id " + std::to_string(a.integer("ID")) + " unknown"};
    requireChange(c, ctx, *w, true);
    execute(c, R"(DELETE FROM "KHThamGia" WHERE "MaThamGia" = ?)", {Value::text(w->code)});
    execute(c, R"(DELETE FROM "StoredFile" WHERE "Nhom" = ? AND "Loai" = 7 AND "Khoa" = ?)",
            {Value::text(store::stored_file::kResearch), Value::text(std::to_string(w->id))});
    execute(c, R"(DELETE FROM "KHDeTaiCS" WHERE "ID" = ?)", {Value::integer(w->id)});
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

// The member text: the participants' names in the order of the list,
// each with the role it has.
ResultSet rebuildMembers(ExecContext& ctx, const Args& a) {
  // The project is found by its code, then reloaded by ID through projectById, so the lock and
  // rights checks see a full Work.
  const DateTime day = today(ctx);
  const std::string code = a.text("DeTaiID");
  writeOrRefuse(ctx, "USP_KHDeTai_UpThanhVien", [&](store::Connection& c) {
    ResultSet id = rawQuery(c, R"(SELECT "ID" FROM "KHDeTaiCS" WHERE "DeTaiID" = ?)", {Value::text(code)});
    auto w = id.rows.empty() ? std::nullopt : projectById(c, toInt(id.rows[0][0]), day);
    if (!w) throw Refusal{kNoProject, "project " + code + " unknown"};
    requireChange(c, ctx, *w, false);
    ResultSet people = rawQuery(c, R"(SELECT g."MaNguoi", l."LoaiThamGia" FROM "KHThamGia" g
                                      LEFT JOIN "KHLoaiThamGia" l ON l."STT" = g."STT"
                                      WHERE g."MaThamGia" = ? ORDER BY g."ID")",
                                {Value::text(code)});
    std::string text;
    // Entries follow the list's row order as "Name (role)", joined by ", ". An unknown person
    // falls back to the raw code, and a missing role drops the parentheses. With two rows this
    // gives "A (r1), B". With no participants, ThamGia becomes empty.
    for (const Row& p : people.rows) {
      std::string name = personName(c, toText(p[0]));
      if (name.empty()) name = toText(p[0]);
      std::string role = toText(p[1]);
      text += (text.empty() ? "" : ", ") + name + (role.empty() ? "" : " (" + role + ")");
    }
    execute(c, R"(UPDATE "KHDeTaiCS" SET "ThamGia" = ? WHERE "ID" = ?)", {Value::text(text), Value::integer(w->id)});
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

}  // namespace

void registerProjectObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(projects());
  catalog.addProcedure({"USP_KHDeTaiNCKH_Insert",
                        {ParameterDef::required("ThuyetMinhID", T::Text), ParameterDef::required("MaSV", T::Text),
                         ParameterDef::optional("Loai", T::Integer)},
                        create});
  // ID and IDCB are required; every content field is optional so partial named calls parse.
  std::vector<ParameterDef> upd = {ParameterDef::required("ID", T::Integer), ParameterDef::required("IDCB", T::Text)};
  for (const char* text : {"DanhMucID", "LinhVucID", "TenDeTai", "ThoiGian", "LoaiHinhID", "GhiChu", "MucTieu",
                           "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao", "TomTat", "Summary", "EnglishTitle", "MaSo",
                           "ChuNhiem", "ThamGia", "MaDV"})
    upd.push_back(ParameterDef::optional(text, T::Text));
  for (const char* number : {"KinhPhiNN", "KinhPhiKhac"}) upd.push_back(ParameterDef::optional(number, T::Float));
  upd.push_back(ParameterDef::optional("Xong", T::Boolean));
  // GiaHan and NghiemThu are accepted so the client's full call parses, but update never reads
  // them.
  for (const char* date : {"BatDau", "KetThuc", "TienDo", "GiaHan", "NghiemThu"})
    upd.push_back(ParameterDef::optional(date, T::DateTime));
  catalog::ProcedureDef updDef{"USP_KHDeTaiNCKH_Upd", upd, update};
  // Shown when a number, date or Xong in the call cannot be converted.
  updDef.malformedCall =
      "Giá trị không hợp lệ trong nội dung đề tài: số tiền, loại hình phải là số, Xong phải là True hoặc False. "
      "Dữ liệu không được lưu.";
  catalog.addProcedure(updDef);
  catalog.addProcedure({"USP_KHDeTaiNCKH_Del", {ParameterDef::required("ID", T::Integer)}, remove});
  catalog.addProcedure(
      {"USP_KHDeTai_UpThanhVien", {ParameterDef::required("DeTaiID", T::Text)}, rebuildMembers});

  using catalog::Access;
  // The list shapes need Access::OwnStudent, which is stricter than the procedure shapes below.
  // Those are open to anyone because each procedure checks rights itself.
  for (const char* example : {"Select * From FC_KHDeTaiCS('SV0001',1)", "Select * From FC_KHDeTaiCS('SV0001',1) where ID=5"})
    catalog.addShape({example, Access::OwnStudent});
  for (const char* example :
       {"Exec  USP_KHDeTaiNCKH_Insert 'TM20260001','SV0001',1", "Exec USP_KHDeTaiNCKH_Del 5",
        "Exec  USP_KHDeTai_UpThanhVien  'DT20260001'",
        "Exec USP_KHDeTaiNCKH_Upd @ID=5,@IDCB ='SV0001',@DanhMucID ='KH00000',@LinhVucID ='102',@TenDeTai =N'x',"
        "@ThoiGian ='9',@LoaiHinhID =2,@GhiChu =N'x',@MucTieu =N'x',@NoiDung =N'x',@SanPhamKhoaHoc =N'x',"
        "@SanPhamDaoTao =N'x',@KinhPhiNN =1,@KinhPhiKhac =1,@Xong =True,@BatDau ='20260301',"
        "@KetThuc ='20261130',@TienDo ='20260715',@GiaHan ='20261231',@NghiemThu ='20270115',@TomTat =N'x',"
        "@Summary =N'x',@EnglishTitle =N'x',@MaSo =N'x',@ChuNhiem =N'x',@ThamGia =N'x',@MaDV =N'CNTT'"})
    catalog.addShape({example, Access::Anyone});
}

}  // namespace qzv::procs::research
