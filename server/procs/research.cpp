// Student research, the frame and the registration: notices, the people
// search, research attachments (exact bytes, bounded) and topic
// registrations. Every change names a row the session's verified student
// owns, and only while that row is open; refusals are audited and change
// nothing.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/utf8.h"
#include "server/procs/procs.h"
#include "server/procs/research_work.h"
#include "server/procs/result.h"
#include "server/procs/rights.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"
#include "server/store/stored_file.h"

namespace qzv::procs {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using catalog::RelationDef;
using V = ValueType;
namespace sf = store::stored_file;

// Compared with the blob's byte count; the refusal text calls this limit 2 MB.
constexpr size_t kResearchFileBytes = 2000000;  // as the client's limit
// Passed to the search as its LIMIT, after students and lecturers are merged and sorted.
constexpr int kMaxPeople = 50;                   // rows of one people search
// A student's registrations per notice are checked against this before an insert; the refusal text
// states the same 5.
constexpr int kMaxRegistrationsPerNotice = 5;

constexpr char kNoRegistration[] = "Không tìm thấy đăng ký đề tài.";
constexpr char kRegistrationLocked[] =
    "Đăng ký đề tài đã được duyệt hoặc thông báo đã hết hạn: không được thay đổi.";
constexpr char kRegistrationDone[] = "Đăng ký đề tài đã Xong: không được xóa.";
constexpr char kHasProposal[] = "Đăng ký đề tài đã có thuyết minh: không được xóa.";
constexpr char kNoticeClosed[] = "Thông báo đã hết hạn hoặc không tồn tại: không đăng ký mới được.";
constexpr char kTooManyRegistrations[] = "Bạn đã đăng ký tối đa 5 đề tài cho thông báo này.";
constexpr char kApproved[] = "Trường đã duyệt, không được đổi file!";
constexpr char kFileLocked[] = "Đề tài đã Xong hoặc đã được duyệt: không được đổi file.";
constexpr char kNoFile[] = "Chưa có file trên hệ thống.";
constexpr char kEmptyFile[] = "File rỗng: file không được lưu.";
constexpr char kFileTooLarge[] = "File có kích thước quá lớn (tối đa 2 MB): file không được lưu.";
constexpr char kBadFileType[] = "Loại file không hợp lệ: file không được lưu.";
constexpr char kBadKind[] = "Loại file không hợp lệ.";
constexpr char kBadValue[] =
    "Giá trị không hợp lệ trong nội dung đăng ký: số tiền, loại hình, đánh giá phải là số, Xong phải là True hoặc "
    "False. Dữ liệu không được lưu.";

// Every failure raises a procedure error whose message is the given text. Callers rely on it never
// returning.
[[noreturn]] void fail(const std::string& text) { throw sql::SqlError(sql::ErrorKind::ProcedureFailed, text); }

// An audited refusal.
[[noreturn]] void refuse(ExecContext& ctx, std::string_view kind, const std::string& detail, const std::string& text) {
  // The refusal is recorded through the context first, then raised.
  ctx.refuse(kind, detail);
  fail(text);
}

// Lowers ASCII letters only; every other byte, UTF-8 included, is kept. It is used for file
// extensions and flag words.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// ---- notices ----

RelationDef notices() {
  // The SQLite and Postgres bodies differ only in how NgayCuoi is formatted as dd/mm/yyyy. HetHan1
  // is 1 once the deadline is before @Now.
  const char* sqliteBody =
      R"(SELECT t."ID", t."ThongBaoID", t."TieuDeTB", t."NamTB", strftime('%d/%m/%Y', t."NgayCuoi") AS "NgayCuoi1",
                CASE WHEN t."NgayCuoi" < @Now THEN 1 ELSE 0 END AS "HetHan1", t."TenFile", t."NgayCuoi"
           FROM "KHThongBao" t WHERE t."Loai" = @Loai ORDER BY t."NgayCuoi", t."ID")";
  const char* postgresBody =
      R"(SELECT t."ID", t."ThongBaoID", t."TieuDeTB", t."NamTB", to_char(t."NgayCuoi", 'DD/MM/YYYY') AS "NgayCuoi1",
                CASE WHEN t."NgayCuoi" < @Now THEN 1 ELSE 0 END AS "HetHan1", t."TenFile", t."NgayCuoi"
           FROM "KHThongBao" t WHERE t."Loai" = @Loai ORDER BY t."NgayCuoi", t."ID")";
  return {"FC_KHThongBao",
          {ParameterDef::required("Loai", V::Integer)},
          {sqliteBody, {{store::Dialect::Postgres, postgresBody}}},
          {{"ID", V::Integer},
           {"ThongBaoID", V::Text},
           {"TieuDeTB", V::Text},
           {"NamTB", V::Integer},
           {"NgayCuoi1", V::Text},
           {"HetHan1", V::Boolean},
           {"TenFile", V::Text},
           {"NgayCuoi", V::DateTime}}};
}

// ---- registrations ----

