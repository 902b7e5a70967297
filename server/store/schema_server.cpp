// The server's own bookkeeping: machines, runs, logons, sessions,
// one-time codes, outbox and audit.
#include "server/store/schema_builder.h"

namespace qzv::store::schema_detail {

void addServerTables(Tables& out) {
  out.push_back(Table("Machine", "client computers",
                      {"ID i+", "BoardID t!", "Mac t!", "Host t", "IP t", "HostNameInfo t", "LanDau d!", "LanCuoi d!"})
                    .unique({"BoardID", "Mac"})
                    .build());

  // What each client reported of its machine (start and close of a run).
  out.push_back(Table("MachineReport", "machine reports",
                      {"ID i+", "ThoiDiem d!", "SessionTokenHash t", "IP t", "HostName t"})
                    .index({"ThoiDiem"})
                    .build());

  // IDConnect of a client run.
  out.push_back(Table("SnapClient_Connect", "client runs",
                      {"ID i+", "MachineID i", "BoardID t", "Mac t", "Host t", "IP t", "BatDau d!", "KetThuc d"})
                    .references({"MachineID"}, "Machine", {"ID"})
                    .build());

  out.push_back(Table("SnapClient_Connect_SVDK", "signed-in student session rows",
                      {"ID i+", "ConnectID i!", "MaSV t!", "BatDau d!", "KetThuc d"})
                    .references({"ConnectID"}, "SnapClient_Connect", {"ID"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .index({"MaSV"})
                    .build());

  out.push_back(Table("SVDK_LogOn", "student logons",
                      {"ID i+", "MaSV t!", "SessionID t", "HostName t", "BatDau d!", "KetThuc d"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .index({"MaSV"})
                    .build());

  // Session state lives here so that any server process can serve any call.
  // Only a SHA-256 of the bearer token is kept. MD5Key is the session's
  // random key for the per-session password tokens.
  out.push_back(Table("Session", "client sessions",
                      {"TokenHash t*", "ConnectID i", "MaSV t", "Verified l! =0", "LogOnID i", "MD5Key b!",
                       "HostName t", "TaoLuc d!", "DungCuoi d!", "MaSVDaMo t", "DiaChi t", "DaKiemTra t"})
                    .index({"DungCuoi"})
                    .build());

  // Only a keyed hash of the mailed code is kept. A code serves the session
  // that asked for it, once, until HetHan, and allows a few wrong tries
  // (SoLanSai). HostName is the machine label the
  // client reported (shown to operators); DiaChi the transport address the
  // server saw, which the per-machine limit counts.
  out.push_back(Table("OneTimeCode", "password-recovery codes",
                      {"ID i+", "SessionTokenHash t!", "MaSV t!", "HostName t", "CodeHash t!", "HetHan d!",
                       "DaDung l! =0", "NgayInsert d!", "DiaChi t", "SoLanSai i! =0"})
                    .index({"MaSV", "NgayInsert"})
                    .index({"HostName", "NgayInsert"})
                    .index({"DiaChi", "NgayInsert"})
                    .index({"SessionTokenHash"})
                    .build());

  // Activation codes the faculty hands to a student with no mailbox on
  // record, for the first password. Only an Argon2id hash is kept; a code
  // serves once, until HetHan, and allows a few wrong tries (SoLanThu).
  out.push_back(Table("MaKichHoat", "first-password activation codes",
                      {"ID i+", "MaSV t!", "CodeHash t!", "HetHan d!", "DaDung l! =0", "SoLanThu i! =0",
                       "NgayInsert d!", "NguoiTao t"})
                    .references({"MaSV"}, "SinhVien", {"MaSV"})
                    .index({"MaSV"})
                    .build());

  // Mail waiting for the SMTP sender. Loai: 1 recovery code, 2 new password,
  // 3 registered from a waiting list.
  // TrangThai: 0 waiting (next try at LanThuToi), 2 sent, 3 given up. The
  // body is emptied once the message reaches a final state: a mailed
  // password or code never stays here.
  out.push_back(Table("Outbox", "mail to send",
                      {"ID i+", "Loai i! =0", "MaSV t", "HostName t", "DenEmail t!", "TieuDe t!", "NoiDung t",
                       "TaoLuc d!", "TrangThai i! =0", "SoLanThu i! =0", "LanThuToi d!", "GuiLuc d", "Loi t"})
                    .index({"TrangThai", "LanThuToi"})
                    .index({"MaSV", "TaoLuc"})
                    .index({"HostName", "TaoLuc"})
                    .build());

  // Wrong passwords in a row, counted before each check. MayID 0 counts
  // every machine the student never signed in from; each machine the
  // student did sign in from counts on its own, so guesses from elsewhere
  // never lock the student out at their own computer.
  out.push_back(Table("MatKhauSai", "wrong-password counts and pauses",
                      {"MaSV t*", "MayID i* =0", "SoLan i! =0", "KhoaDen d"})
                    .build());

  // Per-address counts of one minute (Phut: minutes since the epoch), kept
  // here so that every server process on the database shares each limit.
  // Rows older than the last minute are deleted on the purge timer.
  out.push_back(Table("DiaChiDem", "per-address counts by minute",
                      {"Loai t*", "DiaChi t*", "Phut i*", "SoLan i! =0"})
                    .index({"Phut"})
                    .build());

  out.push_back(Table("Audit", "refusals and security events",
                      {"ID i+", "ThoiDiem d!", "SessionTokenHash t", "HostName t", "MaSV t", "LoaiLenh t!",
                       "NoiDung t"})
                    .index({"ThoiDiem"})
                    .build());
}

}  // namespace qzv::store::schema_detail
