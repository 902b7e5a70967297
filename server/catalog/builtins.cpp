// App-level functions every session has: newID() and GetDate(). They are
// computed in the server, so their results never depend on the backend.
#include <openssl/rand.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "server/catalog/catalog.h"

namespace qzv::catalog {

DateTime systemNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,       local.tm_hour,
                  local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
}

std::string newGuidText() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("newID: no random bytes");
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0F];
  }
  return out;
}

void registerBuiltins(Catalog& catalog) {
  catalog.addScalarFunction(
      ScalarFunctionDef{"newID", {}, ValueType::Text, std::nullopt, [](ExecContext&, const std::vector<Value>&) {
                          return Value::text(newGuidText());
                        }});
  catalog.addScalarFunction(ScalarFunctionDef{
      "GetDate", {}, ValueType::DateTime, std::nullopt, [](ExecContext& ctx, const std::vector<Value>&) {
        return Value::dateTime(ctx.now());
      }});
  // The confirmation code typed back before a change.
  catalog.addShape({"Select left(newID(),5) as KQ ", Access::Anyone});
}

}  // namespace qzv::catalog
