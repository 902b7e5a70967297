#pragma once
// Daily credential scrambling shared by client and server: the connection
// texts are sent in a form that changes with the local date, so a machine
// whose clock shows another day is refused.

#include <string>
#include <string_view>

namespace qzv {

struct Date {
  int year = 0, month = 0, day = 0;
};

// Today's local date.
Date localToday();

// "yyyy+10000" "mm+1000" "dd+1000": 15 July 2023 gives "1202310071015".
std::string ThoiGianStr(const Date& d);
std::string ThoiGianStr();

// Base64 of the UTF-16LE text BanRo encrypted with 3DES-EDE CFB-8; the key is
// the first 24 bytes of SHA-256(UTF-16LE(keyText + ThoiGianStr(date))), the IV
// the first 8 bytes of UTF-16LE(ivText). Texts are UTF-8 here.
std::string MaHoa_3DES_KhoaK(std::string_view banRo, std::string_view keyText, std::string_view ivText,
                             const Date& date);

// UTF-8 <-> UTF-16 code units (invalid UTF-8 bytes become U+FFFD).
std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);

std::string base64Encode(std::string_view bytes);

}  // namespace qzv
