/*
 * Builds the text of each statement the client sends by putting values into fixed SQL or procedure
 * calls. Text values go through quoted, and numbers are appended with std::to_string and no
 * quotes. None of the builders keeps any state.
 */
#include "bench/statements.h"

namespace qzv::bench::sql {

// Wraps the value in single quotes and doubles every quote inside it, so O'Neil becomes 'O''Neil'.
std::string quoted(const std::string& value) {
  std::string out = "'";
  for (char ch : value) {
    out += ch;
    // The extra quote goes right after the one that was copied, so each quote in the value comes
    // out as a pair and only the closing quote stands alone.
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

std::string newVersionCheck(const std::string& appVersion) {
  // The version and the fixed suffix are joined before quoting, so the whole text is one literal.
  // The N prefix makes the server read that literal as a Unicode string.
  return "Exec NewVersion_Client_SVDK N" + quoted(appVersion + " @ " + "Đăng ký thi điểm D (04/01/2023)");
}

std::string studentRecord(const std::string& maSV) {
  return "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV(" + quoted(maSV) + ")";
}

std::string md5Pair(const std::string& password, const std::string& maSV) {
  // Both values go into one select, so the answer is a single row with the columns Pass and
  // PassMaSV.
  return "Select dbo.FC_MD5(" + quoted(password) + ") as Pass,dbo.FC_MD5(" + quoted(maSV) + ") as PassMaSV  ";
}

std::string checkPass(const std::string& maSV, const std::string& password) {
  return "Select dbo.FC_CheckPass(" + quoted(maSV) + " ," + quoted(password) + ",1) as KQ ";
}

std::string sessionRow(int64_t idConnect, const std::string& maSV) {
  return "Exec SP_SnapClient_Connect_SVDK_Insert " + std::to_string(idConnect) + "," + quoted(maSV);
}

std::string logOn(const std::string& maSV) { return "Exec SP_SVDK_LogOn " + quoted(maSV); }

std::string logOut(int64_t idConnectSvdk) {
  return "Exec SP_SnapClient_Connect_SVDK_LogOut " + std::to_string(idConnectSvdk);
}

std::string majors(const std::string& maSV) { return "Select * From dbo.FC_NganhSinhVien(" + quoted(maSV) + ") "; }

std::string programme(const std::string& maSV) { return "Exec SP_MaSV_CTDT " + quoted(maSV); }

// Adds the major as a second, unquoted argument to the one-argument form, e.g. programme("SV1", 2)
// gives Exec SP_MaSV_CTDT 'SV1',2.
std::string programme(const std::string& maSV, int major) { return programme(maSV) + "," + std::to_string(major); }

std::string registeredList(const std::string& maSV) {
  // Numbers the rows in TenLopHP order and adds a TenTrangThai column for TrangThai 0, 1 and 2;
  // any other value leaves that column NULL.
  return "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' "
         "when TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK (" +
         quoted(maSV) + ")";
}

std::string sections(const std::string& maHP, const std::string& maSV, int major) {
  return "Exec SP_MaHP_KeHoachDK " + quoted(maHP) + "," + quoted(maSV) + "," + std::to_string(major);
}

std::string addCheck(const std::string& maSV, const std::string& tenLopHP, int major) {
  return "Exec SP_HocPhanDK " + quoted(maSV) + "," + quoted(tenLopHP) + "," + std::to_string(major);
}

std::string add(const std::string& maSV, const std::string& tenLopHP, const std::string& hostName) {
  return "Exec SP_Insert_LopHP_SV " + quoted(maSV) + "," + quoted(tenLopHP) + "," + quoted(hostName);
}

std::string drop(const std::string& maSV, int64_t keHoachID, const std::string& hostName) {
  // Here the section is named by its numeric KeHoachID with no quotes, while add names it by its
  // quoted TenLopHP.
  return "Exec SP_Del_LopHP_SV " + quoted(maSV) + "," + std::to_string(keHoachID) + "," + quoted(hostName);
}

}  // namespace qzv::bench::sql
