#pragma once
// Keys of the StoredFile table: which row a file belongs to. Procedures and
// the seed use these, never bare texts.

namespace qzv::store::stored_file {

// Nhom (group), then Loai (kind) and Khoa (owner key).
inline constexpr const char* kStudent = "SV";      // Loai 1 photo, 2 profile PDF; Khoa = MaSV; packed
inline constexpr const char* kRegulation = "QD";   // Loai 6; Khoa = QuiDinhID; plain
inline constexpr const char* kSyllabus = "DCCT";   // Loai 0; Khoa = HocPhan_DCCT.ID; packed
inline constexpr const char* kMaterial = "TL";     // Loai 0; Khoa = HocPhan_DCCT_TaiLieu.TaiLieuID; packed
inline constexpr const char* kProgramme = "CTDT";  // Loai 0; Khoa = MaNganh; packed
inline constexpr const char* kResearch = "KH";     // Loai = the research file kind (1, 3..7); Khoa = row ID

inline constexpr int kPhoto = 1;
inline constexpr int kProfilePdf = 2;
inline constexpr int kRegulationFile = 6;

}  // namespace qzv::store::stored_file
