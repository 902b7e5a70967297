#pragma once
// The server decides who may change what: a change names a student (or a
// row owned by one), and only the session's own verified, logged-on student
// passes. Refusals are audited.

#include <string>
#include <string_view>

#include "server/catalog/context.h"

namespace qzv::procs {

// Why a change was refused, shown to the student as it is.
inline constexpr char kNotSignedIn[] = "Bạn chưa đăng nhập bằng mật khẩu: không được phép thay đổi dữ liệu.";
inline constexpr char kNotYourRecord[] = "Không được phép thay đổi dữ liệu của sinh viên khác.";

// True when the session may change data of student `maSV`.
bool mayChange(const catalog::ExecContext& ctx, std::string_view maSV);

// Which of the texts above tells the session why it may not change `maSV`.
const char* refusalText(const catalog::ExecContext& ctx, std::string_view maSV);

// Throws sql::SqlError (ProcedureFailed, with the text above) and writes
// the refusal to the audit trail unless the session may change `maSV`'s data.
void requireOwnStudent(const catalog::ExecContext& ctx, std::string_view maSV, std::string_view kind);

}  // namespace qzv::procs
