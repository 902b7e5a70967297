#pragma once
// Stored passwords: Argon2id in its standard encoded form
// ("$argon2id$v=19$m=19456,t=2,p=1$salt$hash"), which carries its own
// parameters, so stronger settings later still verify old hashes.
//
// SinhVien.PassHash NULL means the student still has the initial password,
// which is the student code itself; nothing needs hashing for that state.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qzv::store {

struct Argon2Params {
  unsigned timeCost = 2;
  unsigned memoryKiB = 19456;
  unsigned parallelism = 1;
};

// A fresh random salt (16 bytes).
std::string newSalt();
// Hash with a fresh random salt.
std::string hashPassword(std::string_view password, const Argon2Params& params = {});
// Hash with the given salt (at least 8 bytes); for reproducible demo data.
std::string hashPasswordWithSalt(std::string_view password, std::string_view salt, const Argon2Params& params = {});
// Working memory for verifications, kept between them: a check then costs
// no fresh 19 MiB (no page faults, nothing left behind in the allocator).
// One scratch serves one verification at a time.
struct Argon2Scratch {
  std::unique_ptr<uint8_t[]> memory;
  size_t size = 0;
};

// True when `password` matches the encoded hash; false for a malformed hash.
bool verifyPassword(const std::string& encoded, std::string_view password, Argon2Scratch* scratch = nullptr);

}  // namespace qzv::store
