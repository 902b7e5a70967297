#pragma once
// Short constructors of row values, so the seed's rows read as tables.
#include <cstdint>
#include <string>

#include "common/value.h"

namespace qzv::seed::values {

inline Value I(int64_t v) { return Value::integer(v); }
inline Value T(std::string v) { return Value::text(std::move(v)); }
inline Value D(const DateTime& d) { return Value::dateTime(d); }
inline Value B(bool v) { return Value::boolean(v); }
inline Value F(double v) { return Value::real(v); }
inline Value N() { return Value::null(); }

}  // namespace qzv::seed::values
