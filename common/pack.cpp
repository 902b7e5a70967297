/*
 * Packs and unpacks byte strings in the zlib format. Packing is one deflate call at the best
 * compression level, into a buffer sized by deflateBound. Unpacking goes through inflateChunks in
 * 64 KiB chunks, which feeds either a growing string or a PackedSummary and stops with PackError
 * once the output would pass a byte limit. Each zlib failure is reported as PackError after the
 * stream is freed.
 */
#include "common/pack.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace qzv {

std::string CompressMomoryStream(std::string_view source) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw PackError("CompressMomoryStream: zlib init failed");
  // deflateBound is the most the packed data can take, so a single Z_FINISH call is expected to
  // end the stream. Any result other than Z_STREAM_END counts as a failure.
  std::string out(deflateBound(&z, static_cast<uLong>(source.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
  z.avail_in = static_cast<uInt>(source.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  size_t written = z.total_out;
  // The stream is freed before the check, so the throw leaves no zlib state behind.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw PackError("CompressMomoryStream: zlib deflate failed");
  out.resize(written);
  return out;
}

std::string DeCompressMomoryStream(std::string_view packed) {
  // The largest size_t as the limit means no limit in practice.
  return DeCompressMomoryStream(packed, std::numeric_limits<size_t>::max());
}

namespace {

// Inflates `packed` chunk by chunk into `sink`, refusing past maxBytes.
template <class Sink>
void inflateChunks(std::string_view packed, size_t maxBytes, Sink&& sink) {
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) throw PackError("DeCompressMomoryStream: zlib init failed");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  size_t total = 0;
  char buf[64 * 1024];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      // Z_BUF_ERROR here means inflate could make no progress, because the input ran out before
      // the stream's end.
      std::string why = z.msg ? z.msg : (rc == Z_BUF_ERROR ? "truncated stream" : "not a zlib stream");
      inflateEnd(&z);
      throw PackError("DeCompressMomoryStream: " + why);
    }
    const size_t got = sizeof buf - z.avail_out;
    // Written as a subtraction so that total plus got cannot overflow. total never exceeds
    // maxBytes, so the difference cannot wrap.
    if (got > maxBytes - total) {
      inflateEnd(&z);
      throw PackError("DeCompressMomoryStream: unpacked file larger than " + std::to_string(maxBytes) + " bytes");
    }
    total += got;
    sink(buf, got);
  }
  // Bytes left after Z_STREAM_END are refused, so a packed value must be exactly one stream.
  bool trailing = z.avail_in != 0;
  inflateEnd(&z);
  if (trailing) throw PackError("DeCompressMomoryStream: data after the end of the zlib stream");
}

}  // namespace

std::string DeCompressMomoryStream(std::string_view packed, size_t maxBytes) {
  std::string out;
  inflateChunks(packed, maxBytes, [&](const char* p, size_t n) { out.append(p, n); });
  return out;
}

PackedSummary summarizePacked(std::string_view packed, size_t maxBytes, size_t headBytes) {
  PackedSummary s;
  inflateChunks(packed, maxBytes, [&](const char* p, size_t n) {
    s.size += n;
    // Only the first headBytes bytes are kept, while size counts every byte. With headBytes 100
    // and a first chunk of 65536, head takes 100 bytes and later chunks add nothing.
    if (s.head.size() < headBytes) s.head.append(p, std::min(n, headBytes - s.head.size()));
  });
  return s;
}

}  // namespace qzv
