#include "bench/retry.h"

#include "common/resend.h"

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

}  // namespace

bool isAdd(const std::string& statement) {
  const auto [verb, object] = head(statement);
  return (verb == "exec" || verb == "execute") && object == "sp_insert_lophp_sv";
}

AfterFailure afterFailure(grpc::StatusCode code, const std::string& statement, int attempt) {
  if (code == grpc::StatusCode::RESOURCE_EXHAUSTED)
    return attempt + 1 < kBusyAttempts ? AfterFailure::Pause : AfterFailure::Stop;
  if (code != grpc::StatusCode::UNAVAILABLE || attempt + 1 >= kUnavailableAttempts) return AfterFailure::Stop;
  if (statement.empty()) return AfterFailure::Stop;  // a session call
  // The client's own rule; of the changes it reads back the bench makes only the add.
  switch (afterUnavailable("Open", statement)) {
    case AfterUnavailable::Resend: return AfterFailure::Resend;
    case AfterUnavailable::ReadFirst: return isAdd(statement) ? AfterFailure::ReadFirst : AfterFailure::Stop;
    case AfterUnavailable::Never: break;
  }
  return AfterFailure::Stop;
}

}  // namespace qzv::bench
