/*
 * Hashes passwords with Argon2id into the encoded string, and checks a password against such a
 * string. Hashing leaves the encoding to the library; verification parses the string itself, runs
 * argon2 with the parsed parameters and salt, and routes the library's memory requests through
 * thread-local callbacks, so a caller's Argon2Scratch is reused across checks on one thread.
 */
#include "server/store/password_hash.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <new>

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
  // The library writes a NUL-terminated string into the buffer sized by argon2_encodedlen, so
  // building from data() stops at that terminator.
  return std::string(out.data());
}

std::string newSalt() {
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("password hash: no random bytes");
  return std::string(reinterpret_cast<char*>(salt), sizeof salt);
}

std::string hashPassword(std::string_view password, const Argon2Params& params) {
  return hashPasswordWithSalt(password, newSalt(), params);
}

namespace {

// The scratch of the verification running on this thread, for the
// allocation callbacks, which take no user data.
thread_local Argon2Scratch* tScratch = nullptr;

// With a scratch set, its buffer grows only when too small and is otherwise reused; a failed
// growth leaves size 0 and is reported as an allocation error. Without a scratch, each request is
// a fresh malloc.
int allocate(uint8_t** memory, size_t bytes) {
  if (tScratch) {
    if (tScratch->size < bytes) {
      tScratch->memory.reset(new (std::nothrow) uint8_t[bytes]);
      tScratch->size = tScratch->memory ? bytes : 0;
    }
    *memory = tScratch->memory.get();
  } else {
    *memory = static_cast<uint8_t*>(std::malloc(bytes));
  }
  return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

// Frees everything except the scratch buffer, which must outlive the verification.
void release(uint8_t* memory, size_t) {
  if (!tScratch || memory != tScratch->memory.get()) std::free(memory);
}

// Standard base64 without padding, as the encoded form writes it.
bool base64(std::string_view in, std::vector<uint8_t>& out) {
  static const std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint32_t acc = 0;
  int bits = 0;
  out.clear();
  for (char ch : in) {
    size_t v = digits.find(ch);
    if (v == std::string_view::npos) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
    }
  }
  // Only a leftover of 0, 2 or 4 bits, all zero, is accepted: 22 characters are 132 bits, giving
  // 16 bytes and 4 spare bits, as a 16-byte salt is written.
  return bits < 6 && (acc & ((1u << bits) - 1)) == 0;
}

// Consumes key, then up to 10 digits; no digit or a value above UINT32_MAX fails, and an eleventh
// digit stays in place for the next key to reject.
bool number(std::string_view& in, std::string_view key, uint32_t& out) {
  if (in.substr(0, key.size()) != key) return false;
  in.remove_prefix(key.size());
  uint64_t v = 0;
  size_t n = 0;
  while (n < in.size() && n < 10 && in[n] >= '0' && in[n] <= '9') v = v * 10 + static_cast<uint64_t>(in[n++] - '0');
  if (n == 0 || v > UINT32_MAX) return false;
  in.remove_prefix(n);
  out = static_cast<uint32_t>(v);
  return true;
}

struct Decoded {
  uint32_t version = 0, m = 0, t = 0, p = 0;
  std::vector<uint8_t> salt, hash;
};

// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>"
bool decode(std::string_view e, Decoded& d) {
  constexpr std::string_view head = "$argon2id$";
  if (e.substr(0, head.size()) != head) return false;
  e.remove_prefix(head.size());
  // The fields must come in exactly this order, with nothing between them.
  if (!number(e, "v=", d.version) || !number(e, "$m=", d.m) || !number(e, ",t=", d.t) || !number(e, ",p=", d.p))
    return false;
  if (e.empty() || e[0] != '$') return false;
  e.remove_prefix(1);
  size_t cut = e.find('$');
  if (cut == std::string_view::npos) return false;
  return base64(e.substr(0, cut), d.salt) && base64(e.substr(cut + 1), d.hash) && !d.hash.empty() &&
         d.hash.size() <= 64;
}

}  // namespace

// Recomputes the hash at the stored length with the stored parameters and salt, then compares in
// constant time; a malformed string or an argon2 failure answers false rather than throwing.
bool verifyPassword(const std::string& encoded, std::string_view password, Argon2Scratch* scratch) {
  Decoded d;
  if (!decode(encoded, d)) return false;
  std::vector<uint8_t> out(d.hash.size());
  std::string pwd(password);  // argon2 may wipe the password it is given
  argon2_context ctx{};
  ctx.out = out.data();
  ctx.outlen = static_cast<uint32_t>(out.size());
  ctx.pwd = reinterpret_cast<uint8_t*>(pwd.data());
  ctx.pwdlen = static_cast<uint32_t>(pwd.size());
  ctx.salt = d.salt.data();
  ctx.saltlen = static_cast<uint32_t>(d.salt.size());
  ctx.t_cost = d.t;
  ctx.m_cost = d.m;
  ctx.lanes = d.p;
  ctx.threads = d.p;
  ctx.version = d.version;
  ctx.allocate_cbk = allocate;
  ctx.free_cbk = release;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  // Publishes the scratch to the callbacks and clears it on every exit, so a later check on this
  // thread without a scratch falls back to malloc.
  struct Use {
    explicit Use(Argon2Scratch* s) { tScratch = s; }
    ~Use() { tScratch = nullptr; }
  } use(scratch);
  if (argon2id_ctx(&ctx) != ARGON2_OK) return false;
  return CRYPTO_memcmp(out.data(), d.hash.data(), out.size()) == 0;
}

}  // namespace qzv::store
