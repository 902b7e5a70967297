/*
 * Converts values, column types, rows and result sets between the in-memory model and the v1 wire
 * messages, in both directions. The larger converters are built from the smaller ones. A result
 * set goes through the column-type mapping for each column and through the value mapping for each
 * cell, and the reverse path does the same. Decoding throws ConvertError for a value with no kind
 * set, for a column type outside the listed cases, or for a row whose width differs from the
 * column count.
 */
#include "proto/convert.h"

#include <string>

namespace qzv::wire {

v1::DateTime toWire(const qzv::DateTime& d) {
  v1::DateTime w;
  w.set_year(d.year);
  w.set_month(d.month);
  w.set_day(d.day);
  w.set_hour(d.hour);
  w.set_minute(d.minute);
  w.set_second(d.second);
  w.set_millisecond(d.millisecond);
  return w;
}

qzv::DateTime fromWire(const v1::DateTime& w) {
  return qzv::DateTime{w.year(), w.month(), w.day(), w.hour(), w.minute(), w.second(), w.millisecond()};
}

// Fills a message the caller owns instead of returning one, so the row and result-set encoders can
// write straight into the element that add_values() just appended. Each value type sets one member
// of the kind oneof. Null is sent as null=true, not as an unset kind, because fromWire rejects an
// unset kind.
void toWire(const qzv::Value& v, v1::Value* out) {
  switch (v.type()) {
    case ValueType::Null:
      out->set_null(true);
      break;
    case ValueType::Integer:
      out->set_integer(v.asInteger());
      break;
    case ValueType::Float:
      out->set_float_(v.asFloat());
      break;
    case ValueType::Text:
      out->set_text(v.asText());
      break;
    case ValueType::Blob:
      out->set_blob(v.asBlob());
      break;
    case ValueType::Boolean:
      out->set_boolean(v.asBoolean());
      break;
    case ValueType::DateTime:
      *out->mutable_date_time() = toWire(v.asDateTime());
      break;
  }
}

v1::Value toWire(const qzv::Value& v) {
  v1::Value w;
  toWire(v, &w);
  return w;
}

// Reads whichever member of the kind oneof is set. When no member is set, control falls out of the
// switch to the throw, so an empty v1::Value never decodes as NULL.
qzv::Value fromWire(const v1::Value& w) {
  switch (w.kind_case()) {
    case v1::Value::kNull:
      return qzv::Value::null();
    case v1::Value::kInteger:
      return qzv::Value::integer(w.integer());
    case v1::Value::kFloat:
      return qzv::Value::real(w.float_());
    case v1::Value::kText:
      return qzv::Value::text(w.text());
    case v1::Value::kBlob:
      return qzv::Value::blob(w.blob());
    case v1::Value::kBoolean:
      return qzv::Value::boolean(w.boolean());
    case v1::Value::kDateTime:
      return qzv::Value::dateTime(fromWire(w.date_time()));
    case v1::Value::KIND_NOT_SET:
      break;
  }
  throw ConvertError("value without a kind");
}

v1::ColumnType toWire(qzv::ValueType t) {
  switch (t) {
    case ValueType::Integer:
      return v1::COLUMN_TYPE_INTEGER;
    case ValueType::Float:
      return v1::COLUMN_TYPE_FLOAT;
    case ValueType::Text:
      return v1::COLUMN_TYPE_TEXT;
    case ValueType::Blob:
      return v1::COLUMN_TYPE_BLOB;
    case ValueType::Boolean:
      return v1::COLUMN_TYPE_BOOLEAN;
    case ValueType::DateTime:
      return v1::COLUMN_TYPE_DATE_TIME;
    case ValueType::Null:
      break;
  }
  // A column whose type the statement could not tell (all NULL, say).
  return v1::COLUMN_TYPE_UNSPECIFIED;
}

// UNSPECIFIED maps back to Null, so a column typed Null round-trips. Any enum number outside the
// listed cases reaches the throw, and the message names that number.
qzv::ValueType fromWire(v1::ColumnType t) {
  switch (t) {
    case v1::COLUMN_TYPE_UNSPECIFIED:
      return ValueType::Null;
    case v1::COLUMN_TYPE_INTEGER:
      return ValueType::Integer;
    case v1::COLUMN_TYPE_FLOAT:
      return ValueType::Float;
    case v1::COLUMN_TYPE_TEXT:
      return ValueType::Text;
    case v1::COLUMN_TYPE_BLOB:
      return ValueType::Blob;
    case v1::COLUMN_TYPE_BOOLEAN:
      return ValueType::Boolean;
    case v1::COLUMN_TYPE_DATE_TIME:
      return ValueType::DateTime;
    default:
      break;
  }
  throw ConvertError("unknown column type " + std::to_string(static_cast<int>(t)));
}

v1::Row toWire(const qzv::Row& row) {
  v1::Row w;
  // Protobuf's Reserve takes an int, hence the cast from size_t.
  w.mutable_values()->Reserve(static_cast<int>(row.size()));
  for (const auto& v : row) toWire(v, w.add_values());
  return w;
}

qzv::Row fromWire(const v1::Row& w) {
  qzv::Row row;
  row.reserve(static_cast<size_t>(w.values_size()));
  for (const auto& v : w.values()) row.push_back(fromWire(v));
  return row;
}

// Writes all columns first, then the rows. Each row is reserved to its own width and encoded in
// place through the pointer form of toWire. Row widths are not checked here; only the decoding
// side checks them.
v1::ResultSet toWire(const qzv::ResultSet& rs) {
  v1::ResultSet w;
  for (const auto& c : rs.columns) {
    auto* col = w.add_columns();
    col->set_name(c.name);
    col->set_type(toWire(c.type));
  }
  w.mutable_rows()->Reserve(static_cast<int>(rs.rows.size()));
  for (const auto& r : rs.rows) {
    auto* row = w.add_rows();
    row->mutable_values()->Reserve(static_cast<int>(r.size()));
    for (const auto& v : r) toWire(v, row->add_values());
  }
  return w;
}

qzv::ResultSet fromWire(const v1::ResultSet& w) {
  qzv::ResultSet rs;
  rs.columns.reserve(static_cast<size_t>(w.columns_size()));
  // Each column type goes through fromWire, so an unknown type throws before any row is read.
  for (const auto& c : w.columns()) rs.columns.push_back(qzv::Column{c.name(), fromWire(c.type())});
  rs.rows.reserve(static_cast<size_t>(w.rows_size()));
  for (int i = 0; i < w.rows_size(); ++i) {
    const auto& r = w.rows(i);
    // With 3 columns, a second row of 2 values throws "row 2 holds 2 values for 3 columns". The
    // index i counts from zero, but the message counts rows from 1.
    if (r.values_size() != w.columns_size())
      throw ConvertError("row " + std::to_string(i + 1) + " holds " + std::to_string(r.values_size()) +
                         " values for " + std::to_string(w.columns_size()) + " columns");
    rs.rows.push_back(fromWire(r));
  }
  return rs;
}

}  // namespace qzv::wire
