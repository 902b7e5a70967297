#include "common/resend.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace qzv {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The words of a statement outside its quoted texts and comments,
// lower-cased; "dbo." and brackets dropped from names.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string w;
  auto flush = [&] {
    if (w.empty()) return;
    std::string l = lower(w);
    if (l.rfind("dbo.", 0) == 0) l = l.substr(4);
    out.push_back(l);
    w.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      flush();
      // '' inside a text is one quote; an unclosed text runs to the end.
      for (++i; i < text.size(); ++i)
        if (text[i] == '\'') {
          if (i + 1 < text.size() && text[i + 1] == '\'') ++i;
          else break;
        }
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      flush();
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      flush();
      size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' ||
               static_cast<unsigned char>(c) >= 0x80) {
      w += c;
    } else if (c == '[' || c == ']') {
      // [dbo].[SP_X] reads as dbo.SP_X
    } else {
      flush();
    }
  }
  flush();
  return out;
}

// Procedures that only read or check: the add's check, the lists the
// registration windows show, searches, file downloads, version and
// database checks.
constexpr std::string_view kReads[] = {
    "sp_hocphandk",         "sp_masv_ctdt",          "sp_masv_ctdt_hoche",
    "sp_mahp_kehoachdk",    "sp_dangkyhoche",        "sp_tv_timsv",
    "sp_svdk_connect_csdl", "newversion_client_svdk", "usp_qzv_loadfile",
    "usp_qlkh_loadfile",    "usp_hocphan_decuongchitiet_downloadfile", "usp_dccthp_tailieu_downloadfile",
    "usp_ctdt_downloadfile",
};
// Registration changes the student's own list shows, and that the server
// refuses a second time (a section already taken, a registration already
// cancelled): read the list, then resend only what is missing.
constexpr std::string_view kReadBack[] = {
    "sp_insert_lophp_sv",    "sp_del_lophp_sv",        "sp_dangkyhoche_insert", "sp_dangkyhoche_del",
    "sp_dangkythilai_insert", "sp_dangkythilai_del",   "sp_dangkynlta_insert",  "sp_dangkynlta_delete",
};
constexpr std::string_view kCounted[] = {"fc_md5", "fc_checkpass"};
constexpr std::string_view kChanges[] = {"insert", "update", "delete", "merge", "drop",
                                         "create", "alter",  "truncate", "grant"};

template <size_t N>
bool among(const std::string_view (&list)[N], const std::string& w) {
  return std::find(std::begin(list), std::end(list), w) != std::end(list);
}

}  // namespace

AfterUnavailable afterUnavailable(std::string_view method, std::string_view commandText) {
  // Sessions, diagnostics and the machine reports: a session nobody holds
  // ends by itself, a second report or run row is a second log line, a
  // run already ended is not ended again.
  if (method == "OpenSession" || method == "CloseSession" || method == "EchoString" ||
      method == "ReverseString" || method == "SendIPHostname" || method == "Connect" || method == "DisConnect")
    return AfterUnavailable::Resend;
  if (method != "Open" && method != "OpenInTurn") return AfterUnavailable::Never;
  AfterUnavailable worst = AfterUnavailable::Resend;
  const std::vector<std::string> w = words(commandText);
  for (size_t i = 0; i < w.size(); ++i) {
    if (among(kChanges, w[i])) return AfterUnavailable::Never;
    // A password check counts the attempt (and clears the count when right):
    // the student sends it again, knowing the outcome was not seen.
    if (among(kCounted, w[i])) return AfterUnavailable::Never;
    if (w[i] != "exec" && w[i] != "execute") continue;
    // "Exec @r = SP_X" names the procedure after the variable.
    size_t p = i + 1;
    if (p < w.size() && w[p].front() == '@') ++p;
    if (p >= w.size()) return AfterUnavailable::Never;
    if (among(kReads, w[p])) continue;
    if (!among(kReadBack, w[p])) return AfterUnavailable::Never;
    worst = AfterUnavailable::ReadFirst;
  }
  return worst;
}

}  // namespace qzv
