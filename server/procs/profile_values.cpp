#include "server/procs/profile_values.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "server/sql/convert.h"
#include "server/sql/error.h"

namespace qzv::procs {
namespace {

enum class Kind { Free, Required, DateText, Year, Mark, Sex, Origin };

// The boxes of the form that ask for more than free text, and the long
// (rich) boxes; every other text column is a one-line box.
Kind kindOf(std::string_view c) {
  if (c == "HoLot" || c == "Ten") return Kind::Required;
  if (c == "NgayVaoDoan" || c == "NgayVaoDang" || c == "NgayCapCMND") return Kind::DateText;
  if (c == "NamTNPT") return Kind::Year;
  if (c == "DiemTS1" || c == "DiemTS2" || c == "DiemTS3" || c == "DiemTS4" || c == "DiemTSTC") return Kind::Mark;
  if (c == "Phai") return Kind::Sex;
  if (c == "TPGD") return Kind::Origin;
  return Kind::Free;
}

bool richBox(std::string_view c) {
  for (const char* r : {"HKTT", "DiaChi", "XL12KTKL", "QTHTPT", "LyDoTTCD", "ChaTruoc75", "ChaSau75", "MeTruoc75",
                        "MeSau75", "VCSau75", "CacCon", "ACE"})
    if (c == r) return true;
  return false;
}

// Entrance marks: three subjects, a bonus and their total, on any scale a
// school used; nothing a real mark sheet shows goes past this.
constexpr double kMaxMark = 40;
constexpr size_t kOneLine = 500, kRich = 4000;

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool digits(std::string_view s, size_t min, size_t max) {
  if (s.size() < min || s.size() > max) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool plausibleYear(int y) { return y >= kProfileFirstYear && y <= kProfileLastYear; }

bool plausibleDate(const DateTime& d) {
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return plausibleYear(d.year) && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= days[d.month - 1] - (d.month == 2 && !leap ? 1 : 0) && d.hour >= 0 && d.hour <= 23 &&
         d.minute >= 0 && d.minute <= 59 && d.second >= 0 && d.second <= 59 && d.millisecond >= 0 &&
         d.millisecond <= 999;
}

// A date box of the form: a year, month/year or day/month/year ('/', '-'
// or '.' between), as people write the day they joined or got their card.
bool dateText(std::string_view t) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= t.size(); ++i)
    if (i == t.size() || t[i] == '/' || t[i] == '-' || t[i] == '.') {
      parts.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  if (parts.size() > 3 || !digits(parts.back(), 4, 4)) return false;
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (!digits(parts[i], 1, 2)) return false;
  auto num = [](std::string_view s) { return std::stoi(std::string(s)); };
  DateTime d{num(parts.back()), 1, 1};
  if (parts.size() >= 2) d.month = num(parts[parts.size() - 2]);
  if (parts.size() == 3) d.day = num(parts[0]);
  return plausibleDate(d);
}

// A mark as typed: digits with an optional decimal point or comma.
bool markText(std::string_view t) {
  const size_t sep = t.find_first_of(".,");
  std::string_view whole = t.substr(0, sep), frac = sep == std::string_view::npos ? "" : t.substr(sep + 1);
  if (!digits(whole, 1, 2) || (sep != std::string_view::npos && !digits(frac, 1, 3))) return false;
  std::string n(t);
  if (sep != std::string_view::npos) n[sep] = '.';
  return std::stod(n) <= kMaxMark;
}

std::string displayDate(const DateTime& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
  return buf;
}

}  // namespace

std::string profileTextProblem(std::string_view column, std::string_view text) {
  const size_t max = richBox(column) ? kRich : kOneLine;
  if (sql::characterCount(text) > max) return "dài quá " + std::to_string(max) + " ký tự";
  const std::string_view t = trim(text);
  const Kind kind = kindOf(column);
  if (t.empty()) return kind == Kind::Required ? "không được để trống" : "";
  switch (kind) {
    case Kind::Free:
    case Kind::Required:
      return "";
    case Kind::DateText:
      return dateText(t) ? "" : "không phải ngày (ngày/tháng/năm, từ năm 1900 đến 2100)";
    case Kind::Year:
      return digits(t, 4, 4) && plausibleYear(std::stoi(std::string(t))) ? "" : "không phải năm (1900 đến 2100)";
    case Kind::Mark:
      return markText(t) ? "" : "không phải điểm (số từ 0 đến 40)";
    case Kind::Sex:
      return t == "0" || t == "1" ? "" : "chỉ ghi 0 (nam) hoặc 1 (nữ)";
    case Kind::Origin:
      return t == "1" || t == "2" || t == "3" ? "" : "chỉ ghi 1, 2 hoặc 3";
  }
  return "";
}

std::optional<Value> profileValue(std::string_view column, ValueType storage, const Value& v, std::string& why) {
  auto bad = [&why](const char* reason) -> std::optional<Value> {
    why = reason;
    return std::nullopt;
  };
  constexpr char kNoDate[] = "không phải ngày (ngày/tháng/năm, từ năm 1900 đến 2100)";
  if (storage == ValueType::DateTime) {
    if (v.isNull()) {
      // The birth date signs the student in: it always has one.
      if (column == "NgaySinh") return bad("không được để trống");
      return v;
    }
    std::optional<DateTime> d;
    if (v.type() == ValueType::DateTime) d = v.asDateTime();
    else if (v.type() == ValueType::Text) d = sql::parseDateText(v.asText(), catalog::DateOrder::DMY);
    if (!d || !plausibleDate(*d)) return bad(kNoDate);
    return Value::dateTime(*d);
  }
  // A text column: the number, flag or date a client may send is held as
  // the text the form would show, and judged as that text.
  std::string text;
  switch (v.type()) {
    case ValueType::Null:
      if (kindOf(column) == Kind::Required) return bad("không được để trống");
      return v;
    case ValueType::Text:
      text = v.asText();
      break;
    case ValueType::Integer:
      text = std::to_string(v.asInteger());
      break;
    case ValueType::Float:
      if (!std::isfinite(v.asFloat())) return bad("không phải số hữu hạn");
      text = displayText(v);
      break;
    case ValueType::Boolean:
      text = v.asBoolean() ? "1" : "0";
      break;
    case ValueType::DateTime:
      if (!plausibleDate(v.asDateTime())) return bad(kNoDate);
      text = displayDate(v.asDateTime());
      break;
    case ValueType::Blob:
      return bad("không phải văn bản");
  }
  why = profileTextProblem(column, text);
  if (!why.empty()) return std::nullopt;
  return Value::text(text);
}

}  // namespace qzv::procs