RelationDef registrations() {
  // TT numbers the rows in ID order. CoFile is 1 when a kind-4 stored file in group 'KH' is keyed
  // by the registration's ID as text. HetHan1 follows the notice's deadline, so every registration
  // of an expired notice reads as expired.
  return {"FC_KHDangKy",
          {ParameterDef::required("MaSV", V::Text)},
          {R"(SELECT ROW_NUMBER() OVER (ORDER BY d."ID") AS "TT", d."ID", d."DangKyID", d."MaSV", d."DanhMucID",
                     d."ThongBaoID", t."NamTB", d."TenDeTai", d."Loai", d."ChuNhiem", d."NgayInsert", d."Xong",
                     d."DonViDuyet", d."TruongDuyet", d."KinhPhiTong",
                     CASE WHEN EXISTS (SELECT 1 FROM "StoredFile" f WHERE f."Nhom" = 'KH' AND f."Loai" = 4
                                         AND f."Khoa" = CAST(d."ID" AS TEXT)) THEN 1 ELSE 0 END AS "CoFile",
                     CASE WHEN t."NgayCuoi" < @Now THEN 1 ELSE 0 END AS "HetHan1",
                     d."ThoiGian" AS "ThoiGianThucHien", d."MucTieu", d."NoiDung", d."SanPhamKhoaHoc",
                     d."SanPhamDaoTao", d."ThoiGian", d."BatDau", d."KetThuc", d."KinhPhiNN", d."KinhPhiKhac",
                     d."LoaiHinhID", h."LoaiHinh", d."LinhVucID", v."LinhVuc1", v."TenLinhVuc", d."NguoiHD",
                     d."GhiChu", d."DanhGia", d."YKienDieuChinh", d."TenFile"
                FROM "KHDangKy" d
                JOIN "KHThongBao" t ON t."ThongBaoID" = d."ThongBaoID"
                LEFT JOIN "KHLoaiHinh" h ON h."LoaiHinhID" = d."LoaiHinhID"
                LEFT JOIN "KHLinhVuc" v ON v."LinhVucID" = d."LinhVucID"
                WHERE d."MaSV" = @MaSV ORDER BY d."ID")",
           {}},
          {{"TT", V::Integer},          {"ID", V::Integer},          {"DangKyID", V::Text},
           {"MaSV", V::Text},           {"DanhMucID", V::Text},      {"ThongBaoID", V::Text},
           {"NamTB", V::Integer},       {"TenDeTai", V::Text},       {"Loai", V::Text},
           {"ChuNhiem", V::Text},       {"NgayInsert", V::DateTime}, {"Xong", V::Boolean},
           {"DonViDuyet", V::Boolean},  {"TruongDuyet", V::Boolean}, {"KinhPhiTong", V::Float},
           {"CoFile", V::Boolean},      {"HetHan1", V::Boolean},     {"ThoiGianThucHien", V::Text},
           {"MucTieu", V::Text},        {"NoiDung", V::Text},        {"SanPhamKhoaHoc", V::Text},
           {"SanPhamDaoTao", V::Text},  {"ThoiGian", V::Text},       {"BatDau", V::DateTime},
           {"KetThuc", V::DateTime},    {"KinhPhiNN", V::Float},     {"KinhPhiKhac", V::Float},
           {"LoaiHinhID", V::Text},     {"LoaiHinh", V::Text},       {"LinhVucID", V::Text},
           {"LinhVuc1", V::Text},       {"TenLinhVuc", V::Text},     {"NguoiHD", V::Text},
           {"GhiChu", V::Text},         {"DanhGia", V::Text},        {"YKienDieuChinh", V::Text},
           {"TenFile", V::Text}}};
}

// The stored state that decides whether a change or delete is allowed, plus the owner it is
// checked against.
struct RegistrationRow {
  bool found = false;
  std::string maSV, thongBaoID;
  bool xong = false, donVi = false, truong = false, expired = false;
};

RegistrationRow readRegistration(store::Connection& c, int64_t id, const DateTime& now) {
  RegistrationRow r;
  ResultSet rs = rawQuery(c,
                          R"(SELECT d."MaSV", d."ThongBaoID", d."Xong", d."DonViDuyet", d."TruongDuyet",
                                    CASE WHEN t."NgayCuoi" < ? THEN 1 ELSE 0 END
                               FROM "KHDangKy" d JOIN "KHThongBao" t ON t."ThongBaoID" = d."ThongBaoID"
                              WHERE d."ID" = ?)",
                          {Value::dateTime(now), Value::integer(id)});
  if (rs.rows.empty()) return r;
  const Row& row = rs.rows[0];
  r.found = true;
  r.maSV = toText(row[0]);
  r.thongBaoID = toText(row[1]);
  // Each flag passes through fromStore as an integer and counts as set when nonzero, whatever form
  // the store keeps it in.
  r.xong = toInt(sql::fromStore(row[2], V::Integer)) != 0;
  r.donVi = toInt(sql::fromStore(row[3], V::Integer)) != 0;
  r.truong = toInt(sql::fromStore(row[4], V::Integer)) != 0;
  // Expired means the notice's last day is before the time passed in.
  r.expired = toInt(row[5]) != 0;
  return r;
}

// The row of `id`, owned by the session's verified student; refusals are
// audited and raised.
RegistrationRow ownRegistration(ExecContext& ctx, const Args& a, std::string_view kind) {
  RegistrationRow r;
  const int64_t id = a.integer("ID");
  // With a null ID no read happens, so the request is refused as not found.
  if (!a.isNull("ID")) ctx.db.read([&](store::Connection& c) { r = readRegistration(c, id, ctx.now()); });
  if (!r.found) refuse(ctx, kind, "registration " + std::to_string(id) + " not found", kNoRegistration);
  // Ownership is checked against the stored owner, not a code from the client, so a student cannot
  // reach another's row by ID.
  requireOwnStudent(ctx, r.maSV, kind);
  return r;
}

