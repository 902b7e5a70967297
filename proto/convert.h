#pragma once
// Mapping between the value model of a result row and its wire messages.
// Both ends use it, so a value read by the client is exactly the value the
// server produced.

#include <stdexcept>

#include "common/value.h"
#include "qzv/wire/v1/qzv.pb.h"

namespace qzv::wire {

// Raised when a message cannot be a valid value (a value without a kind, a
// row of the wrong width, an unknown column type).
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

v1::DateTime toWire(const qzv::DateTime& d);
qzv::DateTime fromWire(const v1::DateTime& d);

v1::Value toWire(const qzv::Value& v);
qzv::Value fromWire(const v1::Value& v);
void toWire(const qzv::Value& v, v1::Value* out);

v1::ColumnType toWire(qzv::ValueType t);
qzv::ValueType fromWire(v1::ColumnType t);

v1::Row toWire(const qzv::Row& row);
qzv::Row fromWire(const v1::Row& row);

v1::ResultSet toWire(const qzv::ResultSet& rs);
// Every row must hold one value per column.
qzv::ResultSet fromWire(const v1::ResultSet& rs);

}  // namespace qzv::wire
