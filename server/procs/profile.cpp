// The profile save: USP_HSSV_UpDate_Client with every parameter the editor
// sends, or only the temporary residence from the profile tab. A parameter
// left out keeps its column; a locked profile (SVXN 1 or 2) keeps
// everything but the residence; SVXN moves only from 0 to 1.
#include <cctype>
#include <cstdio>

#include "common/profile_fields.h"
#include "server/procs/procs.h"
#include "server/procs/profile_values.h"
#include "server/procs/result.h"
#include "server/procs/rights.h"
#include "server/sql/error.h"
#include "server/store/dialect.h"

namespace qzv::procs {
namespace {

using catalog::Args;
using catalog::ExecContext;
using catalog::ParameterDef;
using V = ValueType;

constexpr char kProfileLocked[] = "Lý lịch đã được xác nhận, không được sửa nữa.";
constexpr char kBadBirthDate[] = "Ngày sinh không hợp lệ (ngày/tháng/năm).";
constexpr char kBadResidenceDate[] = "Ngày bắt đầu tạm trú không hợp lệ (ngày/tháng/năm).";
constexpr char kBadValue[] = "Giá trị không hợp lệ ở mục ";

bool isResidence(const std::string& name) { return name == "DCTamTru" || name == "NgayDKTamTru"; }

// "dd/mm/yyyy" (the statement sets DATEFORMAT dmy); blanks, an empty mask
// or an empty text mean no date.
std::optional<std::optional<DateTime>> dmyDate(const std::string& text) {
  std::string t;
  for (char c : text)
    if (c != ' ' && c != '_') t += c;
  if (t.empty() || t == "//") return std::optional<DateTime>{};
  int d = 0, m = 0, y = 0;
  char tail = 0;
  if (std::sscanf(t.c_str(), "%d/%d/%d%c", &d, &m, &y, &tail) != 3) {
    // A record date sent back as text carries its time.
    int hh = 0, mm = 0, ss = 0;
    if (std::sscanf(t.c_str(), "%d/%d/%d%d:%d:%d", &d, &m, &y, &hh, &mm, &ss) < 3) return std::nullopt;
  }
  if (y < 100) y += y < 50 ? 2000 : 1900;
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1900 || y > 2100 || m < 1 || m > 12 || d < 1 || d > days[m - 1]) return std::nullopt;
  if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return std::nullopt;
  return std::optional<DateTime>(DateTime{y, m, d});
}

ResultSet updateProfile(ExecContext& ctx, const Args& a) {
  const std::string maSV = a.text("MaSV");
  requireOwnStudent(ctx, maSV, "USP_HSSV_UpDate_Client");

  std::vector<std::pair<std::string, Value>> set;
  bool touchesProfile = false;
  auto add = [&](const std::string& name) {
    if (a.isNull(name)) return;  // not sent: the column stays
    std::string text = a.text(name);
    Value v = Value::text(text);
    if (name != "NgaySinh" && name != "NgayDKTamTru") {
      // The same rules as a posted record row: a box that asks for a date,
      // a year, a mark or a code holds one.
      if (std::string why = profileTextProblem(name, text); !why.empty())
        throw sql::SqlError(sql::ErrorKind::ProcedureFailed, kBadValue + name + ": " + why + ".");
    } else {
      auto date = dmyDate(text);
      if (!date)
        throw sql::SqlError(sql::ErrorKind::ProcedureFailed, name == "NgaySinh" ? kBadBirthDate : kBadResidenceDate);
      // An empty birth-date box keeps the birth date (sign-in needs one).
      if (!*date && name == "NgaySinh") return;
      v = *date ? Value::dateTime(**date) : Value::null();
    }
    touchesProfile = touchesProfile || !isResidence(name);
    set.emplace_back(name, std::move(v));
  };
  for (const char* n : kProfileSaveFields) add(n);
  add("NgayDKTamTru");
  const bool declareComplete = !a.isNull("SVXN") && a.integer("SVXN") == 1;
  if (!a.isNull("SVXN") && !declareComplete) throw sql::SqlError(sql::ErrorKind::ProcedureFailed, kProfileLocked);

  ctx.db.write([&](store::Connection& c) {
    ResultSet r = rawQuery(c, "SELECT \"SVXN\" FROM \"SinhVien\" WHERE \"MaSV\" = ?", {Value::text(maSV)});
    if (r.rows.empty()) throw sql::SqlError(sql::ErrorKind::ProcedureFailed, kNotYourRecord);
    const int64_t svxn = toInt(r.rows[0][0]);
    if (svxn != 0 && (touchesProfile || declareComplete)) {
      ctx.refuse("USP_HSSV_UpDate_Client", "profile of " + maSV + " is locked (SVXN " + std::to_string(svxn) + ")");
      throw sql::SqlError(sql::ErrorKind::ProcedureFailed, kProfileLocked);
    }
    std::string sql = "UPDATE \"SinhVien\" SET ";
    std::vector<Value> params;
    for (const auto& [name, value] : set) {
      sql += store::quoteIdentifier(name) + " = ?, ";
      params.push_back(value);
    }
    if (declareComplete) sql += "\"SVXN\" = 1, ";
    sql += "\"NgayUpdate\" = ? WHERE \"MaSV\" = ?";
    params.push_back(Value::dateTime(ctx.now()));
    params.push_back(Value::text(maSV));
    execute(c, sql, params);
  });
  return oneRow({{"Err", Value::integer(0)}, {"NoiDung", Value::text("")}});
}

}  // namespace

void registerProfileObjects(catalog::Catalog& catalog) {
  std::vector<ParameterDef> params = {ParameterDef::required("MaSV", V::Text)};
  for (const char* n : kProfileSaveFields) params.push_back(ParameterDef::optional(n, V::Text));
  params.push_back(ParameterDef::optional("NgayDKTamTru", V::Text));
  params.push_back(ParameterDef::optional("SVXN", V::Integer));
  catalog.addProcedure({"USP_HSSV_UpDate_Client", params, updateProfile});

  // The editor's save, with and without the completion; the profile tab's
  // residence save; the editor's lists.
  std::string full = "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='SV0001'";
  for (const char* n : kProfileSaveFields) {
    const std::string name = n;
    const bool tight = name == "HoLot" || name == "Ten" || name == "NgaySinh";
    full += ",@" + name + (tight ? "=N'" : " =N'") + "x'";
  }
  using catalog::Access;
  catalog.addShape({full, Access::Anyone});
  catalog.addShape({full + ",@SVXN =1", Access::Anyone});
  for (const char* example :
       {"SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='SV0001',@DCTamTru =N'x',@NgayDKTamTru =N'05/09/2023'",
        "Select * From cbDanToc", "Select * From cbtgiao", "Select * From Tinh", "Select * From Huyen",
        "Select * From Huyen where MaTinh='01'", "Select * From ThongBao where ID=1"})
    catalog.addShape({example, Access::Anyone});
}

}  // namespace qzv::procs
