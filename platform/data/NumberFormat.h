#pragma once
// Numbers shown with a mask as users of the Windows program know them: "#,0.00" gives
// "1 234,50" (no-break space between thousands, decimal comma).

#include "platform/core/Decimal.h"

#include <QString>

namespace orv::data {

// Mask characters: '0' a digit always shown, '#' a digit shown when significant, ',' (anywhere
// before the decimal point) groups thousands, '.' the decimal point; other characters and
// text in quotes are copied. Up to three sections separated by ';' serve positive, negative
// (written without sign) and zero values. The result uses ',' as decimal separator and U+00A0
// between thousands. An empty mask gives the plain value with a decimal comma.
QString formatNumber(const orv::Decimal& value, const QString& mask);
QString formatNumber(double value, const QString& mask);

inline constexpr QChar kThousandsSeparator = QChar(0x00A0);
inline constexpr QChar kDecimalSeparator = QLatin1Char(',');

} // namespace orv::data
