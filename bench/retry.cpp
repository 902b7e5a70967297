#include "bench/retry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace qzv::bench {
namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The first word of the statement and the one after it, lower case.
std::pair<std::string, std::string> head(const std::string& statement) {
  std::string_view s = statement;
  auto word = [&] {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    size_t n = 0;
    while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n])) && s[n] != ',' && s[n] != '(') ++n;
    std::string w = lowered(s.substr(0, n));
    s.remove_prefix(n);
    return w;
  };
  std::string first = word();
  return {first, word()};
}

// Procedures the bench sends that list or check and write nothing.
constexpr std::array<std::string_view, 7> kReadingProcedures = {
    "sp_masv_ctdt", "sp_mahp_kehoachdk", "sp_hocphandk", "sp_svdk_connect_csdl", "newversion_client_svdk",
    "sp_masv_ctdt_hoche", "sp_dangkyhoche"};

}  // namespace

bool changesNothing(const std::string& statement) {
  const auto [verb, object] = head(statement);
  if (verb == "select") {
    // A password check counts the attempt and clears the count when right.
    const std::string all = lowered(statement);
    return all.find("fc_md5") == std::string::npos && all.find("fc_checkpass") == std::string::npos;
  }
  if (verb == "exec" || verb == "execute")
    return std::find(kReadingProcedures.begin(), kReadingProcedures.end(), object) != kReadingProcedures.end();
  return false;
}

bool isAdd(const std::string& statement) {
  const auto [verb, object] = head(statement);
  return (verb == "exec" || verb == "execute") && object == "sp_insert_lophp_sv";
}

AfterFailure afterFailure(grpc::StatusCode code, const std::string& statement, int attempt) {
  if (code == grpc::StatusCode::RESOURCE_EXHAUSTED)
    return attempt + 1 < kBusyAttempts ? AfterFailure::Pause : AfterFailure::Stop;
  if (code != grpc::StatusCode::UNAVAILABLE || attempt + 1 >= kUnavailableAttempts) return AfterFailure::Stop;
  if (changesNothing(statement)) return AfterFailure::Resend;
  if (isAdd(statement)) return AfterFailure::ReadFirst;
  return AfterFailure::Stop;
}

}  // namespace qzv::bench
