// Values survive the wire unchanged, both ways, for every kind.
#include <gtest/gtest.h>

#include "proto/convert.h"

using qzv::Column;
using qzv::DateTime;
using qzv::ResultSet;
using qzv::Value;
using qzv::ValueType;
namespace v1 = qzv::wire::v1;

// Each value is serialised to bytes and parsed back before conversion, so the protobuf encoding is
// covered as well. int64 extremes, empty and binary blobs, and dates with milliseconds must all
// return equal and with the same type.
TEST(WireConvert, EveryValueKindRoundTrips) {
  const std::vector<Value> cases = {
      Value::null(),
      Value::integer(0),
      Value::integer(INT64_MIN),
      Value::integer(INT64_MAX),
      Value::real(5.5),
      Value::real(-0.1),
      Value::text(""),
      Value::text("Nguyễn Thị Ánh Tuyết"),
      Value::text("Không đúng ngày tháng năm sinh!\r"),
      Value::blob(""),
      Value::blob(std::string("\0\xff\x01zip", 6)),
      Value::boolean(true),
      Value::boolean(false),
      Value::dateTime(DateTime{2023, 7, 15, 0, 0, 0, 0}),
      Value::dateTime(DateTime{1999, 12, 31, 23, 59, 58, 999}),
  };
  for (const Value& v : cases) {
    SCOPED_TRACE(qzv::displayText(v));
    // Through bytes, as it travels.
    v1::Value parsed;
    ASSERT_TRUE(parsed.ParseFromString(qzv::wire::toWire(v).SerializeAsString()));
    const Value back = qzv::wire::fromWire(parsed);
    EXPECT_EQ(back.type(), v.type());
    EXPECT_EQ(back, v);
  }
}

// Null, empty text, empty blob and integer zero each set their own oneof case, so the receiver can
// tell them apart.
TEST(WireConvert, EmptyTextAndEmptyBlobAndNullStayDistinct) {
  EXPECT_EQ(qzv::wire::toWire(Value::null()).kind_case(), v1::Value::kNull);
  EXPECT_EQ(qzv::wire::toWire(Value::text("")).kind_case(), v1::Value::kText);
  EXPECT_EQ(qzv::wire::toWire(Value::blob("")).kind_case(), v1::Value::kBlob);
  EXPECT_EQ(qzv::wire::toWire(Value::integer(0)).kind_case(), v1::Value::kInteger);
}

// Column names, one of them non-ASCII, and their declared types must survive, and a row of all
// nulls stays null in every typed column.
TEST(WireConvert, ResultSetRoundTripsWithColumnNamesAndTypes) {
  ResultSet rs;
  rs.columns = {{"MaSV", ValueType::Text},     {"NgaySinh", ValueType::DateTime}, {"TBCTL", ValueType::Float},
                {"Hinh", ValueType::Blob},     {"Duyet", ValueType::Boolean},    {"Err", ValueType::Integer},
                {"Trống", ValueType::Null}};
  rs.rows = {
      {Value::text("20201234"), Value::dateTime({2002, 3, 9}), Value::real(7.25), Value::blob("\x89PNG"),
       Value::boolean(true), Value::integer(0), Value::null()},
      {Value::null(), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(), Value::null()},
  };
  v1::ResultSet parsed;
  ASSERT_TRUE(parsed.ParseFromString(qzv::wire::toWire(rs).SerializeAsString()));
  const ResultSet back = qzv::wire::fromWire(parsed);
  EXPECT_EQ(back.columns, rs.columns);
  EXPECT_EQ(back.rows, rs.rows);

  // A statement that answered no rows keeps its columns.
  ResultSet empty;
  empty.columns = {{"KQ", ValueType::Text}};
  // With no rows the columns alone carry the shape, so they must survive the direct conversion.
  const ResultSet emptyBack = qzv::wire::fromWire(qzv::wire::toWire(empty));
  EXPECT_EQ(emptyBack.columns, empty.columns);
  EXPECT_TRUE(emptyBack.rows.empty());
}

// fromWire throws ConvertError for a value with no kind set, a row whose value count differs from
// the column count, and a column type number outside the enum.
TEST(WireConvert, MalformedMessagesAreRefused) {
  v1::Value noKind;
  EXPECT_THROW(qzv::wire::fromWire(noKind), qzv::wire::ConvertError);

  v1::ResultSet ragged;
  ragged.add_columns()->set_name("A");
  ragged.add_columns()->set_name("B");
  qzv::wire::toWire(Value::integer(1), ragged.add_rows()->add_values());
  EXPECT_THROW(qzv::wire::fromWire(ragged), qzv::wire::ConvertError);

  v1::ResultSet badType;
  auto* c = badType.add_columns();
  c->set_name("A");
  c->set_type(static_cast<v1::ColumnType>(42));
  EXPECT_THROW(qzv::wire::fromWire(badType), qzv::wire::ConvertError);
}
