/*
 * Checks a login against the day's expected connection user and password, comparing each one in
 * constant time.
 */
#include "server/net/credentials.h"

#include <openssl/crypto.h>

namespace qzv::net {

bool constantTimeEquals(const std::string& a, const std::string& b) {
  // Differing lengths answer false at once; only texts of equal length reach CRYPTO_memcmp.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool credentialsValid(const ServerSettings& s, const std::string& user, const std::string& password, const Date& day) {
  bool u = constantTimeEquals(user, MaHoa_3DES_KhoaK(s.connectionUser, s.keyText, s.ivText, day));
  bool p = constantTimeEquals(password, MaHoa_3DES_KhoaK(s.connectionPassword, s.keyText, s.ivText, day));
  // Both comparisons run before the results are combined, so timing does not show which of the two
  // failed.
  return u && p;
}

}  // namespace qzv::net
