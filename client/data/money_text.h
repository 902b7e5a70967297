#pragma once
// Money as Vietnamese readers write it: thousands grouped with ".", a ","
// before any fraction (1350000 reads "1.350.000"; 1234.5 reads "1.234,5").

#include <QString>

#include "common/value.h"

namespace qzv::client {

// Whole amounts have no fraction; others keep up to two decimals.
QString moneyText(double amount);
QString moneyText(qint64 amount);
// NULL reads empty; a text that is not a number is shown as it is.
QString moneyText(const Value& v);

}  // namespace qzv::client