// USP_KHDangKy_Insert ThongBaoID, MaSV, Loai.
ResultSet insertRegistration(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  const std::string thongBaoID = a.text("ThongBaoID");
  requireOwnStudent(ctx, maSV, "USP_KHDangKy_Insert");
  const DateTime now = ctx.now();
  // Checked first and audited outside the write (the audit writes too);
  // the write checks again and only fails.
  int64_t year = 0, count = 0;
  bool open = false;
  // open means a type-1 notice with this ID whose deadline is not before now; year is that
  // notice's NamTB. count is this student's registrations on the notice.
  auto check = [&](store::Connection& c) {
    ResultSet n = rawQuery(c, R"(SELECT "NamTB" FROM "KHThongBao" WHERE "ThongBaoID" = ? AND "Loai" = 1 AND "NgayCuoi" >= ?)",
                           {Value::text(thongBaoID), Value::dateTime(now)});
    open = !n.rows.empty();
    year = open ? toInt(n.rows[0][0]) : 0;
    ResultSet k = rawQuery(c, R"(SELECT COUNT(*) FROM "KHDangKy" WHERE "MaSV" = ? AND "ThongBaoID" = ?)",
                           {Value::text(maSV), Value::text(thongBaoID)});
    count = toInt(k.rows[0][0]);
  };
  // The first run is a read, so its refusals can be audited.
  ctx.db.read(check);
  if (!open) refuse(ctx, "USP_KHDangKy_Insert", "notice " + thongBaoID + " closed or unknown", kNoticeClosed);
  if (count >= kMaxRegistrationsPerNotice)
    refuse(ctx, "USP_KHDangKy_Insert", "registrations per notice", kTooManyRegistrations);
  ctx.db.write([&](store::Connection& c) {
    // Runs again inside the write, because a registration or a deadline may have changed in
    // between. Failing here is not audited.
    check(c);
    if (!open) fail(kNoticeClosed);
    if (count >= kMaxRegistrationsPerNotice) fail(kTooManyRegistrations);
    ResultSet name = rawQuery(c, R"(SELECT "HoLot", "Ten" FROM "SinhVien" WHERE "MaSV" = ?)", {Value::text(maSV)});
    // Without a student row, the leader's name falls back to the student code.
    const std::string hoTen = name.rows.empty() ? maSV : toText(name.rows[0][0]) + " " + toText(name.rows[0][1]);
    // The code is made from the row's own key, so two students registering
    // at once never draw the same one.
    const std::string pending = "DK-" + catalog::newGuidText();
    // Inserted with a temporary unique code and all three flags false. Category starts as KH00000,
    // and Loai 0 becomes "Sinh viên" while any other value becomes "Khác".
    ResultSet id = rawQuery(c,
                            R"(INSERT INTO "KHDangKy" ("DangKyID", "MaSV", "ThongBaoID", "DanhMucID", "Loai", "ChuNhiem",
                                                      "NgayInsert", "Xong", "DonViDuyet", "TruongDuyet")
                               VALUES (?, ?, ?, 'KH00000', ?, ?, ?, ?, ?, ?) RETURNING "ID")",
                            {Value::text(pending), Value::text(maSV), Value::text(thongBaoID),
                             Value::text(a.integer("Loai") == 0 ? "Sinh viên" : "Khác"), Value::text(hoTen),
                             Value::dateTime(now), Value::boolean(false), Value::boolean(false),
                             Value::boolean(false)});
    const int64_t newID = toInt(id.rows.at(0).at(0));
    char code[32];
    // The final code is DK, the year zero-padded to four digits, then the row ID zero-padded to
    // six. ID 42 ends in 000042, and an ID beyond 999999 prints all its digits.
    std::snprintf(code, sizeof code, "DK%04d%06lld", static_cast<int>(year),
                  static_cast<long long>(newID));
    // The temporary code is replaced within the same write, so no committed row keeps it.
    execute(c, R"(UPDATE "KHDangKy" SET "DangKyID" = ? WHERE "ID" = ?)", {Value::text(code), Value::integer(newID)});
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

// ---- the named-parameter update ----

// A bare value as the client writes it: NULL, or a number.
std::optional<double> bareNumber(const Args& a, std::string_view name) {
  // Null means absent and is not an error.
  if (a.isNull(name)) return std::nullopt;
  const std::string t = a.text(name);
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  // strtod must take the whole text and give a finite number. "1e3" gives 1000, while "12abc", ""
  // and "inf" all fail with kBadValue.
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(d)) fail(kBadValue);
  return d;
}

bool bareFlag(const Args& a, std::string_view name) {
  // Null reads as false. "true"/"1" and "false"/"0" are taken in any letter case; anything else
  // fails.
  if (a.isNull(name)) return false;
  const std::string t = lower(a.text(name));
  if (t == "true" || t == "1") return true;
  if (t == "false" || t == "0") return false;
  fail(kBadValue);
}

std::optional<DateTime> dateArgument(const Args& a, std::string_view name, const char* message) {
  // Null or empty means no date. Other text is read day-month-year and fails with the caller's
  // message if it cannot be parsed.
  if (a.isNull(name) || a.text(name).empty()) return std::nullopt;
  auto d = sql::parseDateText(a.text(name), catalog::DateOrder::DMY);
  if (!d) fail(message);
  return d;
}

Value optionalText(const Args& a, std::string_view name, size_t maxBytes, const char* label) {
  if (a.isNull(name)) return Value::null();
  const std::string t = a.text(name);
  // The limit counts bytes, so Vietnamese text reaches it before that many characters. Empty text
  // is stored as null.
  if (t.size() > maxBytes) fail(std::string(label) + " quá dài: dữ liệu không được lưu.");
  return t.empty() ? Value::null() : Value::text(t);
}

// An absent number is stored as null, not as 0.
Value numberValue(const std::optional<double>& d) { return d ? Value::real(*d) : Value::null(); }

