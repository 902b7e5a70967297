#include "server/store/password_hash.h"

#include <argon2.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace qzv::store {

std::string hashPasswordWithSalt(std::string_view password, std::string_view salt, const Argon2Params& p) {
  if (salt.size() < ARGON2_MIN_SALT_LENGTH) throw std::invalid_argument("password hash: salt too short");
  constexpr size_t kHashLen = 32;
  size_t len = argon2_encodedlen(p.timeCost, p.memoryKiB, p.parallelism, static_cast<uint32_t>(salt.size()), kHashLen,
                                 Argon2_id);
  std::vector<char> out(len);
  int rc = argon2id_hash_encoded(p.timeCost, p.memoryKiB, p.parallelism, password.data(), password.size(),
                                 salt.data(), salt.size(), kHashLen, out.data(), out.size());
  if (rc != ARGON2_OK) throw std::runtime_error(std::string("password hash: ") + argon2_error_message(rc));
  return std::string(out.data());
}

std::string hashPassword(std::string_view password, const Argon2Params& params) {
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("password hash: no random bytes");
  return hashPasswordWithSalt(password, std::string_view(reinterpret_cast<char*>(salt), sizeof salt), params);
}

bool verifyPassword(const std::string& encoded, std::string_view password) {
  if (encoded.rfind("$argon2id$", 0) != 0) return false;
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

}  // namespace qzv::store
