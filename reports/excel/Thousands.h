#pragma once
// The texts amounts are read from and written as in the exports (decimal comma, no thousands
// separators). Thousands of roubles come from the reports' own RubToThousands.

#include "reports/Order392Reports.h"

#include "platform/core/Decimal.h"

#include <QString>
#include <optional>

namespace orv::excelexport {

using orv::reports::RubToThousands;
using orv::reports::StatCostRubText;

// The number in a text as the layouts and the sheet show it ("1 234,5", "-0,01", "12.30");
// empty for a text that is no number.
std::optional<Decimal> amountOf(const QString& text);
// The shortest text of an amount with a decimal comma: "12,3", "7", "-0,01".
QString amountText(const Decimal& value);

} // namespace orv::excelexport
