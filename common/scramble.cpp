/*
 * Builds the date-keyed credential form and the text conversions it rests on. MaHoa_3DES_KhoaK
 * hashes the key text joined with ThoiGianStr of the date into a 3DES key. It encrypts the
 * UTF-16LE bytes of the text and returns them as Base64. utf16le combines utf8ToUtf16 with
 * little-endian byte order and is used for the key text, the IV text and the plaintext.
 */
#include "common/scramble.h"

#include <openssl/evp.h>

#include <array>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace qzv {

Date localToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
  localtime_r(&now, &tm);
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string ThoiGianStr(const Date& d) {
  // The offsets fix each part's width at 5, 4 and 4 digits, giving 13 characters for any year
  // below 90000 without zero padding.
  return std::to_string(d.year + 10000) + std::to_string(d.month + 1000) + std::to_string(d.day + 1000);
}

std::string ThoiGianStr() { return ThoiGianStr(localToday()); }

std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // cp starts as U+FFFD, so a stray continuation byte, or a lead byte of 0xF8 and above, yields
    // U+FFFD and consumes one byte.
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6) {
      len = 2;
    } else if ((c >> 4) == 0xE) {
      len = 3;
    } else if ((c >> 3) == 0x1E) {
      len = 4;
    }
    if (len > 1) {
      if (i + len > s.size()) {
        // A sequence cut off by the end of the text consumes only its lead byte.
        len = 1;
      } else {
        // Keeps the lead byte's payload bits: 5 for len 2, 4 for len 3 and 3 for len 4.
        char32_t v = c & (0xFF >> (len + 1));
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
          unsigned char cc = static_cast<unsigned char>(s[i + k]);
          if ((cc >> 6) != 0x2) ok = false;
          v = (v << 6) | (cc & 0x3F);
        }
        if (ok) cp = v; else len = 1;
      }
    }
    i += len;
    // Code points past U+FFFF become a surrogate pair: U+1F600 gives 0xD83D then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

std::string utf16le(std::string_view utf8) {
  std::u16string u = utf8ToUtf16(utf8);
  std::string out;
  out.reserve(u.size() * 2);
  for (char16_t c : u) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  // Leaves room for 4 characters per started 3-byte group; for example, 2 bytes give 4 characters
  // ending in one '='. The buffer is then cut to the length EVP_EncodeBlock reports.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string MaHoa_3DES_KhoaK(std::string_view banRo, std::string_view keyText, std::string_view ivText,
                             const Date& date) {
  std::string material = utf16le(std::string(keyText) + ThoiGianStr(date));
  std::array<unsigned char, 32> digest{};
  unsigned int digestLen = 0;
  if (EVP_Digest(material.data(), material.size(), digest.data(), &digestLen, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("MaHoa_3DES_KhoaK: SHA-256 failed");

  std::string iv = utf16le(ivText);
  // Pads with zero bytes or cuts to 8 bytes; a 4-character ASCII IV text fills them exactly.
  iv.resize(8, '\0');

  std::string plain = utf16le(banRo);
  // CFB-8 needs no padding, so the ciphertext is exactly as long as the plaintext and this buffer
  // suffices.
  std::string cipher(plain.size(), '\0');
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int outLen = 0, finalLen = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cfb8(), nullptr, digest.data(),
                         reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &outLen,
                        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + outLen, &finalLen) != 1)
    throw std::runtime_error("MaHoa_3DES_KhoaK: 3DES failed");
  cipher.resize(static_cast<size_t>(outLen + finalLen));
  return base64Encode(cipher);
}

}  // namespace qzv
