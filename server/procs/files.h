#pragma once
// Files the students exchange with the server: limits of what an upload
// may carry, and the checks an upload passes before anything is stored.

#include <cstddef>
#include <string>
#include <string_view>

namespace qzv::procs {

struct FileLimits {
  size_t photoBytes = 2u << 20;  // the 4x6 photo, packed and unpacked
  size_t pdfBytes = 20u << 20;   // the profile PDF, packed and unpacked
};

// Set once at start-up from the server's settings.
void setFileLimits(const FileLimits& limits);
FileLimits fileLimits();

// Texts of an upload's refusals, shown to the student as they are.
inline constexpr char kPhotoLocked[] = "Bạn đã hết quyền thay đổi Hình 4x6!";
inline constexpr char kPdfLocked[] = "Bạn đã hết quyền thay đổi file PDF!";
inline constexpr char kNotAPicture[] = "File đã chọn không phải là hình ảnh (JPG, PNG, GIF, BMP): hình không được lưu.";
inline constexpr char kNotAPdf[] = "File đã chọn không phải là file PDF: file không được lưu.";
inline constexpr char kNotPacked[] = "Dữ liệu gửi lên không đúng dạng nén: file không được lưu.";
inline constexpr char kBadKind[] = "Loại file không hợp lệ.";
// "File quá lớn ..." with the limit in MB.
std::string tooLargeText(size_t limitBytes);

// Whether unpacked bytes start as one of the picture formats the client
// shows (BMP, PNG, GIF, JPEG), or as a PDF.
bool looksLikePicture(std::string_view bytes);
bool looksLikePdf(std::string_view bytes);

}  // namespace qzv::procs