// USP_KHDangKy_Upd @ID, then every field of the form by name. What the
// student may change is written; the notice, the supervisor, the note and
// the assessment are the staff's and stay as stored. A registration marked
// done takes only its "Xong" back.
ResultSet updateRegistration(ExecContext& ctx, const Args& a) {
  // Refuses, with an audit, a missing row or one not owned by the session's student.
  const RegistrationRow r = ownRegistration(ctx, a, "USP_KHDangKy_Upd");
  // Approval by the unit or the school, or an expired notice, locks the whole row.
  if (r.donVi || r.truong || r.expired)
    refuse(ctx, "USP_KHDangKy_Upd", "registration " + std::to_string(a.integer("ID")) + " locked", kRegistrationLocked);

  // Every value is checked before anything is written.
  const bool xong = bareFlag(a, "Xong");
  const auto nn = bareNumber(a, "KinhPhiNN");
  const auto khac = bareNumber(a, "KinhPhiKhac");
  const auto loaiHinh = bareNumber(a, "LoaiHinhID");
  // DanhGia is only validated; its value is never written.
  bareNumber(a, "DanhGia");
  for (const auto& d : {nn, khac})
    if (d && *d < 0) fail("Kinh phí không được âm: dữ liệu không được lưu.");
  // Each budget and their sum must pass the bound, so two values that pass alone can still fail
  // together.
  if (!research::budgetWithinBound(nn.value_or(0)) || !research::budgetWithinBound(khac.value_or(0)) ||
      !research::budgetWithinBound(nn.value_or(0) + khac.value_or(0)))
    fail(research::kBudgetTooLarge);
  const auto batDau = dateArgument(a, "BatDau", "Thời gian bắt đầu không hợp lệ: dữ liệu không được lưu.");
  const auto ketThuc = dateArgument(a, "KetThuc", "Thời gian kết thúc không hợp lệ: dữ liệu không được lưu.");
  for (const auto& d : {batDau, ketThuc})
    if (d && !research::workYear(*d)) fail(research::kDateOutOfRange);
  // An end before the start fails; equal dates pass.
  if (batDau && ketThuc && *ketThuc < *batDau)
    fail("Thời gian kết thúc phải sau thời gian bắt đầu: dữ liệu không được lưu.");
  const Value tenDeTai = optionalText(a, "TenDeTai", 1000, "Tên đề tài");
  const Value mucTieu = optionalText(a, "MucTieu", 8000, "Mục tiêu đề tài");
  const Value noiDung = optionalText(a, "NoiDung", 16000, "Nội dung nghiên cứu");
  const Value spKH = optionalText(a, "SanPhamKhoaHoc", 2000, "Sản phẩm nghiên cứu");
  const Value spDT = optionalText(a, "SanPhamDaoTao", 2000, "Sản phẩm đào tạo");
  const Value thoiGian = optionalText(a, "ThoiGian", 200, "Thời gian thực hiện");
  const Value danhMuc = optionalText(a, "DanhMucID", 8, "Mã danh mục");
  const Value linhVuc = optionalText(a, "LinhVucID", 3, "Mã lĩnh vực");
  Value loaiHinhID = Value::null();
  if (loaiHinh) {
    // LoaiHinhID must be whole and is stored as text: 2 becomes "2" and 2.5 fails.
    if (*loaiHinh != std::floor(*loaiHinh)) fail(kBadValue);
    loaiHinhID = Value::text(std::to_string(static_cast<long long>(*loaiHinh)));
  }

  const int64_t id = a.integer("ID");
  ctx.db.write([&](store::Connection& c) {
    // A null value passes. A non-null value must exist in its reference table.
    auto exists = [&](const char* sql, const Value& v) { return v.isNull() || !rawQuery(c, sql, {v}).rows.empty(); };
    if (!exists(R"(SELECT 1 FROM "KHDanhMuc" WHERE "DanhMucID" = ?)", danhMuc))
      fail("Mã danh mục không có trong danh mục khoa học: dữ liệu không được lưu.");
    if (!exists(R"(SELECT 1 FROM "KHLinhVuc" WHERE "LinhVucID" = ?)", linhVuc))
      fail("Lĩnh vực nghiên cứu không hợp lệ: dữ liệu không được lưu.");
    if (!exists(R"(SELECT 1 FROM "KHLoaiHinh" WHERE "LoaiHinhID" = ?)", loaiHinhID))
      fail("Loại hình nghiên cứu không hợp lệ: dữ liệu không được lưu.");
    // The flags are checked again in the write itself, so an approval that
    // lands in between is never overwritten.
    const char* open = R"( WHERE "ID" = ? AND "MaSV" = ? AND "DonViDuyet" = ? AND "TruongDuyet" = ?)";
    int64_t n = 0;
    // A row already marked done gets only Xong written from the argument, so it can be unmarked
    // and nothing else changes.
    if (r.xong) {
      n = execute(c, std::string(R"(UPDATE "KHDangKy" SET "Xong" = ?)") + open,
                  {Value::boolean(xong), Value::integer(id), Value::text(r.maSV), Value::boolean(false),
                   Value::boolean(false)});
    } else {
      // The total is the sum of the given budgets, or null when both are absent. 1.5 with an
      // absent other gives 1.5.
      Value tong = nn || khac ? Value::real(nn.value_or(0) + khac.value_or(0)) : Value::null();
      n = execute(c,
                  std::string(R"(UPDATE "KHDangKy" SET "DanhMucID" = ?, "LinhVucID" = ?, "TenDeTai" = ?,
                                   "ThoiGian" = ?, "LoaiHinhID" = ?, "MucTieu" = ?, "NoiDung" = ?,
                                   "SanPhamKhoaHoc" = ?, "SanPhamDaoTao" = ?, "KinhPhiNN" = ?, "KinhPhiKhac" = ?,
                                   "KinhPhiTong" = ?, "Xong" = ?, "BatDau" = ?, "KetThuc" = ?)") +
                      open,
                  {danhMuc, linhVuc, tenDeTai, thoiGian, loaiHinhID, mucTieu, noiDung, spKH, spDT, numberValue(nn),
                   numberValue(khac), tong, Value::boolean(xong),
                   batDau ? Value::dateTime(*batDau) : Value::null(), ketThuc ? Value::dateTime(*ketThuc) : Value::null(),
                   Value::integer(id), Value::text(r.maSV), Value::boolean(false), Value::boolean(false)});
    }
    // Anything but one changed row means the row was approved since the read, or is gone. Both
    // fail as locked.
    if (n != 1) fail(kRegistrationLocked);
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

// USP_KHDangKy_Del ID: only an open registration without a proposal.
ResultSet deleteRegistration(ExecContext& ctx, const Args& a) {
  const RegistrationRow r = ownRegistration(ctx, a, "USP_KHDangKy_Del");
  const std::string detail = "registration " + std::to_string(a.integer("ID"));
  // Checks come in this order: locked, then done, then having a proposal. Each is audited with its
  // own detail.
  if (r.donVi || r.truong || r.expired) refuse(ctx, "USP_KHDangKy_Del", detail + " locked", kRegistrationLocked);
  if (r.xong) refuse(ctx, "USP_KHDangKy_Del", detail + " done", kRegistrationDone);
  const int64_t id = a.integer("ID");
  // A proposal is a KHThuyetMinh row whose DangKyID matches this registration's code.
  auto hasProposal = [&](store::Connection& c) {
    return !rawQuery(c,
                     R"(SELECT 1 FROM "KHThuyetMinh" m JOIN "KHDangKy" d ON d."DangKyID" = m."DangKyID"
                         WHERE d."ID" = ?)",
                     {Value::integer(id)})
                .rows.empty();
  };
  bool proposal = false;
  // The first check is a read so it can be audited; the write repeats it unaudited.
  ctx.db.read([&](store::Connection& c) { proposal = hasProposal(c); });
  if (proposal) refuse(ctx, "USP_KHDangKy_Del", detail + " has a proposal", kHasProposal);
  ctx.db.write([&](store::Connection& c) {
    if (hasProposal(c)) fail(kHasProposal);
    // The delete matches only a row still unapproved and not done, so a change since the read
    // leaves nothing deleted.
    const int64_t n = execute(c,
                              R"(DELETE FROM "KHDangKy" WHERE "ID" = ? AND "MaSV" = ? AND "Xong" = ?
                                   AND "DonViDuyet" = ? AND "TruongDuyet" = ?)",
                              {Value::integer(id), Value::text(r.maSV), Value::boolean(false), Value::boolean(false),
                               Value::boolean(false)});
    if (n != 1) fail(kRegistrationLocked);
    // The registration's kind-4 attachment is removed in the same write.
    execute(c, R"(DELETE FROM "StoredFile" WHERE "Nhom" = ? AND "Loai" = ? AND "Khoa" = ?)",
            {Value::text(sf::kResearch), Value::integer(4), Value::text(std::to_string(id))});
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

// ---- attachments ----

struct AttachmentTarget {
  // The table that owns the document, the column holding its file name, and the allowed extensions
  // (lower case, with the dot).
  const char* table;
  const char* nameColumn;
  std::vector<std::string> extensions;
};

// Kinds 4 to 7 map to fixed static targets, so the pointers stay valid; any other kind gives null.
// Their table names are spliced into SQL.
const AttachmentTarget* targetOf(int64_t kind) {
  static const AttachmentTarget reg{"KHDangKy", "TenFile", {".doc", ".docx"}};
  static const AttachmentTarget proposal{"KHThuyetMinh", "TenFile", {".doc", ".docx", ".pdf"}};
  static const AttachmentTarget budget{"KHThuyetMinh", "TenFile2", {".xls", ".xlsx"}};
  static const AttachmentTarget report{"KHDeTaiCS", "TenFile", {".doc", ".docx", ".pdf"}};
  switch (kind) {
    case 4:
      return &reg;
    case 5:
      return &proposal;
    case 6:
      return &budget;
    case 7:
      return &report;
    default:
      return nullptr;
  }
}

struct OwnedRow {
  bool found = false;
  std::string maSV;
  bool xong = false, donVi = false, truong = false;
};

// The table name comes only from the fixed targets. Flags are read as in readRegistration.
OwnedRow readOwned(ExecContext& ctx, const AttachmentTarget& t, int64_t id) {
  OwnedRow o;
  ctx.db.read([&](store::Connection& c) {
    ResultSet rs = rawQuery(c,
                            std::string(R"(SELECT "MaSV", "Xong", "DonViDuyet", "TruongDuyet" FROM ")") + t.table +
                                R"(" WHERE "ID" = ?)",
                            {Value::integer(id)});
    if (rs.rows.empty()) return;
    o.found = true;
    o.maSV = toText(rs.rows[0][0]);
    o.xong = toInt(sql::fromStore(rs.rows[0][1], V::Integer)) != 0;
    o.donVi = toInt(sql::fromStore(rs.rows[0][2], V::Integer)) != 0;
    o.truong = toInt(sql::fromStore(rs.rows[0][3], V::Integer)) != 0;
  });
  return o;
}

// The documents of a proposal (kinds 5, 6) or a project (7) belong to
// everyone taking part in it, not only to its leader.
bool takesPartIn(ExecContext& ctx, int64_t kind, int64_t id) {
  // Only kinds 5 to 7 can be shared; other kinds belong to the owner alone.
  if (kind < 5 || kind > 7) return false;
  const std::string acting = research::actingStudent(ctx);
  // Without an acting student nobody takes part.
  if (acting.empty()) return false;
  const DateTime day = research::today(ctx);
  bool part = false;
  ctx.db.read([&](store::Connection& c) {
    // Kind 7 is looked up as a project; 5 and 6 as a proposal, both as of today.
    const auto w = kind == 7 ? research::projectById(c, id, day) : research::proposalById(c, id, day);
    part = w && research::takesPart(c, *w, acting);
  });
  return part;
}

// A name from the client is only ever a file name.
std::string plainFileName(std::string name) {
  // Keeps only what follows the last '/', '\' or ':'. "C:\docs\..a.doc" becomes "..a.doc", and the
  // leading dots are stripped below to give "a.doc".
  const auto slash = name.find_last_of("/\\:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string out;
  // Control characters below 0x20 and DEL are dropped.
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  // The end keeps the extension; the cut falls between characters.
  if (out.size() > 200) out = std::string(lastCharacters(out, 200));
  return out;
}

// USP_QLKH_UpFile ID, :para, TenFile, MaSV, Loai.
ResultSet upFile(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  const int64_t kind = a.integer("Loai");
  const int64_t id = a.integer("ID");
  // Audited unless MaSV is the session's own student.
  requireOwnStudent(ctx, maSV, "USP_QLKH_UpFile");
  const AttachmentTarget* t = targetOf(kind);
  // An unknown kind fails without an audit.
  if (!t) fail(kBadKind);
  // A null ID is treated as a row not found.
  const OwnedRow o = a.isNull("ID") ? OwnedRow{} : readOwned(ctx, *t, id);
  const std::string detail = std::string(t->table) + " " + std::to_string(id);
  if (!o.found) refuse(ctx, "USP_QLKH_UpFile", detail + " not found", kNoFile);
  // Another student's row is allowed only to someone taking part in a proposal or project.
  if (o.maSV != maSV && !takesPartIn(ctx, kind, id))
    refuse(ctx, "USP_QLKH_UpFile", detail + " of " + o.maSV, kNotYourRecord);
  // A school approval is refused first, with its own message. A done flag or a unit approval is
  // refused after it.
  if (o.truong) refuse(ctx, "USP_QLKH_UpFile", detail + " approved", kApproved);
  // Every document is taken while nobody approved its row and the students
  // have not marked it done (an expired one still may).
  if (o.xong || o.donVi) refuse(ctx, "USP_QLKH_UpFile", detail + " locked", kFileLocked);
  const Value& data = a["Data"];
  // Data must be a non-empty blob; anything else is refused as empty.
  if (data.isNull() || data.type() != V::Blob || data.asBlob().empty()) fail(kEmptyFile);
  if (data.asBlob().size() > kResearchFileBytes) fail(kFileTooLarge);
  const std::string name = plainFileName(a.text("TenFile"));
  const auto dot = name.find_last_of('.');
  // The extension is lowercased and includes the dot: "Report.DOCX" gives ".docx". A name with no
  // dot gives "", which no target allows.
  const std::string ext = dot == std::string::npos ? "" : lower(name.substr(dot));
  bool allowed = false;
  for (const auto& e : t->extensions) allowed = allowed || e == ext;
  if (!allowed) fail(kBadFileType);

  const DateTime now = ctx.now();
  // The write requires all three flags to still be false, so a done mark or approval made since
  // the read wins.
  ctx.db.write([&](store::Connection& c) {
    // An approval or a "done" that landed since the check wins.
    if (rawQuery(c,
                 std::string(R"(SELECT 1 FROM ")") + t->table +
                     R"(" WHERE "ID" = ? AND "Xong" = ? AND "DonViDuyet" = ? AND "TruongDuyet" = ?)",
                 {Value::integer(id), Value::boolean(false), Value::boolean(false), Value::boolean(false)})
            .rows.empty())
      fail(kFileLocked);
    const std::string key = std::to_string(id);
    // The old file is deleted before the insert, so this path keeps at most one file per group,
    // kind and ID.
    execute(c, R"(DELETE FROM "StoredFile" WHERE "Nhom" = ? AND "Loai" = ? AND "Khoa" = ?)",
            {Value::text(sf::kResearch), Value::integer(kind), Value::text(key)});
    execute(c,
            R"(INSERT INTO "StoredFile" ("Nhom", "Loai", "Khoa", "TenFile", "Data", "KichThuoc", "NgayInsert",
                                         "MaSVInsert") VALUES (?, ?, ?, ?, ?, ?, ?, ?))",
            {Value::text(sf::kResearch), Value::integer(kind), Value::text(key), Value::text(name), data,
             Value::integer(static_cast<int64_t>(data.asBlob().size())), Value::dateTime(now), Value::text(maSV)});
    // The table's name column then shows the cleaned name.
    execute(c, std::string("UPDATE \"") + t->table + "\" SET \"" + t->nameColumn + "\" = ? WHERE \"ID\" = ?",
            {Value::text(name), Value::integer(id)});
  });
  return oneRow({{"Err", Value::integer(0)}, {"ErrorMessage", Value::text("")}});
}

ResultSet fileRow(int64_t err, const std::string& message, const Value& data) {
  // A failure answer has only Err and ErrorMessage; success adds the Data column.
  if (err != 0) return oneRow({{"Err", Value::integer(err)}, {"ErrorMessage", Value::text(message)}});
  ResultSet r;
  r.columns = {{"Err", V::Integer}, {"ErrorMessage", V::Text}, {"Data", V::Blob}};
  r.rows.push_back({Value::integer(0), Value::text(""), data});
  return r;
}

// USP_QLKH_LoadFile ID, Loai: templates and notices for anyone; the
// documents of a registration, proposal or project for their owner.
ResultSet loadFile(ExecContext& ctx, const Args& a) {
  const int64_t kind = a.integer("Loai");
  // A null ID answers as no file.
  if (a.isNull("ID")) return fileRow(1, kNoFile, {});
  const int64_t id = a.integer("ID");
  // Kinds 1 and 3 skip the ownership check. Kind 2 finds no target and answers as a bad kind.
  if (kind != 1 && kind != 3) {
    const AttachmentTarget* t = targetOf(kind);
    if (!t) return fileRow(1, kBadKind, {});
    const OwnedRow o = readOwned(ctx, *t, id);
    if (!o.found) return fileRow(1, kNoFile, {});
    // Neither owner nor participant: the refusal is audited but returned as an answer row, not
    // raised.
    if (!mayChange(ctx, o.maSV) && !takesPartIn(ctx, kind, id)) {
      ctx.refuse("USP_QLKH_LoadFile", std::string(t->table) + " " + std::to_string(id) + " of " + o.maSV +
                                          ": session is " + ctx.session.studentCode);
      return fileRow(1, refusalText(ctx, o.maSV), {});
    }
  }
  Value data;
  ctx.db.read([&](store::Connection& c) {
    ResultSet rs = rawQuery(c, R"(SELECT "Data" FROM "StoredFile" WHERE "Nhom" = ? AND "Loai" = ? AND "Khoa" = ?)",
                            {Value::text(sf::kResearch), Value::integer(kind), Value::text(std::to_string(id))});
    // A missing row leaves data null, which answers as no file.
    if (!rs.rows.empty()) data = sql::fromStore(rs.rows[0][0], V::Blob);
  });
  if (data.isNull()) return fileRow(1, kNoFile, {});
  return fileRow(0, "", data);
}

// ---- people search ----

// What the student typed, matched literally: '%' and '_' are no wildcards.
std::string likeLiteral(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}
std::string likePattern(const std::string& s) { return "%" + likeLiteral(s) + "%"; }

// SP_TV_TimSV HoLot, Ten, Ma: students and lecturers by name or code, for
// a signed-in student only, a bounded list, nothing beyond what it shows.
ResultSet findPeople(ExecContext& ctx, const Args& a) {
  // Only a password-verified session with a positive logon may search; any other session is
  // audited and refused.
  if (!ctx.session.passwordVerified || ctx.session.logonId <= 0) {
    ctx.refuse("SP_TV_TimSV", "people search without a verified logon");
    fail(kNotSignedIn);
  }
  std::vector<Column> columns = {{"TT", V::Integer},    {"MaSV", V::Text},   {"HoLot", V::Text},
                                 {"Ten", V::Text},      {"TenLop", V::Text}, {"TenTrangThai", V::Text}};
  ResultSet out;
  out.columns = columns;
  const std::string hoLot = a.text("HoLot"), ten = a.text("Ten"), ma = a.isNull("Ma") ? "" : a.text("Ma");
  // With all three terms empty, the answer has the columns and no rows, and no query runs.
  if (hoLot.empty() && ten.empty() && ma.empty()) return out;
  for (const std::string* s : {&hoLot, &ten, &ma})
    if (s->size() > 100) fail("Nội dung tìm quá dài.");
  // Names match anywhere in the field; the code matches only as a prefix.
  const std::vector<Value> params = {Value::text(likePattern(hoLot)), Value::text(likePattern(ten)),
                                     Value::text(likeLiteral(ma) + "%")};
  ctx.db.read([&](store::Connection& c) {
    // The three values are bound twice, once for the student branch and once for the lecturer
    // branch, followed by the limit.
    std::vector<Value> both = params;
    both.insert(both.end(), params.begin(), params.end());
    both.push_back(Value::integer(kMaxPeople));
    // Lecturers carry Nhom 0 and so sort before students. Within each group rows sort by given
    // name, family name, then code.
    ResultSet rs = rawQuery(c,
                            R"(SELECT "Ma", "HoLot", "Ten", "TenLop", "TenTrangThai" FROM (
                                 SELECT s."MaSV" AS "Ma", s."HoLot", s."Ten", l."TenLop",
                                        CASE s."TrangThai" WHEN 1 THEN 'Đang học' WHEN 2 THEN 'Bảo lưu'
                                             WHEN 3 THEN 'Đã tốt nghiệp' ELSE 'Thôi học' END AS "TenTrangThai", 1 AS "Nhom"
                                   FROM "SinhVien" s LEFT JOIN "Lop" l ON l."MaLop" = s."MaLop"
                                  WHERE s."HoLot" LIKE ? ESCAPE '\' AND s."Ten" LIKE ? ESCAPE '\' AND s."MaSV" LIKE ? ESCAPE '\'
                                 UNION ALL
                                 SELECT g."IDCB", g."HoLot", g."Ten", d."TenDonVi", 'Giảng viên', 0
                                   FROM "CanBo" g LEFT JOIN "DonVi" d ON d."MaDV" = g."MaDV"
                                  WHERE g."HoLot" LIKE ? ESCAPE '\' AND g."Ten" LIKE ? ESCAPE '\' AND g."IDCB" LIKE ? ESCAPE '\'
                               ) p ORDER BY p."Nhom", p."Ten", p."HoLot", p."Ma" LIMIT ?)",
                            both);
    // TT numbers the returned rows from 1, in sorted order.
    int tt = 0;
    for (const Row& r : rs.rows)
      out.rows.push_back({Value::integer(++tt), Value::text(toText(r[0])), Value::text(toText(r[1])),
                          Value::text(toText(r[2])), Value::text(toText(r[3])), Value::text(toText(r[4]))});
  });
  return out;
}

}  // namespace

