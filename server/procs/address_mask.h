#pragma once
// A student's e-mail address as it may be shown before sign-in: enough for
// the student to recognise it, not enough to collect addresses.
#include <string>

namespace qzv::procs {

inline std::string maskedAddress(const std::string& address) {
  const auto at = address.find('@');
  if (at == std::string::npos || at == 0) return address.empty() ? std::string() : "***";
  return address.substr(0, 1) + "***" + address.substr(at);
}

}  // namespace qzv::procs
