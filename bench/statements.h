#pragma once
// The statement texts the client sends during start-up, sign-in and a
// regular-term add or drop, built the same way: values between quotes have their
// quotes doubled, so the server receives what the client would send.

#include <cstdint>
#include <string>

namespace qzv::bench::sql {

std::string quoted(const std::string& value);

inline const std::string kHeThong = "select * from FC_HeThong()";
inline const std::string kHocKyNamHoc = "Select * From HocKy_Namhoc";
inline const std::string kGetDateSrv = "select * from GetDateSrv  ";
inline const std::string kThongBao = "Select * from ThongBao where ID=0 ";
inline const std::string kThongBao2 = "Select * from ThongBao where ID=1 ";
inline const std::string kConnectCSDL = "Exec SP_SVDK_Connect_CSDL ";
inline const std::string kMaCode = "Select left(newID(),5) as KQ ";

std::string newVersionCheck(const std::string& appVersion);
std::string studentRecord(const std::string& maSV);
std::string md5Pair(const std::string& password, const std::string& maSV);
std::string checkPass(const std::string& maSV, const std::string& password);
std::string sessionRow(int64_t idConnect, const std::string& maSV);
std::string logOn(const std::string& maSV);
std::string logOut(int64_t idConnectSvdk);
std::string majors(const std::string& maSV);
std::string programme(const std::string& maSV);
std::string programme(const std::string& maSV, int major);
std::string registeredList(const std::string& maSV);
std::string sections(const std::string& maHP, const std::string& maSV, int major);
std::string addCheck(const std::string& maSV, const std::string& tenLopHP, int major);
std::string add(const std::string& maSV, const std::string& tenLopHP, const std::string& hostName);
std::string drop(const std::string& maSV, int64_t keHoachID, const std::string& hostName);

}  // namespace qzv::bench::sql
