#pragma once
// Packed blobs: a zlib stream (RFC 1950) of the file's bytes, deflate
// level 9, window bits 15, memory level 8, default strategy.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qzv {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string CompressMomoryStream(std::string_view source);
// Inflates any valid zlib stream; anything else is a PackError.
std::string DeCompressMomoryStream(std::string_view packed);
// The same, refusing (PackError) as soon as the unpacked bytes would pass
// maxBytes: a small hostile stream never fills memory.
std::string DeCompressMomoryStream(std::string_view packed, size_t maxBytes);

// What a check of an upload needs of a packed file, without holding it
// unpacked: its unpacked size and its first `headBytes` bytes. Refuses as
// DeCompressMomoryStream(packed, maxBytes) does.
struct PackedSummary {
  size_t size = 0;
  std::string head;
};
PackedSummary summarizePacked(std::string_view packed, size_t maxBytes, size_t headBytes);

}  // namespace qzv
