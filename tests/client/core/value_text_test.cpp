// Text forms of values as the windows read them, and text typed into
// fields of other types.
#include <gtest/gtest.h>

#include "client/data/data_error.h"
#include "client/data/value_text.h"
#include "qt_print.h"

using namespace qzv::client;
using qzv::DateTime;
using qzv::Value;
using qzv::ValueType;

TEST(ValueText, ReadsAsTextInTheFormsTheWindowsCompare) {
  const std::vector<std::pair<Value, QString>> cases = {
      {Value::null(), ""},
      {Value::integer(-42), "-42"},
      {Value::real(5.5), "5.5"},
      {Value::real(0.1 + 0.2), "0.3"},
      {Value::real(7), "7"},
      {Value::boolean(true), "True"},
      {Value::dateTime(DateTime{2002, 3, 9}), "09/03/2002"},
      {Value::dateTime(DateTime{2023, 12, 31, 23, 5, 0}), "31/12/2023 23:05:00"},
      {Value::text("Đã khóa "), "Đã khóa "},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(valueAsString(v), text) << qzv::displayText(v);
}

// coerce accepts day/month/year with an optional time as well as ISO dates, and refuses impossible
// or partial dates such as 29/02/2023 or 09/2023. Integers are trimmed, empty text becomes null,
// only a dot is a decimal point, and Boolean text outside the accepted forms is refused.
TEST(ValueText, TypedTextBecomesTheColumnsTypeOrIsRefused) {
  struct Case {
    const char* typed;
    ValueType type;
    std::optional<Value> expected;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {"1/9/2023", ValueType::DateTime, Value::dateTime({2023, 9, 1})},
      {"01/09/2023 07:30", ValueType::DateTime, Value::dateTime({2023, 9, 1, 7, 30})},
      {"2023-09-01", ValueType::DateTime, Value::dateTime({2023, 9, 1})},
      {"29/02/2023", ValueType::DateTime, std::nullopt},
      {"09/2023", ValueType::DateTime, std::nullopt},
      {" 12 ", ValueType::Integer, Value::integer(12)},
      {"12.5", ValueType::Integer, std::nullopt},
      {"", ValueType::Integer, Value::null()},
      {"7.25", ValueType::Float, Value::real(7.25)},
      {"7,25", ValueType::Float, std::nullopt},
      {"true", ValueType::Boolean, Value::boolean(true)},
      {"0", ValueType::Boolean, Value::boolean(false)},
      {"có", ValueType::Boolean, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.expected) {
      EXPECT_EQ(coerce(Value::text(c.typed), c.type, "F"), *c.expected);
    } else {
      EXPECT_THROW(coerce(Value::text(c.typed), c.type, "F"), DataError);
    }
  }
}