void registerResearchObjects(catalog::Catalog& catalog) {
  catalog.addTableFunction(notices());
  catalog.addTableFunction(registrations());
  // Ma is optional. A null Ma searches by name only.
  catalog.addProcedure({"SP_TV_TimSV",
                        {ParameterDef::required("HoLot", V::Text), ParameterDef::required("Ten", V::Text),
                         ParameterDef::optional("Ma", V::Text)},
                        findPeople});
  catalog.addProcedure({"USP_KHDangKy_Insert",
                        {ParameterDef::required("ThongBaoID", V::Text), ParameterDef::required("MaSV", V::Text),
                         ParameterDef::optional("Loai", V::Integer, Value::integer(0))},
                        insertRegistration});
  // The form's values come as the client writes them; the procedure reads
  // each itself so that a bad one is refused in Vietnamese, whole.
  std::vector<ParameterDef> upd = {ParameterDef::required("ID", V::Integer)};
  // Every form field is declared as text, so the procedure parses each value itself.
  for (const char* p : {"DanhMucID", "ThongBaoID", "LinhVucID", "TenDeTai", "NguoiHD", "ThoiGian", "LoaiHinhID",
                        "GhiChu", "MucTieu", "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao", "DanhGia",
                        "YKienDieuChinh", "KinhPhiNN", "KinhPhiKhac", "Xong", "BatDau", "KetThuc"})
    upd.push_back(ParameterDef::required(p, V::Text));
  catalog::ProcedureDef updDef{"USP_KHDangKy_Upd", upd, updateRegistration};
  // A call that does not fit the declared parameters answers with kBadValue.
  updDef.malformedCall = kBadValue;
  catalog.addProcedure(std::move(updDef));
  catalog.addProcedure({"USP_KHDangKy_Del", {ParameterDef::required("ID", V::Integer)}, deleteRegistration});
  catalog.addProcedure({"USP_QLKH_UpFile",
                        {ParameterDef::required("ID", V::Integer), ParameterDef::required("Data", V::Blob),
                         ParameterDef::required("TenFile", V::Text), ParameterDef::required("MaSV", V::Text),
                         ParameterDef::required("Loai", V::Integer)},
                        upFile});
  catalog.addProcedure(
      {"USP_QLKH_LoadFile", {ParameterDef::required("ID", V::Integer), ParameterDef::required("Loai", V::Integer)},
       loadFile});

  using catalog::Access;
  // Reference lists and procedures that check their own rights.
  for (const char* example : {
           "Select * From FC_KHThongBao(1)",
           "Select Phan,TenDM From KHDanhMuc group by Phan,TenDM order by Phan",
           "Select Phan,TenDM From KHDanhMuc group by Phan,TenDM Having Phan='KH00' order by Phan",
           "Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where Phan='KH00'",
           "Select Phan,Muc,DanhMucID,NoiDung,GioChuan,DVT From KHDanhMuc  where DanhMucID='KH00000' and  Phan='KH00'",
           "Select LinhVuc1 From KHLinhVuc group by left(LinhVucID,1) , LinhVuc1 order by left(LinhVucID,1)",
           "Select * From KHLinhVuc  where LinhVuc1=N'Khoa học tự nhiên'",
           "Exec SP_TV_TimSV N'Nguyễn',N'An','SV0002'",
           "Exec  USP_KHDangKy_Insert 'TB202601','SV0001',0",
           "Exec USP_KHDangKy_Upd @ID=1,@DanhMucID ='KH00000',@ThongBaoID ='TB202601',@LinhVucID ='102',"
           "@TenDeTai =N'x',@NguoiHD ='x',@ThoiGian ='x',@LoaiHinhID =2,@GhiChu =N'x',@MucTieu =N'x',"
           "@NoiDung =N'x',@SanPhamKhoaHoc =N'x',@SanPhamDaoTao =N'x',@DanhGia =1,@YKienDieuChinh =N'x',"
           "@KinhPhiNN =1,@KinhPhiKhac =1,@Xong =False,@BatDau ='20260101',@KetThuc ='20260101'",
           "Exec USP_KHDangKy_Del 1",
           "Exec USP_QLKH_UpFile 1,:para,N'a.doc','SV0001',4",
           "Exec USP_QLKH_LoadFile 1,4",
           "Select row_number() over(order by ID) as TT, * From KHQuiTrinhBieuMau where LEFT(TBBMID,2)='BM' and "
           "TBBMID='BM02003'",
           "Select row_number() over(order by ID) as TT, * From KHQuiTrinhBieuMau where  TBBMID='BM02001'",
           "Select * From QuiDinhFile where ID=2 ",
       })
    catalog.addShape({example, Access::Anyone});
  // The student's own registrations.
  for (const char* example : {
           "Select * From FC_KHDangKy('SV0001')",
           "Select * From FC_KHDangKy('SV0001') where ID=1",
           "Select * From FC_KHDangKy('SV0001') where not DangKyID in (Select isnull(DangKyID,char(32))  From "
           "FC_KHThuyetMinh('SV0001'))",
       })
    catalog.addShape({example, Access::OwnStudent});
}

}  // namespace qzv::procs
