/*
 * Checks the zlib packing pair: each input here comes back unchanged, a stream written by Python's
 * zlib also unpacks, malformed streams raise PackError, and summarizePacked reports a size and
 * leading bytes with the same refusals.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "common/pack.h"

namespace {

std::string randomBytes(size_t n) {
  // A fixed seed of 42 makes the incompressible input the same on every run.
  std::mt19937 gen(42);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// Repeats a Vietnamese line, so the bytes are multi-byte UTF-8 and compress well; the resize may
// cut the last character, which does not matter because only bytes are compared.
std::string text(size_t n) {
  std::string s;
  while (s.size() < n) s += "Đề cương chi tiết học phần, tuần " + std::to_string(s.size() % 97) + ".\n";
  s.resize(n);
  return s;
}

TEST(Pack, RoundTrips) {
  // The inputs are empty, one byte, and 2 << 20 = 2,097,152 bytes each of text and of random data.
  for (const std::string& in : {std::string(), std::string("a"), text(2 << 20), randomBytes(2 << 20)}) {
    std::string packed = qzv::CompressMomoryStream(in);
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);  // deflate, 32 KiB window
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0xDA);  // level 9
    EXPECT_EQ(qzv::DeCompressMomoryStream(packed), in);
  }
}

// A stream from another zlib implementation: Python's (scripts/setup installs it).
TEST(Pack, UnpacksForeignStream) {
  const std::string path = ::testing::TempDir() + "/foreign.z";
  // Python writes at level 1, so the second header byte differs from the one checked above.
  std::string cmd = "python3 -c \"import zlib,sys; sys.stdout.buffer.write(zlib.compress(b'xin chao '*1000, 1))\" > " + path;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3 is not available (scripts/setup installs it)";
  std::ifstream f(path, std::ios::binary);
  std::string packed((std::istreambuf_iterator<char>(f)), {});
  std::string want;
  for (int i = 0; i < 1000; ++i) want += "xin chao ";
  EXPECT_EQ(qzv::DeCompressMomoryStream(packed), want);
}

TEST(Pack, RefusesGarbage) {
  std::string packed = qzv::CompressMomoryStream(text(10000));
  for (const std::string& bad : {std::string(), std::string("not zlib at all"), packed.substr(0, packed.size() / 2),
                                 packed + "tail"}) {
    EXPECT_THROW(qzv::DeCompressMomoryStream(bad), qzv::PackError);
  }
}

// An upload is checked by its size and first bytes, without unpacking it
// whole; the refusals are those of unpacking.
TEST(Pack, SummarySizesAndHeadsWithoutUnpacking) {
  const std::string file = "%PDF-" + text(200000);
  const std::string packed = qzv::CompressMomoryStream(file);
  // The second argument bounds the unpacked size: this 200,005-byte file passes at 200,005 and
  // fails at 200,004 below, while a 2-byte stream passes under 10 and gives a head shorter than
  // the 8 asked for.
  const qzv::PackedSummary s = qzv::summarizePacked(packed, file.size(), 8);
  EXPECT_EQ(s.size, file.size());
  EXPECT_EQ(s.head, file.substr(0, 8));
  EXPECT_EQ(qzv::summarizePacked(qzv::CompressMomoryStream("BM"), 10, 8).head, "BM");
  EXPECT_THROW(qzv::summarizePacked(packed, file.size() - 1, 8), qzv::PackError);
  EXPECT_THROW(qzv::summarizePacked(packed + "tail", file.size(), 8), qzv::PackError);
}

}  // namespace
