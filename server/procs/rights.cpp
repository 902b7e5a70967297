/*
 * Implements the ownership rule for changes. mayChange holds only when the session's student code
 * matches a non-empty code and the session has a verified password and a positive logon id.
 * requireOwnStudent audits each refusal with its detail and throws the matching text.
 */
#include "server/procs/rights.h"

#include "server/sql/error.h"

namespace qzv::procs {

bool mayChange(const catalog::ExecContext& ctx, std::string_view maSV) {
  const auto& s = ctx.session;
  return !maSV.empty() && s.passwordVerified && s.logonId > 0 && s.studentCode == maSV;
}

const char* refusalText(const catalog::ExecContext& ctx, std::string_view maSV) {
  return !maSV.empty() && ctx.session.studentCode == maSV ? kNotSignedIn : kNotYourRecord;
}

void requireOwnStudent(const catalog::ExecContext& ctx, std::string_view maSV, std::string_view kind) {
  if (mayChange(ctx, maSV)) return;
  const auto& s = ctx.session;
  bool own = !maSV.empty() && s.studentCode == maSV;
  std::string detail = "student " + std::string(maSV) + (own ? ": no verified logon" : ": session is " + s.studentCode);
  ctx.refuse(kind, detail);
  throw sql::SqlError(sql::ErrorKind::ProcedureFailed, refusalText(ctx, maSV));
}

}  // namespace qzv::procs
