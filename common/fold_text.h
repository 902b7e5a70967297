#pragma once
// Vietnamese text folded for searching: lower case, tone and vowel marks
// taken off ("Toán cao cấp" -> "toan cao cap", "Đ" -> "d"), every other
// character that is not a letter or a digit turned into one blank. Both the
// stored search columns and the typed criteria are folded the same way, so
// a search matches without regard to case and marks.

#include <string>
#include <string_view>

namespace qzv {

std::string foldForSearch(std::string_view utf8);

}  // namespace qzv
