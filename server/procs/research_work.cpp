/*
 * Shared support for research proposals and projects: it loads a proposal or project row into a
 * Work record, decides whether the signed-in student may change it, and checks the values a
 * student submits. Procedures run their changes through writeOrRefuse, and a Refusal thrown inside
 * carries a Vietnamese text for the client and a detail for the log. writeOrRefuse turns a Refusal
 * into a ProcedureFailed SqlError. The loaders fill the Work fields that requireChange and
 * lockText read. relation() builds each table function from its column list and sets @Today when
 * the function is opened.
 */
#include "server/procs/research_work.h"

#include "server/procs/procs.h"
#include "server/procs/rights.h"
#include "server/sql/convert.h"
#include "server/sql/error.h"

namespace qzv::procs {
namespace research {

// The order of the tests sets precedence: approval wins over expiry, and expiry over done.
// loadProject sets expired, while loadProposal leaves it as constructed. An empty text means there
// is no lock to report.
std::string Work::lockText() const {
  if (approved()) return project ? kProjectApproved : kProposalApproved;
  if (expired) return kProjectExpired;
  if (xong) return project ? kProjectDone : kProposalDone;
  return "";
}

// Keeps only year, month and day, so a call at 14:30 gives that day's date and comparisons against
// it treat the whole day alike.
DateTime today(const catalog::ExecContext& ctx) {
  DateTime now = ctx.now();
  return DateTime{now.year, now.month, now.day};
}

namespace {

// Any non-zero stored value counts as true.
bool flag(const Value& v) { return toInt(v) != 0; }

// A null, or a stored value that does not convert to a DateTime, yields no date rather than an
// error.
std::optional<DateTime> date(const Value& v) {
  if (v.isNull()) return std::nullopt;
  Value d = sql::fromStore(v, ValueType::DateTime);
  if (d.type() != ValueType::DateTime) return std::nullopt;
  return d.asDateTime();
}

// The end of a project is its extension when granted, else its end date;
// the whole last day still counts.
bool pastEnd(const Value& end, const Value& extension, const DateTime& today) {
  // Example: end 30 June and extension 31 August make last 31 August, so the project is still open
  // on 31 August and past its end on 1 September. An extension that does not parse falls back to
  // the end date. With neither date, the project is never past its end.
  auto last = date(extension);
  if (!last) last = date(end);
  return last && *last < today;
}

// where is pasted into the SQL as a column name, and the shown callers pass fixed quoted names,
// while key is bound as a parameter. Only the first matching row is used.
std::optional<Work> loadProposal(store::Connection& c, const char* where, const Value& key, const DateTime& today) {
  ResultSet r = rawQuery(c,
                         std::string(R"(SELECT "ID", "ThuyetMinhID", "MaSV", "Xong", "DonViDuyet", "TruongDuyet", "KetThuc"
                                        FROM "KHThuyetMinh" WHERE )") +
                             where + " = ?",
                         {key});
  if (r.rows.empty()) return std::nullopt;
  const Row& x = r.rows[0];
  Work w;
  w.id = toInt(x[0]);
  w.code = toText(x[1]);
  w.owner = toText(x[2]);
  w.xong = flag(x[3]);
  w.donViDuyet = flag(x[4]);
  w.truongDuyet = flag(x[5]);
  (void)today;  // a proposal past its end stays open; only a project from it is refused
  return w;
}

// This works like loadProposal but on KHDeTaiCS. It also computes expiry from KetThuc and GiaHan,
// and keeps the ThuyetMinhID the project came from.
std::optional<Work> loadProject(store::Connection& c, const char* where, const Value& key, const DateTime& today) {
  ResultSet r = rawQuery(c,
                         std::string(R"(SELECT "ID", "DeTaiID", "MaSV", "Xong", "DonViDuyet", "TruongDuyet", "KetThuc",
                                               "GiaHan", "ThuyetMinhID"
                                        FROM "KHDeTaiCS" WHERE )") +
                             where + " = ?",
                         {key});
  if (r.rows.empty()) return std::nullopt;
  const Row& x = r.rows[0];
  Work w;
  w.project = true;
  w.id = toInt(x[0]);
  w.code = toText(x[1]);
  w.owner = toText(x[2]);
  w.xong = flag(x[3]);
  w.donViDuyet = flag(x[4]);
  w.truongDuyet = flag(x[5]);
  w.expired = pastEnd(x[6], x[7], today);
  w.proposalCode = toText(x[8]);
  return w;
}

}  // namespace

std::optional<Work> proposalById(store::Connection& c, int64_t id, const DateTime& today) {
  return loadProposal(c, "\"ID\"", Value::integer(id), today);
}

std::optional<Work> projectById(store::Connection& c, int64_t id, const DateTime& today) {
  return loadProject(c, "\"ID\"", Value::integer(id), today);
}

// A code is tried as a proposal first and looked up as a project only when no proposal matches.
std::optional<Work> workByCode(store::Connection& c, const std::string& code, const DateTime& today) {
  if (auto w = loadProposal(c, "\"ThuyetMinhID\"", Value::text(code), today)) return w;
  return loadProject(c, "\"DeTaiID\"", Value::text(code), today);
}

// The empty string stands for no acting student. It is returned unless the password was verified
// and the logon id is positive.
std::string actingStudent(const catalog::ExecContext& ctx) {
  const auto& s = ctx.session;
  return s.passwordVerified && s.logonId > 0 ? s.studentCode : std::string();
}

// An empty code never takes part. The owner counts without a KHThamGia row, and anyone else needs
// a row keyed by the work's code.
bool takesPart(store::Connection& c, const Work& w, const std::string& maSV) {
  if (maSV.empty()) return false;
  if (w.owner == maSV) return true;
  ResultSet r = rawQuery(c, R"(SELECT COUNT(*) FROM "KHThamGia" WHERE "MaThamGia" = ? AND "MaNguoi" = ?)",
                         {Value::text(w.code), Value::text(maSV)});
  return toInt(r.rows.at(0).at(0)) > 0;
}

void requireChange(store::Connection& c, const catalog::ExecContext& ctx, const Work& w, bool leaderOnly,
                   bool mustBeOpen) {
  const std::string me = actingStudent(ctx);
  const std::string what = (w.project ? "project " : "proposal ") + w.code;
  if (me.empty()) throw Refusal{kNotSignedIn, what + ": no verified logon"};
  // With leaderOnly the actor must be the owner: a participant who is not the leader gets
  // kLeaderOnly, and an outsider gets kNotTakingPart.
  if (leaderOnly ? w.owner != me : !takesPart(c, w, me))
    throw Refusal{leaderOnly && takesPart(c, w, me) ? kLeaderOnly : kNotTakingPart,
                  what + ": " + me + (leaderOnly ? " is not its leader" : " takes no part")};
  // Rights are checked before the lock, so an outsider is told they take no part rather than that
  // the work is locked.
  if (mustBeOpen && !w.open()) throw Refusal{w.lockText(), what + " is locked"};
}

void writeOrRefuse(catalog::ExecContext& ctx, std::string_view kind,
                   const std::function<void(store::Connection&)>& work) {
  // Only a Refusal is translated here. Any other exception from the work or the store passes
  // through unchanged.
  try {
    ctx.db.write(work);
  } catch (const Refusal& r) {
    // The detail is logged, and the client sees only the Vietnamese text.
    ctx.refuse(kind, r.detail);
    throw sql::SqlError(sql::ErrorKind::ProcedureFailed, r.text);
  }
}

void requireLength(const std::string& field, const std::string& text, size_t max) {
  // Characters, not bytes: the limits the screen states are in characters.
  size_t chars = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Đề" is 5 bytes but 2
  // characters.
  for (unsigned char ch : text)
    if ((ch & 0xC0) != 0x80) ++chars;
  if (chars > max)
    throw Refusal{"Nội dung quá dài: " + field + " (tối đa " + std::to_string(max) + " ký tự).",
                  field + " of " + std::to_string(chars) + " characters"};
}

std::optional<std::string> checkedCode(store::Connection& c, const char* table, const char* column,
                                       const std::string& value, const std::string& what) {
  // An empty value means "not given" and returns nullopt, which checkWorkValues turns into SQL
  // null. The table and column are pasted into the SQL, and the value is bound.
  if (value.empty()) return std::nullopt;
  ResultSet r = rawQuery(c,
                         std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE \"" + column + "\" = ?",
                         {Value::text(value)});
  if (toInt(r.rows.at(0).at(0)) == 0)
    throw Refusal{what + " không có trong danh mục: " + value + ".", std::string(column) + " " + value + " unknown"};
  return value;
}

void requireNotNegative(const char* what, const Value& v) {
  // A null value passes.
  if (!v.isNull() && toFloat(v) < 0)
    throw Refusal{std::string(what) + " không được âm.", std::string(what) + " negative"};
}

void requireOrder(const Value& start, const Value& end, const std::string& text) {
  // A missing date on either side skips the check, and equal dates pass.
  if (start.isNull() || end.isNull()) return;
  if (end.asDateTime() < start.asDateTime()) throw Refusal{text, "dates out of order"};
}

void requirePlausibleDate(const char* what, const Value& v) {
  if (v.isNull()) return;
  if (v.type() != ValueType::DateTime || !workYear(v.asDateTime()))
    throw Refusal{kDateOutOfRange, std::string(what) + " out of range"};
}

// Codes are checked first, then budgets, then dates. The first failure throws, so a caller writes
// nothing.
CheckedWorkValues checkWorkValues(store::Connection& c, const catalog::Args& a) {
  auto opt = [](const std::optional<std::string>& s) { return s ? Value::text(*s) : Value::null(); };
  CheckedWorkValues v;
  v.danhMuc = opt(checkedCode(c, "KHDanhMuc", "DanhMucID", a.text("DanhMucID"), "Danh mục"));
  v.linhVuc = opt(checkedCode(c, "KHLinhVuc", "LinhVucID", a.text("LinhVucID"), "Lĩnh vực nghiên cứu"));
  v.loaiHinh = opt(checkedCode(c, "KHLoaiHinh", "LoaiHinhID", a.text("LoaiHinhID"), "Loại hình nghiên cứu"));
  v.maDV = opt(checkedCode(c, "DonVi", "MaDV", a.text("MaDV"), "Đơn vị"));
  requireNotNegative("Kinh phí Nhà nước", a["KinhPhiNN"]);
  requireNotNegative("Kinh phí các nguồn khác", a["KinhPhiKhac"]);
  // Example: KinhPhiNN 3.5 with KinhPhiKhac absent gives a total of 3.5. When both are absent,
  // kinhPhiTong keeps its default.
  if (!a.isNull("KinhPhiNN") || !a.isNull("KinhPhiKhac")) {
    const double nn = a.isNull("KinhPhiNN") ? 0 : toFloat(a["KinhPhiNN"]);
    const double khac = a.isNull("KinhPhiKhac") ? 0 : toFloat(a["KinhPhiKhac"]);
    if (!budgetWithinBound(nn) || !budgetWithinBound(khac) || !budgetWithinBound(nn + khac))
      throw Refusal{kBudgetTooLarge, "budget out of bounds"};
    v.kinhPhiTong = Value::real(nn + khac);
  }
  requirePlausibleDate("BatDau", a["BatDau"]);
  requirePlausibleDate("KetThuc", a["KetThuc"]);
  requireOrder(a["BatDau"], a["KetThuc"], "Thời gian kết thúc phải sau thời gian bắt đầu.");
  return v;
}

// SinhVien is searched first, then CanBo, and isStudent, when given, reports which table matched.
// An unknown code gives an empty name, and an empty HoLot gives just Ten.
std::string personName(store::Connection& c, const std::string& code, bool* isStudent) {
  ResultSet r = rawQuery(c, R"(SELECT "HoLot", "Ten" FROM "SinhVien" WHERE "MaSV" = ?)", {Value::text(code)});
  bool student = !r.rows.empty();
  if (!student) r = rawQuery(c, R"(SELECT "HoLot", "Ten" FROM "CanBo" WHERE "IDCB" = ?)", {Value::text(code)});
  if (isStudent) *isStudent = student;
  if (r.rows.empty()) return "";
  std::string holot = toText(r.rows[0][0]), ten = toText(r.rows[0][1]);
  return holot.empty() ? ten : holot + " " + ten;
}

catalog::RelationDef relation(std::string name, std::vector<catalog::ParameterDef> params,
                              const std::vector<OutColumn>& columns, const std::string& rest) {
  catalog::RelationDef def;
  def.name = std::move(name);
  def.params = std::move(params);
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Example: columns x→"a" and y→"b" give SELECT x AS "a", y AS "b", followed by rest.
    sql += std::string(i ? ", " : "") + columns[i].expr + " AS \"" + columns[i].name + "\"";
    def.columns.push_back({columns[i].name, columns[i].type});
  }
  def.body.portable = sql + " " + rest;
  def.onOpen = [](catalog::ExecContext& ctx, const std::vector<Value>&) {
    // @Today is set to the current date when the relation is opened, for bodies that compare
    // against it.
    ctx.bodyValues["Today"] = Value::dateTime(today(ctx));
  };
  return def;
}

}  // namespace research

void registerResearchWorkObjects(catalog::Catalog& catalog) {
  research::registerProposalObjects(catalog);
  research::registerProjectObjects(catalog);
  research::registerParticipantObjects(catalog);
}

}  // namespace qzv::procs
