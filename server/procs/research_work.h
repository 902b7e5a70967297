#pragma once
// Proposals, institution-level projects and their participants: what the
// procedures of the three share. A proposal or project is changed only by a
// verified student who takes part in it (its leader for creating and
// deleting), and only while it is open; every refusal is audited and
// leaves the database as it was.

#include <functional>
#include <optional>
#include <string>

#include "server/catalog/catalog.h"
#include "server/procs/result.h"

namespace qzv::procs::research {

// Refusal texts shown to the student as they are.
inline constexpr char kNotTakingPart[] = "Bạn không tham gia đề tài này: không được phép thay đổi.";
inline constexpr char kLeaderOnly[] = "Chỉ chủ nhiệm đề tài mới được thực hiện thao tác này.";
inline constexpr char kNoProposal[] = "Không tìm thấy thuyết minh.";
inline constexpr char kNoProject[] = "Không tìm thấy đề tài.";
inline constexpr char kProposalApproved[] = "Thuyết minh đã được duyệt, không được thay đổi.";
inline constexpr char kProposalDone[] =
    "Thuyết minh đã đánh dấu Xong, không được thay đổi (bỏ đánh dấu Xong để sửa tiếp).";
inline constexpr char kProjectApproved[] = "Đề tài đã được duyệt, không được thay đổi.";
inline constexpr char kProjectExpired[] = "Đề tài đã hết hạn, không được thay đổi.";
inline constexpr char kProjectDone[] =
    "Đề tài đã đánh dấu Xong, không được thay đổi (bỏ đánh dấu Xong để sửa tiếp).";

// Leaves a write transaction without keeping anything of it; the caller
// audits `detail` and shows `text` once the transaction is gone.
struct Refusal {
  std::string text;
  std::string detail;
};

// One proposal (KHThuyetMinh) or project (KHDeTaiCS) as the rules see it.
struct Work {
  bool project = false;
  int64_t id = 0;
  std::string code;   // ThuyetMinhID or DeTaiID
  std::string owner;  // MaSV of the leader
  bool xong = false, donViDuyet = false, truongDuyet = false;
  bool expired = false;  // projects: past the end (or the extension)
  std::string proposalCode;  // projects: the proposal it came from

  bool approved() const { return donViDuyet || truongDuyet; }
  bool open() const { return !approved() && !xong && !expired; }
  // Why the work is not open, for a refusal ("" when open).
  std::string lockText() const;
};

// Midnight of the server's day: end dates count the whole day.
DateTime today(const catalog::ExecContext& ctx);

std::optional<Work> proposalById(store::Connection& c, int64_t id, const DateTime& today);
std::optional<Work> projectById(store::Connection& c, int64_t id, const DateTime& today);
// A proposal or project by its code (participants name their work so).
std::optional<Work> workByCode(store::Connection& c, const std::string& code, const DateTime& today);

// The session's student, when verified and logged on ("" otherwise).
std::string actingStudent(const catalog::ExecContext& ctx);
bool takesPart(store::Connection& c, const Work& w, const std::string& maSV);

// The session's student may change `w`: takes part (or leads, when
// `leaderOnly`) and `w` is open. Throws Refusal.
void requireChange(store::Connection& c, const catalog::ExecContext& ctx, const Work& w, bool leaderOnly,
                   bool mustBeOpen = true);

// Runs `work` in one write transaction; a Refusal rolls it back, is
// audited under `kind` and reaches the client as a procedure error.
void writeOrRefuse(catalog::ExecContext& ctx, std::string_view kind,
                   const std::function<void(store::Connection&)>& work);

// A student project's budget: each source and their total at most one
// billion dong (student topics run on a few million; anything near the
// bound is a typing slip or an attack, and the total stays a finite sum).
inline constexpr double kMaxBudget = 1e9;
inline constexpr char kBudgetTooLarge[] =
    "Kinh phí vượt mức cho phép: mỗi nguồn và tổng kinh phí tối đa 1.000.000.000 đồng.";
// The dates of research work lie in these years.
inline constexpr int kFirstWorkYear = 2000, kLastWorkYear = 2099;
inline constexpr char kDateOutOfRange[] = "Ngày tháng phải trong khoảng 01/01/2000 đến 31/12/2099.";
// Within [0, kMaxBudget] and finite; NaN never is.
inline bool budgetWithinBound(double d) { return d >= 0 && d <= kMaxBudget; }
inline bool workYear(const DateTime& d) { return d.year >= kFirstWorkYear && d.year <= kLastWorkYear; }

// Checks of the values an update writes; throw Refusal.
void requireLength(const std::string& field, const std::string& text, size_t max);
std::optional<std::string> checkedCode(store::Connection& c, const char* table, const char* column,
                                       const std::string& value, const std::string& what);
void requireNotNegative(const char* what, const Value& v);
void requireOrder(const Value& start, const Value& end, const std::string& text);
void requirePlausibleDate(const char* what, const Value& v);

// What every proposal and project update writes beside its own texts,
// checked: the four codes (NULL when empty), the two budgets and their
// total within [0, kMaxBudget], the dates plausible and the end not before
// the start.
struct CheckedWorkValues {
  Value danhMuc, linhVuc, loaiHinh, maDV;
  Value kinhPhiTong;  // NULL when neither budget is given
};
CheckedWorkValues checkWorkValues(store::Connection& c, const catalog::Args& a);

// The full name of a student or a lecturer by code ("" when neither).
std::string personName(store::Connection& c, const std::string& code, bool* isStudent = nullptr);

// A table-valued function built from its output columns (expression,
// name, type) and the rest of its query; @Today is bound to midnight of
// the server's day.
struct OutColumn {
  const char* expr;
  const char* name;
  ValueType type;
};
catalog::RelationDef relation(std::string name, std::vector<catalog::ParameterDef> params,
                              const std::vector<OutColumn>& columns, const std::string& rest);

void registerProposalObjects(catalog::Catalog& catalog);
void registerProjectObjects(catalog::Catalog& catalog);
void registerParticipantObjects(catalog::Catalog& catalog);

}  // namespace qzv::procs::research
