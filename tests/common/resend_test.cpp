// Which calls a client may send again after UNAVAILABLE, on the statements
// the client really sends.
#include <gtest/gtest.h>

#include "common/resend.h"

namespace qzv {
namespace {

using A = AfterUnavailable;

struct Case {
  const char* method;
  const char* text;
  A expected;
};

TEST(AfterUnavailable, ReadsAndChecksAreResentChangesAreReadBackOrNever) {
  const Case cases[] = {
      // Reads, the add's check, the confirmation code.
      {"Open", "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21000001')", A::Resend},
      {"Open", "Select * From FC_KQDK('21000001',1,2025) order by MaHP", A::Resend},
      {"Open", "Exec SP_HocPhanDK '21000001','INF101.01',1", A::Resend},
      {"Open", "Select left(newID(),5) as KQ ", A::Resend},
      {"Open", "SET DATEFORMAT dmy; Select dbo.FC_MD5('x') as Pass ", A::Never},
      {"OpenInTurn", "Select dbo.FC_MD5('x') as Pass,dbo.FC_MD5('21000001') as PassMaSV  ", A::Never},
      {"Open", "Select dbo.FC_CheckPass('21000001' ,'x',1) as KQ ", A::Never},
      {"Open", "Exec [dbo].[USP_QZV_LoadFile] 12", A::Resend},
      // A quoted text never decides: a name or a keyword inside it is text.
      {"Open", "Select N'Exec SP_Insert_LopHP_SV; delete' as x", A::Resend},
      {"Open", "Select 'it''s -- Exec USP_X_Upd' as x", A::Resend},
      // Registration changes the student's list shows.
      {"Open", "Exec SP_Insert_LopHP_SV '21000001','INF101.01','PC-01'", A::ReadFirst},
      {"Open", "exec sp_del_lophp_sv '21000001',1234,'PC-01'", A::ReadFirst},
      {"Open", "Exec SP_HocPhanDK '2100','X',1; Exec SP_Insert_LopHP_SV '2100','X','PC'", A::ReadFirst},
      // Changes that cannot be read back, and anything unknown.
      {"Open", "Exec SP_SVDK_LogOn '21000001'", A::Never},
      {"Open", "Exec USP_PassSV_Reset @Loai=2,@MaSV='21000001',@PassNew='x'", A::Never},
      {"Open", "Select 'x' Exec USP_Mail_Send @Loai=1,@NguoiNhan='21000001'", A::Never},
      {"Open", "Exec @r = SP_Unknown 1", A::Never},
      {"Open", "Exec", A::Never},
      {"Open", "Exec SP_Insert_LopHP_SV 'a','b','c'; Exec USP_X_Upd 1", A::Never},
      {"Open", "Update SinhVien set Ten = 'x'", A::Never},
      {"Open", "Select 1 /* Exec SP_HocPhanDK */ ; Delete From X", A::Never},
      // The other methods.
      {"OpenSession", "", A::Resend},
      {"OpenInTurn", "", A::Resend},
      {"EchoString", "", A::Resend},
      {"Connect", "", A::Resend},
      {"DisConnect", "", A::Resend},
      {"ApplyUpdates", "", A::Never},
      {"SomethingNew", "", A::Never},
  };
  for (const Case& c : cases)
    EXPECT_EQ(afterUnavailable(c.method, c.text), c.expected) << c.method << ": " << c.text;
}

}  // namespace
}  // namespace qzv
